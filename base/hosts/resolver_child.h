// The resolver guard: a look-up in the system resolver can hang while a name
// server does not answer, so while a look-up time-out is configured each
// look-up is first tried by a child process forked once per name-service
// instance. The child answers one byte per request ('1' resolved, '0' not);
// the parent waits for it no longer than the time-out and only then does the
// real look-up itself, which the system's resolver cache then answers. A
// look-up that fails or times out in the child is answered at once with
// EAI_NONAME. Without a time-out the child is stopped and every look-up goes
// straight to the resolver.
//
// Request (parent to child): a 4-byte length n in network byte order, then n
// bytes of text without terminator: "NAME" and a host name, or "ADDR" and the
// numeric text of an address. n is at most 1,023.
//
// The child's state belongs to a name-service instance (nsState, in
// base/hosts/name_service.h, holds an nsResolverChild); the routines without a
// state argument work on the library's process-wide instance.
#pragma once

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

struct nsState;

// Resolver child of one name-service instance.
struct nsResolverChild {
    int nsHostLookupTimeout = -1;  // milliseconds; negative: no guard, no child
    pid_t serverPid = -1;          // the child, -1 when there is none
    int connected = 0;             // 1 while the child is usable
    int requestFd = -1;            // parent's end of the request pipe (write)
    int replyFd = -1;              // parent's end of the reply pipe (read)
    // 1: the child answers with the seam's hostent look-ups (gethostbyname,
    // gethostbyaddr of an IPv4 address) instead of getaddrinfo/getnameinfo,
    // and the guard and its child write their lines in the older host
    // look-up layer's own texts ("b_read_fix", "rd_select_", ...).
    int hostentRequests = 0;
};

// Longest request text the child accepts ("NAME"/"ADDR" and the name).
#define NS_RESOLVER_MAX_REQUEST 1023

// The resolver the guard uses, in the child and for the parent's own look-up
// alike. Tests replace it with one that counts or hangs; a replacement's
// lists must be freeable with freeaddrinfo (for instance real getaddrinfo
// answers of numeric hosts).
struct nsResolverSeam {
    int (*getaddrinfo)(const char *host, int port, int flags, int family, int socktype,
                       struct addrinfo **res);
    int (*getnameinfo)(const struct sockaddr *sa, socklen_t salen, char *host,
                       socklen_t hostlen, char *serv, socklen_t servlen, int flags);
};

// The hostent look-ups of the older host look-up layer, used by its guard's
// child and for its own look-ups. A replacement's answer lives in storage of
// its own, as the system's does.
struct nsHostentSeam {
    struct hostent *(*gethostbyname)(const char *name);
    struct hostent *(*gethostbyaddr)(const void *addr, socklen_t len, int type);
};

// Installs the resolver (null restores my_getaddrinfo_ and getnameinfo). The table is copied; a null member keeps that default.
void nb_setResolverSeam_(const nsResolverSeam *seam);
// The resolver in force.
const nsResolverSeam *nb_getResolverSeam_(void);
// The same for the hostent look-ups (null restores gethostbyname and
// gethostbyaddr; a null member keeps that default).
void nb_setHostentSeam_(const nsHostentSeam *seam);
const nsHostentSeam *nb_getHostentSeam_(void);

// Look-up by name behind the guard, then the resolver's own look-up (as
// my_getaddrinfo_) and its code; EAI_NONAME when the guard says no. The guard
// is skipped for a null host. The list is freed with freeaddrinfo.
int nb_my_getaddrinfo_(nsState *st, const char *host, int port, int flags, int family,
                       int socktype, struct addrinfo **res);
int nb_my_getaddrinfo_(const char *host, int port, int flags, int family, int socktype,
                       struct addrinfo **res);

// Look-up by address behind the guard, then getnameinfo with the same
// arguments and its code; EAI_NONAME when the guard says no.
int nb_getnameinfo(nsState *st, const struct sockaddr *sa, socklen_t salen, char *host,
                   socklen_t hostlen, char *serv, socklen_t servlen, int flags);
int nb_getnameinfo(const struct sockaddr *sa, socklen_t salen, char *host, socklen_t hostlen,
                   char *serv, socklen_t servlen, int flags);

// Asks the child about a host name (isName 1) or a numeric address text
// (isName 0), waiting at most timeoutMs milliseconds (negative: no limit).
// 0 resolved in time; 1 the child answered in time that it does not resolve
// (also for a text too long for a request); 2 no answer in time (the child is
// stopped and the next call forks a new one); 3 the guard is not usable (null
// text, pipe, fork or transfer failure): the caller looks up unguarded.
int resolveHostByDNS(nsState *st, const char *text, int isName, int timeoutMs);
int resolveHostByDNS(const char *text, int isName, int timeoutMs);

// Stops the instance's child (SIGTERM, reaped) and closes its pipes; the next
// guarded look-up forks a new one. Nothing when there is no child.
void nsStopResolverChild(nsState *st);

// Reads exactly len bytes; len, or -1 (errno ECONNRESET at end of file).
// Interrupted reads are retried; at most 3,000 reads (300,000 above
// 3,072,000 bytes).
int my_b_read_fix(int fd, char *buf, int len);
// Writes exactly len bytes; len, or -1. Interrupted writes are retried; at
// most 3,000 writes.
int my_b_write_fix(int fd, const char *buf, int len);
// Waits until fd is readable (or at end of file): the number of ready
// descriptors, 0 on time-out, -1 on failure. A null time-out waits without
// end; an interrupted wait goes on for the time left. Any descriptor number
// may be given.
int my_rd_select_(int fd, struct timeval *timeout);
// Installs handler with sigaction (the signal itself blocked while it runs,
// no flags); the previous handler, or SIG_ERR.
void (*my_Signal_(int sig, void (*handler)(int)))(int);
