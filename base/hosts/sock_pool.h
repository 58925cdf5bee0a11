// The privileged socket pool: stream sockets on privileged source ports
// parked at descriptors 20, 21, ... which the remote execution client draws
// from while rootuid_ is set; and the test that tells the library's own
// descriptors apart (so code that closes descriptors before starting another
// program keeps them).
#pragma once

// First descriptor of the pool.
#define SOCK_POOL_BASE 20

// Sockets in the pool (descriptors 20 .. 19 + totsockets_).
extern int totsockets_;
// The next pool descriptor to hand out; opensocks_ sets it to 20.
extern int currentsocket_;
// The pool is in use. The library never sets it; a program may.
extern char rootuid_;

// Builds a pool of n sockets (n outside 1..256: 15), close-on-exec, at
// descriptors 20 upwards, stopping at the first socket that cannot be made
// or moved (vqerrno 7). The number made, or -1 when none.
int opensocks_(int n);

// 1 when fd is one of the library's: a socket of the information daemon's
// PRIMARY, MASTER or UNBOUND channel, the interactive I/O connection of the
// remote execution client, a socket of the connection table, or (with
// rootuid_ set) a pool socket not yet handed out. Else 0.
int vq_fdbusy(int fd);

// Seam for the pool's socket maker (CreateSock_ when null). For tests.
void vq_setPoolSocketMaker_(int (*fn)(int family, int type));
