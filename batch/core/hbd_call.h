// The lowest layer of every batch request: the connection to a batch daemon
// (master batch daemon hubd, its job query port, a host's noded, the global
// policy daemon gruled) and one request exchange over it.
//
// call_server connects (connect time-out, privileged source port only for
// root, one retry after refreshing the host's address), shakes hands, sends
// an encoded request (header, authentication block and body) with an
// optional extra block, and reads the reply header and body within the
// receive time-out. Every failure sets vqberrno and gives one of two results:
// -2 when the connection or the handshake failed (the routing layer,
// batch/core/master_route.h, may try again), -1 when the exchange failed after a
// good handshake. The connection is always closed on failure.
//
// The module also finds the daemons' ports (configuration keys of vqbParams,
// else the service database), keeps a job-query session's connection and
// reads its packets, reads a reply from a socket the caller owns, and writes
// the timing lines of the slow steps.
//
// All state (port caches, the enqueue-only buffer, the last reply version,
// the time of the last asynchronous connect) is process-wide and unlocked:
// one thread per process.
#pragma once

#include <sys/time.h>
#include <sys/times.h>

#include <cstdint>
#include <ctime>

#include "base/wire/chan_io.h"
#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"

// Flags of call_server.
#define CALL_SERVER_NO_WAIT_REPLY 0x1  // send and return 0 at once; no reply is read
#define CALL_SERVER_USE_SOCKET 0x2     // use the channel held by connectedSock, do not connect
#define CALL_SERVER_NO_HANDSHAKE 0x4   // no handshake; a failed exchange then gives -2
#define CALL_SERVER_ENQUEUE_ONLY 0x8   // queue the request on a non-blocking channel
#define CALL_SERVER_NO_PRIV_PORT 0x10  // never bind a privileged source port
#define CALL_SERVER_ASYNC 0x40         // connect without waiting for completion
#define CALL_SERVER_ASYNC2 0x80        // acts exactly as CALL_SERVER_ASYNC

// Request code of the handshake and the daemon's answer that accepts it.
#define VQB_HANDSHAKE_CODE 1024
#define VQB_HANDSHAKE_OK 1023

// Largest reply body getServerMsg reads (16 MiB).
#define VQB_MAX_REPLY_LEN 16777216

// The version byte of the last reply header read by getServerMsg.
extern int vqb_hbd_version;
// The channel buffer built by the last enqueue-only exchange (request bytes,
// then the extra block behind its 4-byte big-endian length). Once queued it
// belongs to the channel; with CALL_SERVER_ASYNC it stays here for the caller.
extern chanBuf *sndBuf;
// Time at which the last connect without waiting was started.
extern time_t preConnTime;

// Connects to host:port (port in network byte order). timeout is in seconds;
// -1 starts the connect without waiting for it to complete. privPort asks for
// a privileged source port; the wish is dropped unless the effective user is
// root and _vqb_nonPriviledgePort is 0. After a failed connect the host's
// address is resolved again and, when it changed, tried once more.
// The channel number, or -1 with vqberrno 23 (no address, or it cannot be
// refreshed), 54 (no socket: this process or the system is out of
// descriptors), 53 (no channel otherwise; connect failed otherwise), 64
// (connect timed out) or 65 (connection refused).
int serv_connect(const char *host, uint16_t port, int timeout, int privPort);

