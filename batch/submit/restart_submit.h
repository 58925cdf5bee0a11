// Restart of a checkpointed job from its checkpoint log.
#pragma once

#include <cstdint>

#include "base/wire/auth_block.h"
#include "batch/jobmsg/msg_submit.h"
#include "batch/jobmsg/msg_submit_reply.h"

struct submit;

// Sends the restart of the job checkpointed in the record's chkpntDir. The
// job id, or -1 with vqberrno set.
int64_t subRestart(submit *req, submitReq *sreq, submitReply *reply, vqdAuth *auth);
