// Remote tasks: commands that the execution server of another host runs for
// the caller, with their terminal input and output relayed by the process's
// I/O server `tios` (started by the first task). Also the process id and
// process group of remote tasks.
//
// Task options (the adjusted value travels in the command bill):
//   0x01 terminal; 0x02, 0x20 passed on; 0x04 task port (kept in the task
//   entry); 0x08 shell mode (implies 0x01); 0x10 the task takes messages;
//   0x40 removed (negates the id in the I/O server notice when the I/O
//   server was not running); 0x80 terminal settings not awaited; 0x100 added
//   when VQD_INTERACTIVE_STDERR is "y".
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "rexec/jex_records.h"
#include "rexec/task_table.h"

#define RTASK_TTY 0x01
#define RTASK_TASKPORT 0x04
#define RTASK_SHELL 0x08
#define RTASK_MSGS 0x10
#define RTASK_NEGATE_ID 0x40
#define RTASK_TTY_ASYNC 0x80
#define RTASK_STDERR 0x100

// Start a task; the task id (1, 2, ... per process) or -1 with vqerrno.
// vq_rtask sends the caller's whole environment, vq_rtaske the given list
// (null: none), vq_rtask2 the same with command code 104.
int vq_rtask(const char *host, char **argv, int options);
int vq_rtaske(const char *host, char **argv, int options, char **envp);
int vq_rtask2(const char *host, char **argv, int options, char **envp);
int vq_rtaske_(const char *host, char **argv, int options, char **envp, int code);

// Process id of a task; -1 with vqerrno.
int vqRGetpid_(int rtid);
// The same request without waiting; the handle's completion stores the id
// in *pid. Null with vqerrno.
vqReq *vqRGetpidAsync_(int rtid, int *pid);
// Process group of a process on the host behind the socket.
int vqRGetpgrp_(int sock, int rtid, int pid);
int rgetpidCompletionHandler_(vqReq *req);

// Sets (at most 1024 characters, else null with vqerrno 3 and nothing
// changed) or, with null, clears the remote working directory; the stored
// text, or null after clearing.
char *setRexWd_(const char *dir);

// Completes the bill (umask, nice value, 12 limits: 63 when they cannot be
// read) and sends it. 0 or -1.
int sendCmdBill_(int sock, int code, jexCmdBill *bill, int *listener, struct timeval *timeout);

// Forgets the task counter, the I/O server's port and the remote working
// directory (tests).
void resetRemoteTask_(void);
