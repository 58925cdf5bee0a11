// The base library's thin layer over the operating system: one-time start-up,
// the clock-tick rate, path helpers, critical-section hooks, a process test,
// shared-library loading, a millisecond sleep, the user's view of the current
// directory, a plain file copy, and the C library's read-stream buffer as the
// line reader uses it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include <sys/single_threaded.h>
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
// (it is then not loaded at all) or when loading fails. The file is opened
// once and loaded through that descriptor, and only when it and every
// directory above it are safe (trustedOpen_, base/runtime/trusted_file.h).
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

// 0 when `fd` is open on a regular file; else EISDIR for a directory, EINVAL
// for any other kind, or fstat's error.
int osNotRegular_(int fd);

// osOpenRegular_ as a read stream; null with errno.
FILE *osFopenRegular_(const char *path);

// ---- Runs with raised rights ----

// 1 while the process runs with rights its invoker does not have: real and
// effective user or group ids differ, a raised id is kept as the saved one,
// or the kernel started it in secure mode (a set-id program). Such a run takes no path, plug-in or setting
// from its environment.
int osPrivilegedRun_(void);

// getenv() for a variable that chooses a configuration, a directory, a file
// or code: null in a privileged run, whatever the environment holds.
const char *osInvokerEnv_(const char *name);

// ---- Read streams ----
//
// The line reader takes a read stream's bytes straight from the stream's
// buffer, the way the C library's own getc_unlocked does, so that a stream
// stays positioned exactly after what was taken. The caller holds the
// stream's lock (osStreamLock_) around these calls. They are inline: the
// line reader calls them once or twice for every line.
//
// The C library keeps a read stream's buffered bytes between _IO_read_ptr
// and _IO_read_end and marks a failed stream with _IO_ERR_SEEN; its inline
// getc_unlocked and ferror_unlocked work on the same fields. The buffer
// itself, [_IO_buf_base, _IO_buf_end), is NULL until the first read, which
// allocates it with malloc unless it is there; fclose frees it with free
// (since version 2.27; before, the buffer could be a mapping).
#if !defined(__GLIBC__) || !defined(_IO_ERR_SEEN) || !__GLIBC_PREREQ(2, 27)
#error "read streams: osStreamBuffered_ and its companions need a port to this C library"
#endif

// Takes the stream's lock (flockfile) when another thread could use the
// stream: while the process runs one thread (the C library's
// __libc_single_threaded) none can, and the lock is skipped. Returns whether
// it was taken, for osStreamUnlock_.
inline bool osStreamLock_(FILE *fp) {
    if (__libc_single_threaded) {
        return false;
    }
    flockfile(fp);
    return true;
}

inline void osStreamUnlock_(FILE *fp, bool locked) {
    if (locked) {
        funlockfile(fp);
    }
}

// The number of bytes buffered and not yet read, with *start on the first;
// 0 when the buffer is used up. Reads nothing from the file.
inline size_t osStreamBuffered_(FILE *fp, const char **start) {
    *start = fp->_IO_read_ptr;
    return fp->_IO_read_ptr < fp->_IO_read_end ? static_cast<size_t>(fp->_IO_read_end - fp->_IO_read_ptr) : 0;
}

// Marks the first n buffered bytes as read (n at most what
// osStreamBuffered_ gave).
inline void osStreamSkip_(FILE *fp, size_t n) { fp->_IO_read_ptr += n; }

// True when the next byte the stream gives is the first byte of its file:
// nothing of its buffer has been taken (it has not read yet, or was just
// positioned) and its position is 0. A stream without a position (a pipe)
// is never at its start. Asks the position only in the first case; errno
// is kept.
inline bool osStreamAtFileStart_(FILE *fp) {
    if (fp->_IO_read_ptr != fp->_IO_read_base) {
        return false;
    }
    const int saved = errno;
    const off_t at = ftello(fp);
    errno = saved;
    return at == 0;
}

// Gives a stream that has not read yet a buffer sized to its file, in place
// of the one of a file-system block that the C library would allocate at
// the first read: about a sixteenth of a regular file, in whole blocks, up
// to 64 KB, so that a large file is read in fewer, larger reads while every
// file still takes many. The C library frees it with the stream, as its
// own. Does nothing for a stream that has a buffer (it has been read, or
// setvbuf gave it one), for a file that is no regular file, and for one too
// small for more than a block.
void osStreamSizeBuffer_(FILE *fp);

// Refills the used-up buffer with one read of the file: 1 when bytes came,
// 0 at the end of the file, -1 on a read error (errno tells which; the
// stream's error indicator is set). The first read sizes the buffer
// (osStreamSizeBuffer_).
inline int osStreamFill_(FILE *fp) {
    if (fp->_IO_buf_base == nullptr) {
        osStreamSizeBuffer_(fp);
    }
    int c = getc_unlocked(fp);
    if (c == EOF) {
        return ferror_unlocked(fp) ? -1 : 0;
    }
    // The byte just read is still in the buffer: step back onto it.
    --fp->_IO_read_ptr;
    return 1;
}

// Sets the stream's error indicator, as a failed read sets it, so that
// ferror() reports the stream as failed until clearerr().
inline void osStreamSetError_(FILE *fp) { fp->_flags |= _IO_ERR_SEEN; }
