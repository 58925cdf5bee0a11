// Sockets and timed fixed-length I/O: the lowest layer of the library's
// transport. It creates sockets (on a privileged source port when the process
// runs as root, on the first free port of a range, or listening), keeps them
// off descriptors 0, 1 and 2, switches blocking mode, connects with a time-out
// driven by SIGALRM, waits for readability and moves exact byte counts in
// three styles: blocking with a bounded number of system calls, non-blocking
// with an elapsed-time limit, and receive guarded by a readiness wait.
//
// Failures are reported by the result (negative or null). Where a routine's
// comment names a vqerrno value it sets it; elsewhere only errno tells the
// cause. Debug lines are written under LC_TRACE / LC_COMM of `logclass`.
// All state is process-wide and meant for one thread.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <csignal>
#include <cstdint>

#include "base/wire/deadline_wait.h"

// Bit of mVqdChanSockOpt: a root process binds a privileged port even when
// VQD_AUTH is set.
#define VQD_SOCKOPT_PRIVPORT 0x2

// A listening server socket made by svrsockCreate_; the caller owns it and
// releases it with svrsockDestroy_.
struct svrsock {
    int sock;                     // listening socket
    int port;                     // bound local port, host byte order
    struct sockaddr *localAddr;   // owned 256-byte socket-address buffer
    int backlog;                  // listen backlog in force
    int options;                  // the caller's options, stored unchanged
};

// ---- Socket creation ----

// socket() whose family is forced to AF_INET unless IPv6 support is on; never
// returns 0, 1 or 2 (those are taken and released again); close-on-exec. -1
// with errno.
int Socket_(int family, int type, int protocol);

// A socket of the type bound to the wildcard address, close-on-exec. When
// the effective user is root and VQD_AUTH is unset (or VQD_SOCKOPT_PRIVPORT
// is set) it binds the next free privileged port, walking down from 1023 to
// 512 across calls and wrapping; else a system-chosen port.
// -1 with vqerrno 3 (family other than AF_INET/AF_INET6) or 7.
int CreateSock_(int family, int type);

// As CreateSock_ for connections that authenticate through the external
// authentication program: the privileged search is in force when the user is
// root, nonPrivilegedPorts() says no and VQD_AUTH is unset. Its own port walk.
int CreateSockIdgate_(int family, int type);

// A stream socket listening (backlog 1024, SO_REUSEADDR) on the first free
// port from low to high (inclusive, ascending, no wrap past 65535). With
// low > high or both 0: one socket on a system-chosen port. family is
// AF_INET, AF_INET6 or 0 (unspecified), else vqerrno 3 and -1. Range
// exhausted: logs the "All ports in the range" line and returns -1. The
// single-socket form returns -1 (no socket / failed look-up), -2 (binds
// failed) or -3 (listen failed), vqerrno 7 except for a failed look-up.
int createSock2PortRange(int family, uint16_t lowPort, uint16_t highPort);

// server 0: a plain stream socket (family 0 is then vqerrno 3). Otherwise a
// stream socket bound to the wildcard address and port and listening (results
// as the single-socket form of createSock2PortRange).
int TcpCreate_(int family, int server, int port);

// A listening socket on port (0: system-chosen) with backlog (<= 0: 1024),
// bound to addr when given, else to the passive wildcard of IPv6 when
// ipv6enabled() is 1, else IPv4. Null with vqerrno 23 or 7.
svrsock *svrsockCreate_(int port, int backlog, const struct sockaddr *addr, int options);

// accept() on the record's socket (the second argument has no effect).
// -1 with vqerrno 3 (null record) or 8.
int svrsockAccept_(svrsock *ss, int unused);

// New text "<local host name>:<port>"; the caller frees it. Null with
// vqerrno 3 (null record) or 23.
char *svrsockToString_(const svrsock *ss);

// Closes the socket and frees the record (null is ignored).
void svrsockDestroy_(svrsock *ss);

// A duplicate of fd numbered 3 or above, close-on-exec (the descriptors 0..2
// passed through, fd included, are closed), or -1 when duplicating fails.
int get_nonstd_desc_(int fd);

// Replaces mVqdChanSockOpt and returns the previous bits.
int setVqdChanSockOpt_(int bits);

// ---- Descriptor mode ----

// Sets the file status flags to exactly O_NONBLOCK; fcntl's result.
int io_nonblock_(int fd);
// Clears O_NONBLOCK keeping the other flags; fcntl's result.
int io_block_(int fd);

// ---- Connecting and accepting ----

// connect() limited to timeout seconds (0: no limit) by SIGALRM. The SIGALRM
// action and signal mask are restored afterwards, and the caller's alarm or
// interval timer gets back what is left of its time; one that fell due during
// the connect is raised (SIGALRM) once the action and mask are back, so the
// caller's handler takes it or it waits behind the caller's mask. 0, or -1
// with errno (ETIMEDOUT when the time ran out).
int b_connect_(int s, const struct sockaddr *addr, socklen_t len, int timeout);

// A connected non-blocking stream socket to host:port (port in host order),
// waiting at most *timeout (null: no limit) for the connect to complete.
// -1 with vqerrno 46 (name does not resolve), 7, 86, 70 (connect refused or
// failed, also when found after completion), 71 (wait failed) or 12.
int TcpConnect_(const char *host, int port, struct timeval *timeout);

