#include "batch/submit/filter_changes.h"

#include "base/runtime/str_util.h"
#include "batch/submit/xfer_changes.h"

int modifyFileSet_ = 0;
int modifyEnvFileSet_ = 0;

// The filter's modification files are not read by this client yet: a filter
// run changes nothing in the record.
void makeCleanToRunEsift(void) {}

int modifyJobInformation(submit *req) {
    compactXFReq(req);
    return 0;
}

void clearModifyFileVars(void) {
    if (modifyFileSet_) putEnv("VQB_SUB_MODIFY_FILE", "");
    if (modifyEnvFileSet_) putEnv("VQB_SUB_MODIFY_ENVFILE", "");
}
