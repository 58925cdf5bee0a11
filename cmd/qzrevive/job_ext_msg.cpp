#include "cmd/qzrevive/job_ext_msg.h"

#include "batch/core/batch_errno.h"

int vqb_readjobmsg(jobExternalMsgReq *req, jobExternalMsgReply *reply) {
    (void)req;
    (void)reply;
    vqberrno = 53;  // "Failed in an VQD library call"
    return -1;
}
