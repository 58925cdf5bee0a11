// Files the invoker names to the submit front end (a pack file, a JSDL
// document, the data file of a job message), opened with the invoker's own
// rights: in a set-user-ID or set-group-ID run a file the invoker cannot
// read is refused, never read with the program's rights.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

// What openInvokerFile_ found.
enum {
    INVOKER_FILE_OK = 0,
    INVOKER_FILE_UNREADABLE = -1,   // the invoker may not open it (or it is not there)
    INVOKER_FILE_NOT_REGULAR = -2,  // it opens, but is no regular file
};

// Opens `path` for reading with the invoker's real ids, without waiting on a
// FIFO or a device, and checks that it is a regular file. INVOKER_FILE_OK
// with the descriptor (blocking, close-on-exec) in *fd and the file's status
// in *st; otherwise nothing stays open and errno tells why.
int openInvokerFile_(const char *path, int *fd, struct stat *st);

// Reads the rest of `fd` into *text (replacing it), at most `limit` bytes.
// 0, or -1 with errno: the read's, or EFBIG for a file beyond the limit.
int readInvokerFile_(int fd, size_t limit, std::string *text);
