// The grid client error number and its texts, shared by the grid kernel
// client, the service controller client and the grid transport layer.
//
// While the library runs thread-safe (threadSafeLibrary non-zero, the default)
// every thread has its own error number, created zeroed on its first use and
// freed when the thread ends; otherwise, and when a thread's number cannot be
// allocated, one process-wide number serves. The number keeps the last value
// an operation stored: success does not reset it.
#pragma once

#include <pthread.h>

// Library switch: non-zero makes the error number per thread and the library's
// mutexes live. 1 at start; an application may set it before its first call.
extern int threadSafeLibrary;

// 1 while the per-thread error numbers' key exists.
extern int use_tsd_key;

// Address of the calling thread's error number (or of the process-wide one);
// never null.
int *__vem_errno_location(void);
#define vemerrno (*__vem_errno_location())

// Number of texts in the table (0 to VEM_NERR - 1).
#define VEM_NERR 144

// Grid client error numbers that the transport layer sets itself.
#define VEME_BAD_ARGS 1
#define VEME_NO_MEM 2
#define VEME_XDR 3
#define VEME_BAD_PROTOCOL 13
#define VEME_NO_CLUSTER 25
#define VEME_SOCKET 26
#define VEME_TIMEOUT 27
#define VEME_SYSTEM 31
#define VEME_CONF_SYNTAX 41
#define VEME_BAD_CONF_ENV 42
#define VEME_AUTH 43
#define VEME_NO_PARAM 48
#define VEME_RECOVERING 64
#define VEME_SSL_CERT 84
#define VEME_SSL_CONF 85
#define VEME_SSL_API 86
#define VEME_TLS_KEY 117

// The text of an error number; "Unknown RUK error" outside 0 to 143. Never null.
const char *vem_strerror(int num);

// Writes "<prefix>: " (when the prefix is set and not empty) and the current
// error number's text with a full stop to standard error; "Unknown VEM error
// %d." for a number outside the table.
void vem_perror(const char *prefix);

// Deletes the per-thread key: the library's last call in a process. The
// process-wide number serves afterwards; threads' numbers are not freed.
void vem_delete_thread_key(void);

// Lazily creates a library mutex. Returns threadSafeLibrary; while it is
// non-zero, the first call with a given once-flag creates the mutex under the
// library's global lock and sets the flag. Callers lock the mutex only when
// the result is non-zero.
int vem_threadsafe(int *once, pthread_mutex_t *mutex);
