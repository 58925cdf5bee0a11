// The connection to the grid service controller: finding its address (the
// environment, else the kernel daemon's location of the service
// "RUK_SERVICE_CONTROLLER"), one TCP connection per call (TLS when the grid
// environment file says RUK_TRANSPORT_SECURITY=SSL), and one request and
// reply exchange framed by the grid message header.
//
// Every call returns 0 (or a pointer) or -1 (or null) with rscerrno set
// (grid/svcctl/rsc_errno.h). Connection set-up changes process-wide state
// (the environment, the time-outs) without a lock: callers that use the
// client from several threads serialise it themselves.
#pragma once

#include <cstdint>
#include <pthread.h>

#include <openssl/ssl.h>

#include "grid/kernel/vem_header.h"
#include "grid/transport/sec_context.h"

struct rsc_notification_callbacks;

struct rsc_handle {
    int32_t sock;        // -1 after a failed connect
    pthread_t listener;  // notification listener (listenerStarted says whether)
    int32_t listenerStarted;
    pthread_mutex_t sockLock;  // the listener's and its owner's socket reads
    int32_t lockCreated;
    int32_t stopRequest;                    // 1 asks the listener to end
    int32_t listenerEnded;                  // set to 1 by the listener as it ends
    rsc_notification_callbacks *callbacks;  // the connection's own copy
    int32_t transportSec;                   // 1 with TLS
    SSL_CTX *sslCtx;
    SSL *ssl;
    char *tsParams;   // copy of RUK_CLIENT_TS_PARAMS, or null
    sec_ctx *secCtx;  // null while not logged on
};

// Connect and per-reply time-outs in seconds (defaults 5 and 60), read anew
// from the grid environment file by every connection attempt.
extern int connTimeout;
extern int readTimeout;

// The controller's host and port. From RUK_SC_HOST and RUK_SC_PORT when both
// are usable and force is not 1; otherwise from the kernel daemon, after
// which both variables are set in the environment for later look-ups (*host
// then points into the process's own copy). A process running with raised
// rights trusts only an address it found itself. -1 with error 9 (null
// places), 12 (the kernel daemon cannot be reached) or 8 (no usable location).
int getRSCAddr(char **host, int *port, int force);

// Sets connTimeout and readTimeout from RUK_CONNECT_TIMEOUT and
// RUK_READ_TIMEOUT; a missing or negative value gives the default. Always 0.
int getTimeoutConf(void);

// A connection that is not logged on; null with error 2, 8, 10, 11 or 32-34,
// or the address look-up's number.
rsc_handle *openrsc(void);

// One exchange on an open connection: writes the request (when reqLen > 0),
// waits up to readTimeout for the reply, reads its header and body. 0 with
// the header in *hdr and the body (heap, null for none) in *body; -1 with
// error 2, 3, 10 (socket failure, or a reply opcode other than expectedOp),
// 11 or 18 (a reply length that no controller sends).
int callrsc_helper(rsc_handle *h, const char *req, int reqLen, vemHeader *hdr, char **body, int expectedOp);

// openrsc, then one exchange. The connection goes to *conn when conn is
// given, else it is closed. On failure it is closed and no body is left.
int callrsc(const char *req, int reqLen, vemHeader *hdr, char **body, int expectedOp, rsc_handle **conn);

// Releases a connection: TLS state, a remaining security context, the
// callback copy, the socket. Null is ignored.
void closeHandle(rsc_handle *h);

int rsc_mutex_trylock(pthread_mutex_t *mutex);

// Frames a request: header with opcode, body (none when codec is null) coded
// from position 28 into a zeroed buffer of 28 + bodySize bytes. The buffer
// (heap) and its length in *len; null with error 2 or 3.
char *rscFrameRequest(int opcode, void *body, vemBodyCodec codec, int bodySize, int *len);
