#include "batch/submit/req_digest.h"

#include <syslog.h>

#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"

// The digest needs the seed shared with the checking side, which this
// client is not configured with yet: a request that must carry a digest is
// refused rather than sent without one.
int addSubmitReqDigest(submitReq *sreq, const vqdAuth *auth, char **saved) {
    (void)auth;
    *saved = sreq->extsched;
    vq_syslog(LOG_ERR, "%s: the request integrity digest is not available; request not sent",
              "addSubmitReqDigest");
    vqberrno = VQBE_LIB_INTERNAL;
    return -1;
}
