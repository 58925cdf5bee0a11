// Messages to and from remote tasks over their execution-server connection,
// the wait for one asynchronous request, and the wait over several tasks and
// caller descriptors at once.
#pragma once

#include <sys/time.h>

#include "rexec/task_table.h"

// Waits until the handle's request is answered and completes it; the
// time-out is not used. Once the reply has begun to arrive it comes whole
// within the reply limit, else -1 with vqerrno 12 and the connection closed
// and forgotten. 0 when it had completed already; -1 for a null handle; -1
// with 71 when the wait failed, or with 42 at once, touching no descriptor,
// when the connection was closed and forgotten meanwhile; else the result of
// completing it.
int vqReqWait_(vqReq *req, struct timeval *timeout);
// The next message of the task into buf: its length; 0 at the end of the
// task's messages (and for an empty message); -1 with vqerrno 43 (unknown
// task, or messages ended), 42 (connection lost), 2 (message longer than the
// buffer: it is dropped). The fourth argument is not used.
int vqMsgRcv_(int rtid, char *buf, int bufSize, int reserved);
// Sends len bytes to the task and awaits the server's reply, the request and
// the reply each within the reply limit: len, or -1 (42 when the connection
// broke, 12 when the server did not take the request or answer it in time,
// which ends the connection, 1, 2 or the reply's error).
int vqMsgSnd_(int rtid, char *buf, int len, int reserved);
// The same on a socket with the caller's request code and -1 in the
// reserved field and flags; *sock becomes -1 when the connection ended.
int vqMsgSnd2_(int *sock, int opCode, char *buf, int len, int reserved);
// Waits until a listed task has a message or a listed descriptor is
// readable (poll; no descriptor limit below the open-file limit). Ready
// counts and the ready-descriptor list (-1 in the slots not ready) are
// filled when asked for. 0; -1 with vqerrno 3 (bad descriptor), 71 (wait
// failed) or that of a failed read.
int vqMsgWait_(int numTasks, int *tasks, int *readyTasks, int numFds, int *fds, int *readyFds,
               int *readyFdList, struct timeval *timeout);
