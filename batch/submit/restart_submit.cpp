#include "batch/submit/restart_submit.h"

#include <syslog.h>

#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"

// Reading the checkpoint log is not part of this client yet: a restart is
// refused without anything being sent.
int64_t subRestart(submit *req, submitReq *sreq, submitReply *reply, vqdAuth *auth) {
    (void)req;
    (void)sreq;
    (void)reply;
    (void)auth;
    vq_syslog(LOG_DEBUG, "%s: restart from a checkpoint log is not available", "subRestart()");
    vqberrno = VQBE_BAD_ARG;
    return -1;
}
