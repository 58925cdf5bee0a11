// Process-level helpers of the base library: the reference numbers stamped on
// requests, the defaults of the information-daemon header, the clean-up of the
// dynamic linker's variables before root starts a program, the text of a wait
// status, and the one call that releases every cache of the base library.
//
// The counters and the status text are unprotected process-wide state.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include "base/wire/msg_header.h"

// The next request reference number, 1 ... 32759. The first call seeds the
// counter from the process id ((pid mod 1638) * 20), so the first number of a
// process is its seed + 1; after 32759 the counter starts again at 1.
int getRefNum_(void);

// ORs the next value of its own counter (1 ... 32759, starting at 1) into the
// upper 16 bits of *word and advances the counter. Nothing for null.
void packRefNum_(int *word);

// Sets the defaults of an information-daemon header: reference number 0,
// version 26, both reserved fields 0, body length 0, flags 0, and the pid word
// to this process's id. The operation code and the check word are left alone;
// the caller sets the operation code and the reference number afterwards.
void initRUKHeader_(RUKHeader *hdr);

// For a process whose real user id is 0: removes LD_LIBRARY_PATH and
// LD_PRELOAD from the environment, so that a program started by root does not
// load libraries chosen by whoever set them. The variables are unset rather
// than blanked: a blank library path is a directory relative to the current
// one. 0 (also for other users, who keep their variables); -1 when
// LD_LIBRARY_PATH cannot be removed, -2 when LD_PRELOAD cannot.
int removeLDenvVariables(void);

// Describes a wait status: "Exited with code %d", "Terminated by signal %d",
// "Stopped by signal %d", "Core dump" or "Invalid status %d". The text is in a
// 128-byte buffer of this module that the next call overwrites.
char *exitStatus2str(int status);

// bind(2) and its result.
int Bind_(int s, const struct sockaddr *addr, socklen_t len);

// Empty diagnostic hook, kept for callers that report memory use.
void dumpmallinfo(int number, void *ptr);

// Releases every cache and table of the base library (host caches, channels,
// name-service caches, host information, word buffers, environment-file paths,
// task tables, the call layer's master list, placement data). Each is rebuilt
// by its owner when next needed. Harmless when repeated. Always 0. Must not run
// while another thread uses the base library.
int cleanup4Base(void);

// Seams for tests. The process id used to seed getRefNum_ and stamp headers,
// and the real user id that decides the root-only behaviour of the base
// library, come from these sources; null restores getpid / getuid.
void vq_setPidSource_(pid_t (*fn)(void));
void vq_setRealUidSource_(uid_t (*fn)(void));

// The real user id, through the seam above.
uid_t vq_getRealUid_(void);

// Puts the counters, the status text and the seams back to their state at
// process start. For tests; the library never calls it.
void resetProcUtil_(void);