// One exchange with the daemon on host:port (network byte order).
//   req, reqLen     the encoded request
//   replyBuf        set to null at entry; on success the reply body, which the
//                   caller frees (null for an empty body or under
//                   CALL_SERVER_NO_WAIT_REPLY / CALL_SERVER_ENQUEUE_ONLY)
//   replyHdr        receives the reply header (opCode is the reply status);
//                   left alone when no reply is read
//   connTimeout     seconds; also the handshake's time-out
//   recvTimeout     seconds; 0 waits without limit
//   connectedSock   null, or a channel holder: with CALL_SERVER_USE_SOCKET it
//                   supplies the channel; after success the channel is stored
//                   in it and stays open for the caller
//   extraWanted, extra  send extra (length word, then data) after the request
// Result: the reply header's length (0 or more), 0 under
// CALL_SERVER_NO_WAIT_REPLY and CALL_SERVER_ENQUEUE_ONLY; -2 when the
// connection or the handshake failed (vqberrno 23, 53, 64, 65, 35 for
// CALL_SERVER_USE_SOCKET without a holder, 61 or the daemon's handshake
// answer) or the enqueue-only preparation failed; -1 with vqberrno 53 when
// the send or the reply failed (vqerrno 12 when the reply did not come
// within recvTimeout). Under CALL_SERVER_NO_HANDSHAKE a send that failed is
// -2, and so is a failed reply to an information query (the query set of
// batch/core/master_route.h); the failed reply to a request that changes
// state stays -1, so that the request, which may have been acted on, is not
// sent again.
// vqberrno is 0 after success.
int call_server(const char *host, uint16_t port, char *req, int reqLen, char **replyBuf,
                VQDHeader *replyHdr, int connTimeout, int recvTimeout, int *connectedSock,
                int extraWanted, lenData *extra, int flags);

// The handshake on an open channel: a header of code 1024 with length 0, then
// the daemon's answer within timeout seconds; 1023 accepts. With doIt 0: 0 at
// once. 0, or -1 with vqberrno 61 (encoding), 53 (exchange) or the daemon's
// answer (sign-extended 16 bits; 60 for an answer of 0).
int handShake_(int chfd, char doIt, int timeout);

// Reads one reply from a socket the caller owns: the header, then a body of
// at most VQB_MAX_REPLY_LEN bytes into *replyBuf (the caller's). The body
// length; a length of 0 (the header only) is returned with *replyBuf null.
// -1 with vqberrno 54 (read failure), 61 (undecodable header), 60 (a length
// word above VQB_MAX_REPLY_LEN, however large) or 55 (no memory); the socket
// is then closed.
int getServerMsg(int sock, VQDHeader *replyHdr, char **replyBuf);

// Reads the next packet of an open job-query session on channel chfd within
// timeout seconds (0 or less: no limit). The packet's header flags word (the
// number of records still to come), with the body in *replyBuf (the
// caller's). -1 with vqberrno 67 (no session), 53 (the read failed; vqerrno
// 12 on time-out) or 47 (an empty packet ended the session: the channel is
// closed and the caller must forget it).
int readNextPacket(char **replyBuf, int timeout, VQDHeader *replyHdr, int chfd);

// Closes a session's channel; chanClose_'s result.
int closeSession(int chfd);

// Ports in network byte order, or 0.
// get_hbd_port: VQB_HBD_PORT's low 16 bits when it is an integer (0 bits:
// vqberrno 56); else 40000 when VQB_DEBUG is set; else the service "hubd"
// (none: 56). Cached once found.
uint16_t get_hbd_port(void);
// VQB_QUERY_PORT's low 16 bits when it is an integer above 0, else
// get_hbd_port's answer. Cached once found.
uint16_t get_hbd_queryport(void);
// VQB_NBD_PORT's low 16 bits when it is an integer above 0 (another integer,
// or one whose low 16 bits are 0: 56); else the service "noded" (none: 56).
// Never cached.
uint16_t get_nbd_port(void);
// VQB_GRL_PORT's low 16 bits when it is an integer (0 bits: 56); 0 without
// an error when it is no integer. Cached once found.
uint16_t get_grl_port(void);
// 1 when VQB_QUERY_PORT is an integer above 0 and VQB_QUERY_PORT_ENH or
// VQB_QUERY_ENH is "y" (any case), else 0.
int queryPortEnhanced(void);

// Timing lines "L<level> <step> rtime %.2f ms, utime %.2f ms, stime %.2f ms",
// logged at informational level around a step of level 0 (a whole call),
// 1 (an inner step) or 2 (finer steps), only when timinglevel is above the
// step's level and clockticks is above 0.
struct vqbTiming {
    int on;              // the step is being measured
    struct timeval wall;
    struct tms cpu;
};
// Starts measuring (or not, by the rule above).
void vqbTimingStart_(vqbTiming *t, int level);
// Logs the line of a measured step; nothing for an unmeasured one.
void vqbTimingEnd_(vqbTiming *t, int level, const char *step);

// Forgets the port caches, the last reply version and the enqueue-only
// buffer pointer. For tests.
void resetHbdCall_(void);
