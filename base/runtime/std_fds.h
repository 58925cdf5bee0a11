// The standard descriptors 0, 1 and 2. A program started with one of them
// closed would hand that number to the next file, pipe or socket it makes,
// and a message meant for standard output or error would then land in it; a
// child that points its standard descriptors elsewhere would replace one of
// the parent's. The programs open /dev/null in any such gap at start, and the
// libraries keep the descriptors they make for themselves above 2.
#pragma once

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed:
// read-only, so that the number is taken but the stand-in fails as the
// closed descriptor did (a read gives end of input, a write fails with
// EBADF), and not close-on-exec, as a standard descriptor is. First thing
// in a program's main. 0, or -1 with errno when /dev/null cannot be opened
// (the gaps left then stay closed).
int stdFdsOpen_(void);

// A descriptor the library made for itself, moved out of 0 … 2: fd itself
// when it is above 2 (or negative), else a copy numbered 3 or above,
// close-on-exec, with fd closed. -1 with errno, fd closed, when no copy can
// be made.
int fdAboveStd_(int fd);

// Both descriptors of a pipe or socket pair the library made, moved as
// fdAboveStd_ moves one. 0, or -1 with errno and both closed.
int pairAboveStd_(int fds[2]);
