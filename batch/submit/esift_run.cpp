#include "batch/submit/esift_run.h"

#include <sys/stat.h>
#include <syslog.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "base/wire/hook_prog.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"

int runBatchEsift(lenData *eData, const submit *req) {
    (void)req;
    const char *dir = vqbParams[BP_VQD_SERVERDIR].paramValue;
    if (dir == nullptr) return 0;
    const std::string path = std::string(dir) + "/mesift";
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    putEnv("VQB_SUB_ABORT_VALUE", "97");
    const int cc = runMEsift_(eData, nullptr);
    if (cc == 0) return 0;
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s: runEsift_() failed %d: %M", "runBatchEsift", cc);
    if (cc == -1) return 0;
    vqberrno = 120;  // "Request aborted by esift"
    for (const char *var : {"VQB_SUB_MODIFY_FILE", "VQB_SUB_MODIFY_ENVFILE"}) {
        const char *file = getenv(var);
        if (file != nullptr && file[0] != '\0') unlink(file);
    }
    return -1;
}
