// The base library's thin layer over the operating system: one-time start-up,
// the clock-tick rate, path helpers, critical-section hooks, a process test,
// shared-library loading, a millisecond sleep, the user's view of the current
// directory and a plain file copy.
#pragma once

#include <sys/types.h>

#include <cstdio>

// Clock ticks per second, set by osInit_ (-1 until then).
extern int clockticks;

// One-time operating-system start-up: reads the clock-tick rate and makes the
// channel table. 0, or -1 with vqerrno 23 when the table cannot be made (the
// next call then tries again). Later calls after a success return 0 at once.
int osInit_(void);

// The clock-tick rate, asked of the system on first use and kept; a failed
// query (-1) is asked again next time.
int getTicksPerSec(void);

// Returns the path unchanged.
char *osPathName_(char *path);

// The value of HOME, or null when unset.
char *osHomeEnvVar_(void);

// Turns every backslash of the path into a slash, in place, within the first
// 4096 characters.
void osConvertPath_(char *path);

// Critical-section hooks: they do nothing on this system, so the modules that
// use them are for one thread at a time.
void critSectInit_(void *cs);
void critSectEnter_(void *cs);
void critSectLeave_(void *cs);

// 0 when the process exists and may be signalled, else -1 (errno tells why).
int osProcAlive_(pid_t pid);

// Always 0 on this system.
int osIsVista(void);

// Loads a shared library with lazy binding; null when the file has no status
// (it is then not loaded at all) or when loading fails.
void *soOpen_(const char *path);
// Closes a handle from soOpen_; null is ignored.
void soClose_(void *handle);
// The address of a symbol of a loaded library, or null.
void *soSym_(void *handle, const char *name);

// Sleeps for ms milliseconds (a timed wait on no descriptors); returns at
// once for 0 or less. A signal ends the wait early. Every sleep of the
// library's retry loops goes through here.
void millisleep_(int ms);

// Replaces the sleeper behind millisleep_ (tests install one that records the
// requested time instead of waiting); null restores the real one. The
// replacement is called for every request, also for 0 or less.
void vq_setMillisleepHook_(void (*fn)(int ms));

// Size of the buffer mygetwd_ fills.
#define VQ_GETWD_BUFSIZE 4096

// Writes the current directory as the user sees it (PWD, else CWD, when it
// names the same file as "."; else the system's answer) into the caller's
// 4096-byte buffer and returns it; null when it cannot be had.
char *mygetwd_(char *buf);

// Copies the source file to the destination. 0, or -1 when the two name the
// same file (also through different names), when either cannot be opened, or
// when reading or writing fails.
int localCopyFile(const char *src, const char *dst);

// Not supported on this system: touches nothing and returns -100.
int createFile(const char *path, int uid, int gid, int mode, int flags);

// ---- Files that may not be regular ----

// Opens an existing file for reading, close-on-exec, without waiting on a
// FIFO or a device: anything but a regular file (also through a link) is
// closed again at once and refused, errno EISDIR for a directory and EINVAL
// for any other kind. The descriptor is left blocking. The descriptor, or -1
// with errno.
int osOpenRegular_(const char *path);

// osOpenRegular_ as a read stream; null with errno.
FILE *osFopenRegular_(const char *path);

// ---- Runs with raised rights ----

// 1 while the process runs with rights its invoker does not have: real and
// effective user or group ids differ, or the kernel started it in secure
// mode (a set-id program). Such a run takes no path, plug-in or setting
// from its environment.
int osPrivilegedRun_(void);

// getenv() for a variable that chooses a configuration, a directory, a file
// or code: null in a privileged run, whatever the environment holds.
const char *osInvokerEnv_(const char *name);
