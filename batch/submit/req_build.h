// Request building: turns a submission record into the wire request
// submitReq. getCommonParams fills what depends on the record alone (run
// before and again after the site filter changed the record);
// getOtherParams fills what needs the local host, the user's account, the
// working directory and the spool area (run once per send). Both return 0,
// or -1 with vqberrno set; a refusal that names no number of its own leaves
// vqberrno as it was (35 "Bad argument" from the worker). Text fields of the
// request point at the record's strings, at the sender's buffers or at the
// empty text; errno is ENAMETOOLONG after a refusal for length where noted.
#pragma once

#include "base/wire/auth_block.h"
#include "batch/jobmsg/msg_submit.h"
#include "batch/jobmsg/msg_submit_reply.h"

struct submit;

// Halves of the spool buffer getOtherParams fills: the spooled input path,
// then the spooled command path.
#define SUBMIT_SPOOL_HALF 4096
#define SUBMIT_SPOOL_BUF (2 * SUBMIT_SPOOL_HALF)

// Sizes of the sender's buffers for resReq, subHomeDir and command.
#define SUBMIT_RESREQ_BUF 512
#define SUBMIT_HOMEDIR_BUF 256
#define SUBMIT_COMMAND_BUF 4096

// Acceptance hook of the dependency condition: 0 for every text.
int chkDependCond(const char *cond);

// Fills options words, queue, asked hosts and clusters, limits, host spec,
// dependency and time event, begin/termination times, submitTime, pre- and
// post-execution commands, user group, exceptions, priority, reservation,
// external scheduler options, warning action and time, job group, service
// class, licence project, application, runtime estimation, notify command,
// description, extension pairs, flow id, outdir and the two provisioning
// texts, and the network requirement (released first: the request owns it).
// A bad asked host sets reply->rejectIndex to its position.
int getCommonParams(submit *req, submitReq *sreq, submitReply *reply);

// The caller points sreq->resReq, subHomeDir and command at buffers of 512,
// 256 and 4096 bytes and clears the first byte of both spool halves.
int getOtherParams(submit *req, submitReq *sreq, submitReply *reply, const vqdAuth *auth, char *spoolBuf);

// Releases the requeue exit values getOtherParams put into the request and
// leaves the empty text and no entries.
void releaseReqRequeue(submitReq *sreq);

// 1 when the path begins with "/" or "\" or with a letter and ":".
int isAbsolutePath(const char *path);
// 1 for the ASCII letters.
int isLetter(int c);
