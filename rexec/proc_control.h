// Steering what the execution server keeps for a connection and the
// processes it runs there: environment, working directory, directory
// creation, terminal settings, signals and resource usage; and the caller's
// own resource limits in the 12-slot form every command bill carries.
//
// Unless stated otherwise each call returns 0, or -1 with vqerrno set. A host
// without a connection is connected first, except where it must already be
// connected (42 otherwise). Requests and replies each come whole within the
// reply limit (jexReplyWait_); one that does not fails the call with 12 and
// ends the connection, also where a refusal would keep it.
#pragma once

#include <sys/time.h>

#include "base/wire/xdr_prim.h"
#include "base/wire/xdr_usage.h"
#include "rexec/task_table.h"

// Sends a copy of the caller's whole environment and awaits the reply.
int vq_rsetenv(const char *host);
// Sends the list without awaiting a reply.
int vq_rsetenv_async(const char *host, char **list);
// Mode 1: code 4 and the reply is read; mode 2: code 14, no reply. A null
// list sends nothing.
int rsetenv_(const char *host, char **list, int mode);
// Sets the server's working directory (absolute: "/...", "X:..." or "\\...",
// else 3). -2 when the server says it may not be accessible (55).
int vq_chdir(const char *host, const char *dir);
// Creates a directory on the host; a connection opened for it is closed.
int vq_createdir(const char *host, const char *path);
// Terminal settings (captured once per process) with or without awaiting the
// reply; 0 without connecting when neither standard input nor output is a
// terminal.
int rstty_(const char *host);
int rstty_async_(const char *host);
int do_rstty_(int sock, int fd, int echoOff);
int do_rstty1_(const char *host, int async);
int do_rstty2_(int sock, int fd, int echoOff, int async);
int vq_rstty(void);
// Signal request on a connected host. Options: 1 id is a task id, 2 a
// process id, 4 keep the connection when the server refuses. Signals 0-48.
int vqSendSigTimeout(const char *host, int id, int sig, int options, struct timeval *timeout);
int sendSig_(const char *host, int id, int sig, int options);
// One host, or (null) every connected host with id 0. Options 0 mean 1.
int vqRSig_(const char *host, int id, int sig, int options);
// One task, or (0) every connection.
int vq_rkill(int rtid, int sig);
// Resource usage of a task, synchronously or through a handle.
int vqRGetRusage(int rtid, jRusage *ru, int options);
vqReq *vqIRGetRusage_(int rtid, jRusage *ru, vqReqCallback callback, void *arg, int options);
// Resource usage of a process on a connected host.
int vqGetRProcRusageTimeout(const char *host, int pid, jRusage *ru, int options, struct timeval *timeout);
int vqGetRProcRusage(const char *host, int pid, jRusage *ru, int options);
vqReq *vqGetIRProcRusage_(const char *host, int rtid, int pid, jRusage *ru, vqReqCallback callback,
                          void *arg);
int rgetRusageCompletionHandler_(vqReq *req);
// The caller's limits: CPU, file size, data, stack, core, open files and
// address space in slots 0-4, 6 and 8; the other slots unlimited. -1
// (vqerrno untouched) when a limit cannot be read; later slots then stay
// unlimited.
int getLimits(vqdLimit limits[12]);

// Forgets the captured terminal settings (tests).
void resetProcControl_(void);
