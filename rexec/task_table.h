// The process-wide records that let every reader of an execution-server
// connection park what it meets for its owner: the task table (task id to
// connection, host, message queue and task port), the queued task messages
// and the handles of asynchronous requests.
#pragma once

#include <cstdint>

#include "base/runtime/vq_queue.h"
#include "base/wire/msg_header.h"

// Chains of the task table.
#define TID_HASH_SIZE 23

// Kinds of a task message.
#define TMSG_DATA 0
#define TMSG_CONN_LOST 1
#define TMSG_EOF 2

struct tidEnt {
    int32_t rtid;
    int32_t sock;       // -1 once the connection is lost
    char *host;         // own copy
    vqQueue *tMsgQ;     // only for tasks that take messages
    int32_t isEOF;      // no more messages will come
    int32_t refCount;   // 2 for tasks with messages, else 1
    uint16_t taskPort;  // network byte order; 0 without the task-port option
    tidEnt *link;
};

struct tMsg {
    int32_t type;  // TMSG_*
    char *msg;     // owned; at least one byte for a data message
    int32_t len;
};

struct vqReq;
typedef int (*vqReqHandler)(vqReq *req);
typedef int (*vqReqCallback)(vqReq *req, void *arg);

struct vqReq {
    int32_t rtid;
    int32_t seqno;
    int32_t sock;  // -1 once the connection is forgotten
    int32_t rc;    // reply code, sign-extended
    int32_t completed;
    void *extra;     // the caller's result storage
    char *replyBuf;  // reply body while the completion handler runs
    int32_t replyLen;
    vqReqHandler replyHandler;
    vqReqCallback appCallback;
    void *appArg;
};

// Enters a task. 0; -1 with vqerrno 23 (table unchanged).
int tid_register(int rtid, int sock, uint16_t taskPort, const char *host, int takesMsgs);
// Drops one reference; the entry goes with its last one. -1 for an unknown id
// (vqerrno untouched).
int tid_remove(int rtid);
// The entry of a task whose connection is alive; null with vqerrno 42 (lost)
// or 43 (unknown).
tidEnt *tid_find(int rtid);
// The entry whatever its connection; null with vqerrno 43.
tidEnt *tidFindIgnoreConn_(int rtid);
// Sets the socket of every task on `sock` to -1.
void tid_lostconnection(int sock);
// A new list of the ids of every task on `sock` (the caller frees it) and its
// count. 0; -1 with vqerrno 23.
int tidSameConnection_(int sock, int *count, int **list);

void tMsgDestroy_(void *msg);

// Queues what a code-11 header announces for task `rtid` (from the header's
// reference field): with a negative socket a connection-lost mark; with the
// flags word (or, when 0, the reserved field) -1 and no body the end mark;
// else the body, read from the socket. A task without a queue gets nothing
// (the body is still read). An unknown or lost task, or one of another
// connection than `sock`, fails with 43 or 42 after its body was read and
// dropped, so the stream stays in step.
// 0; -1 with vqerrno 2 (short body), 23, 42 or 43.
int enqueueTaskMsg_(int sock, int rtid, VQDHeader *hdr);
// 1 with the length of the first queued message in *len (when given); 0 when
// none; -1 with vqerrno 43 for an unknown task.
int vqMsgRdy_(int rtid, int *len);

// A new handle, not completed; null with vqerrno 23.
vqReq *vqReqHandCreate_(int rtid, int seqno, int sock, void *extra, vqReqHandler replyHandler,
                        vqReqCallback appCallback, void *appArg);
int vqReqTest_(vqReq *req);
// Frees a handle (nothing for null); one still pending leaves requestQ.
void vqReqFree_(vqReq *req);
// Comparison of requestQ: 0 when the handle carries *seqno, -1 when its
// number is smaller, 1 when larger. (Key is an int *.)
int vqReqCmp_(void *seqno, void *req, int hint);

// Empties the task table (tests and clean-up).
void resetTaskTable_(void);