// accept() with the signals of blockSigs_(0) blocked around it.
int b_accept_(int s, struct sockaddr *addr, socklen_t *len);

// ---- Waiting ----

// Waits until fd is readable: the number of ready descriptors (0 on time-out)
// or -1. timeout null waits without limit; an interrupted wait goes on
// for the time left.
// Every descriptor is waited for with poll(), so none needs a descriptor set.
int rd_select_(int fd, struct timeval *timeout);

// 0 when fd becomes readable within timeout seconds (0: no limit); -1 with
// vqerrno 12 (time-out) or 71 (failed wait).
int detectTimeout_(int fd, int timeout);

// ---- Fixed-length transfer: each returns len on success, -1 on failure ----

// Blocking: reads until len bytes arrived, however many reads bring them; at
// most 3000 reads that bring nothing (interrupted: 300000 when len > 3072000),
// then -1 with errno EINTR. End of file gives errno ECONNRESET.
int b_read_fix(int fd, char *buf, int len);
// Blocking: at most 3000 write() calls (sendNoSig_: never SIGPIPE); vqerrno
// 7 on failure.
int b_write_fix(int fd, char *buf, int len);

// Bound by a deadline on the monotonic clock of sockio_nowMs_ (0: none):
// each call waits for readiness with the time left (an interrupted wait goes
// on with what remains) and moves what is there, so a slow but steady peer
// succeeds and one that stalls fails once the deadline passes, with errno
// ETIMEDOUT and vqerrno 12. A read past the deadline still takes what was
// queued when that was first seen (base/wire/deadline_wait.h), as a write
// does not. A failed wait sets vqerrno 71. Reads: end of file gives errno
// ECONNRESET. Writes never raise SIGPIPE and set vqerrno 7 on a failed write
// (errno EPIPE or ECONNRESET for a peer that went away).
int b_read_fix_until(int fd, char *buf, int len, int64_t deadlineMs);
int b_write_fix_until(int fd, const char *buf, int len, int64_t deadlineMs);

// b_read_fix_until under a deadline's wait state that the caller keeps, so
// that all the reads of one reply share what was queued when the deadline
// was first seen passed.
int b_read_fix_by(int fd, char *buf, int len, DeadlineWait *wait);

// The monotonic clock of the deadlines, in milliseconds.
int64_t sockio_nowMs_(void);

// send() with MSG_NOSIGNAL, so that a peer that went away is the error EPIPE
// rather than the signal SIGPIPE; for a descriptor that is not a socket,
// write() with SIGPIPE held back from the thread (SigpipeHold), to the same
// effect.
ssize_t sendNoSig_(int fd, const void *buf, size_t len);

// Non-blocking, limited by getIOTimeOut() milliseconds of elapsed time,
// sleeping a twentieth of the limit between tries. errno ETIMEDOUT when the
// time runs out, ECONNRESET at end of file; EPIPE on write sets vqerrno 42.
int nb_read_fix(int fd, char *buf, int len);
int nb_write_fix(int fd, char *buf, int len);
// The same with the caller's limit in milliseconds, sleeping half the limit.
int nb_read_fix2(int fd, char *buf, int len, int timeoutMs);
int nb_write_fix2(int fd, char *buf, int len, int timeoutMs);

// Each recv() guarded by a readiness wait for what is left of one deadline,
// timeout seconds from the call, for the whole read: vqerrno 12 once it
// passed and what was queued then is read, 71 on a failed wait.
int nb_read_timeout(int fd, char *buf, int len, int timeout);

// The non-blocking time limit in ms: VQD_IO_TIMEOUT seconds when positive,
// else 2000; fixed once computed.
int getIOTimeOut(void);

// Reads one message header (b_read_fix) and its body; returns the raw body
// (the caller frees it) with *len the body length. *len is -1 and the result
// null with vqerrno 2 when the header cannot be read; *len 0 and vqerrno 0
// for an empty body; vqerrno 84 when the header announces more than
// VQD_MAX_BODY_LEN bytes (nothing allocated, *len -1); 23 when memory runs
// out; 2 on a short body.
char *getMsgBuffer_(int s, int *len);

// ---- Signal helpers ----

// Blocks every signal except sig (when not 0) and SIGHUP, SIGINT, SIGQUIT,
// SIGILL, SIGTRAP, SIGFPE, SIGBUS, SIGSEGV, SIGPIPE and SIGTERM; sigprocmask's
// result, the previous mask in *oldMask.
int blockSigs_(int sig, sigset_t *newMask, sigset_t *oldMask);
// Unblocks one signal.
void unblocksig(int sig);
// SIGALRM handler of b_connect_: does nothing, so that connect() is interrupted.
void alarmer_(int sig);

// ---- Test seams ----

// Replaces the elapsed-time clock of the non-blocking routines (microseconds;
// null restores gettimeofday).
void sockio_setClock_(int64_t (*usNow)(void));
// Replaces the alarm() call of b_connect_ (null restores alarm).
void sockio_setAlarm_(unsigned (*fn)(unsigned seconds));
// Puts the socket-option bits, the privileged-port walks and the I/O time
// limit back to their start-up values.
void sockio_reset_(void);
