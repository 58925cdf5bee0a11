// The external messages of a job, read from the master batch daemon.
#pragma once

#include "batch/jobmsg/msg_jobextmsg.h"

// Reads the job's message slot named by the request into the reply. 0, the
// open connection's socket when attached data follows, or -1 with vqberrno
// set.
//
// Reading job messages is not part of this client yet: the call fails with
// vqberrno 53 without contacting the master.
int vqb_readjobmsg(jobExternalMsgReq *req, jobExternalMsgReply *reply);
