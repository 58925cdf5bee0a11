// File operations on absolute paths that one host sent to another. When the
// caller names the host the file lives on (its address list from the name
// service, whose canonical name is used), a failed operation is retried under
// "/net/<host>" (the automounter's view of that host); mychdir_ searches
// harder still: without "/tmp_mnt", from the "/exp/vqd" fragment on, rebased
// on the working directory, and under the keys of the automount master map.
//
// VQD_AM_OPTIONS: "AMNEVER" switches all of it off; otherwise "AMFIRST"
// tries the "/net" form before the path itself. Every member's result and
// errno are those of its last attempt; nothing is logged. Paths that do not
// fit the 4608-byte buffers are refused with ENAMETOOLONG. Not thread-safe:
// chosenPath and the prefix buffer are process-wide and mountNet_ and
// mychdir_ change the working directory.
#pragma once

#include <netdb.h>
#include <sys/stat.h>

#include <cstdio>

#define AM_PATH_SIZE 4608

// The path of the most recent attempt (not set by myrename_).
extern char chosenPath[AM_PATH_SIZE];

// Copies path into chosenPath and returns chosenPath (null when it does not
// fit, with errno ENAMETOOLONG).
char *usePath(const char *path);

// "/net/" and the host's name (up to its first dot first, then whole) when
// that directory can be entered, in a buffer the next call overwrites; else
// null. The working directory is the same afterwards.
char *mountNet_(const struct addrinfo *host);

int netHostChdir(const char *path, const struct addrinfo *host);
// Rebases path on the first one or two components of pwd: P1 + path,
// P1 + T1, P2 + T2, P2 + T1 (T1 the path without its first component, T2
// without two). 0 when one could be entered, else -1.
int tryPwd(const char *path, const char *pwd);

// Reads the keys of the automount master map into the key table: 0, or the
// map service's error code (no NIS domain: a failure).
int getMap_(void);
// The map enumeration callback: 0 to go on, 1 to stop.
int putin_(int status, char *key, int keyLen, char *value, int valueLen, char *data);

int mychdir_(const char *path, const struct addrinfo *host);
int myopen_(const char *path, int flags, int mode, const struct addrinfo *host);
FILE *myfopen_(const char *path, const char *mode, const struct addrinfo *host);
int mystat_(const char *path, struct stat *st, const struct addrinfo *host);
int mychmod_(const char *path, mode_t mode, const struct addrinfo *host);
int mymkdir_(const char *path, mode_t mode, const struct addrinfo *host);
// Returns only on failure, with -1.
int myexecv_(const char *path, char *const argv[], const struct addrinfo *host);
// 1 when the first attempt removed the file; otherwise the later attempt's
// result, 1 or 0 on success and -1 on failure. netFlag 0: no "/net" attempt.
int myunlink_(const char *path, const struct addrinfo *host, int netFlag);
int myrename_(const char *from, const char *to, const struct addrinfo *host);

// Seams for tests: the directory of the automounter's host hierarchy
// ("/net/" when null) and the master-map keys (a null-terminated list
// replacing the map service; null: the map service).
void vq_setAutomountNetRoot_(const char *netRoot);
void vq_setAutomountMapKeys_(const char *const *keys);
// Forgets the key table and the first-search flag.
void vq_resetAutomountMap_(void);
