// Sending a new job or a modification to the master batch daemon (request
// code 1) and handing the caller the master's answer; the hand-over of an
// accepted interactive or blocking job to the network I/O server "tios".
#pragma once

#include <cstdint>

#include "base/wire/auth_block.h"
#include "batch/jobmsg/msg_submit.h"
#include "batch/jobmsg/msg_submit_reply.h"

struct submit;

// Completes the request (getOtherParams), writes the job file into it
// (unless a no-job-file bit is set), opens the I/O server's listening socket
// for an interactive or blocking job, sends, and then prints the submission
// notice (unless QZPOST_QUIET is set) or removes the spooled files of a
// refused request. The job id, 0 (accepted without a job id: vqberrno 60) or
// -1 with vqberrno set. An accepted interactive or blocking job does not
// return: the process becomes the I/O server.
int64_t subJob(submit *req, submitReq *sreq, submitReply *reply, vqdAuth *auth);

// Encodes the request with the authentication block, sends it through
// callmaster and decodes the reply into *reply (jobId, rejectIndex, queue,
// errorText; the texts point into the decoder's storage). vqberrno is the
// reply's code. The job id; 0 with vqberrno 60 when the master accepted
// without one; -1 otherwise (a reply without a body leaves jobId 0,
// rejectIndex 0 and empty texts).
int64_t send_batch(submitReq *sreq, void *unused, submitReply *reply, vqdAuth *auth);

// A listening socket for the I/O server on the first free port of
// VQD_TIOS_PORT_RANGE (any port when unset); its port goes to tiosPort. The
// descriptor, or -1 with vqberrno 53 (and vqerrno 7 when the port cannot be
// read back).
int createTiosSock(submitReq *sreq);

// Replaces the process by VQD_SERVERDIR/tios with "-N", the socket and the
// terminal mode ("2" pty shell, "1" pty, "0"), after exporting QZPOST_BLOCK
// (blocking jobs), VQB_JOBID and VQD_TIOS_DIE_CMD. Never returns: a failure
// ends the process with status 255.
[[noreturn]] void execTios(const submitReq *sreq, int sock, int64_t jobId);

// "Job <id> is submitted to [default ]queue <q>." on standard output (on
// standard error with QZPOST_STDERR), the begin and termination times, and
// the interactive and blocking notices on standard error.
void printSubmitMsg(const submit *req, int64_t jobId, const submitReply *reply);

// The I/O server's path and argument vector of the last execTios.
extern char tiosPath[4096];
extern char *tiosArgv[5];
