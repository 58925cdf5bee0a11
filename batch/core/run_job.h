// Requests about single jobs that stand beside the job queries: an
// administrator's forced start of a job on named hosts (request code 37) and
// the external-scheduler information of the jobs in named queues (code 80).
#pragma once

#include "batch/jobmsg/msg_jobctrl.h"
#include "batch/objmsg/msg_extsch.h"

// Forced-start modes of runJobReq.options; a request with neither is sent
// with RUNJOB_OPT_NORMAL, which is then set in the caller's record too.
#define RUNJOB_OPT_NORMAL 0x1
#define RUNJOB_OPT_NOSTOP 0x2

// Asks the master to start the job now on the hosts the record names, with
// the full authentication block. 0, or -1 with vqberrno: 35 (no record, no
// hosts, a negative job id, other option bits without either mode, a
// negative slot count; nothing is sent), 55, 61, those of authentication and
// routing, or the master's status.
int vqb_runjob(runJobReq *req);

// Fills `reply` (emptied first) with the master's external-scheduler
// information of the queues in `req`; the request carries no authentication
// block. 0; -1 for a null argument; -2 no buffer (vqberrno 55); -3 encoding
// failed (61); -4 the exchange failed; -5 the master refused (its status in
// vqberrno) or the reply did not decode (61). Release the reply with
// free_jobExtschInfoReply.
int getjobinfo4queues(jobExtschInfoReq *req, jobExtschInfoReply *reply);
