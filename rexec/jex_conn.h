// Connections to the remote execution server `jex` of each host: one
// authenticated TCP connection per host, every request numbered, replies
// matched to their requests, task messages and replies of other pending
// requests parked for their owners, server reply codes turned into vqerrno,
// and broken connections forgotten.
//
// The client initialises itself on its first connect: the configuration is
// read (initenv_), the server's port comes from VQD_JEX_PORT or else the
// service "jex" (tcp), and the acknowledged set and the pending-request queue
// are created. State is process-wide and unlocked: one thread at a time.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include "base/runtime/bitset.h"
#include "base/runtime/vq_queue.h"
#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"

// Next sequence number: 0, 1, ..., 65534, then 10, 11, ...
extern int requestSN;
// Sockets whose connect reply has been read.
extern vqBitSet *connection_ok_;
// Pending asynchronous request handles (vqReq), searched by sequence number.
extern vqQueue *requestQ;
// Protocol version of the last reply that ackReturnCode_ read (-1 before).
extern int vqd_jex_version;

// The lazy initialisation; 0, or -1 with vqerrno 27 (no port) or 23.
int vqJexInit_(void);

// The socket of the host's connection, opened and sent its connect request
// when there is none (the connect reply is read by the first use). -1 with
// vqerrno 46 (unknown host), 40 (pool used up), 23, 70 (connect failed), or
// that of the socket creation, the authentication or the send.
int vq_connect(const char *host);
int vq_connect_ext(const char *host, int option);
// The same for the parallel application manager: credentials obtained once
// per process and kept.
int vq_pjm_connect(const char *host);
// Reads the host's connect reply when it has not been read. 0; -1 (vqerrno
// untouched) when the host has no connection; -1 when the reply fails (the
// connection is then closed and forgotten).
int vqConnWait_(const char *host);

// First use of a connection: when the socket is not acknowledged yet, mark
// it and read the connect reply, waiting at most `timeout` first when one is
// given (time-out 12, wait failure 71). A failed reply closes and forgets the
// connection; a failed wait does so only with `closeOnWaitFailure` (else the
// mark is taken back, so that the next use reads the reply). 0 or -1.
int jexFirstUse_(int sock, struct timeval *timeout, int closeOnWaitFailure);
// Closes the socket and forgets the connection of the host behind it; no
// task or pending request names the socket afterwards.
void jexCloseAndForget_(int sock);

// Sends one request with the next sequence number (recorded for the socket's
// host), written whole within the reply limit (jexReplyWait_). With a
// listener (pointer to a listening socket) it then waits for the server's
// call-back within `timeout` (12 time-out, 71 wait failure) and accepts it
// (8) in place of the listener. 0; -1 with vqerrno 1, 2 or 12 (the server
// did not take the request in time; part of it may have gone out).
int callJex_(int sock, int opCode, void *record, char *buf, int bufSize, vqdBodyCodec encoder, int *listener,
             struct timeval *timeout, vqdAuth *auth);
// callJex_ without listener or authentication; a failed send closes and
// forgets the connection. 0 or -1.
int jexCallOrDrop_(int sock, int opCode, void *record, char *buf, int bufSize, vqdBodyCodec encoder);
// Takes the next sequence number into currentSN (and the host's entry when
// the socket has one); the number.
int jexNextSN_(int sock);
// A handle for the request just sent on `sock` (sequence number currentSN),
// appended to requestQ. Null with vqerrno 23.
struct vqReq *jexQueueRequest_(int sock, int rtid, void *extra, int (*replyHandler)(struct vqReq *),
                               int (*appCallback)(struct vqReq *, void *), void *appArg);
// Reads headers until the one answering `seqno` arrives (in *hdr); task
// messages are queued and other replies complete their requests on the way.
// All of it comes within the reply limit (jexReplyWait_; a deadline in force
// already stays). 0 or negative (vqerrno set; 12 when the time ran out).
int expectReturnCode_(int sock, int seqno, VQDHeader *hdr);
// Reads the reply to the last request sent on the socket, as
// expectReturnCode_ does. 0; -1 with vqerrno from the reply code or the read
// (12 when the reply did not come whole in time).
int ackReturnCode_(int sock);
// After a failed call on a connection that the caller would otherwise keep:
// a request or reply that ran out of time (vqerrno 12) leaves the stream out
// of step, so the connection is closed and forgotten and true returned
// (vqerrno stays 12); false, touching nothing, for any other failure.
bool jexDropIfLate_(int sock);
// Completes the pending request answered by *hdr (its number, sent on
// `sock`) and returns its handlers' result. An unmatched reply, also one
// whose number belongs to a request of another connection, has its body
// dropped and gives -1 with vqerrno 33.
int ackAsyncReturnCode_(int sock, VQDHeader *hdr);
// Sets vqerrno from a reply code and returns it.
int jexRC2VQErr_(int rc);
// Forgets the host's connection; its tasks are marked as lost and its
// pending requests stop naming its socket (their waits fail with 42).
// Closing the socket is the caller's duty.
void _lostconnection_(const char *host);

int vq_popen(void);
int vq_pclose(void);

// Forgets every connection setting (tests).
void resetJexConn_(void);
