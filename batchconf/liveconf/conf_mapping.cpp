#include "batchconf/liveconf/conf_mapping.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/log.h"
#include "batchconf/liveconf/attr_compare.h"
#include "batchconf/liveconf/file_snapshots.h"
#include "batchconf/liveconf/history_log.h"
#include "batchconf/liveconf/mapping_request.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/work_dir.h"

int LiC_Psis_enableThread = 1;

int LiC_confMappingInit(const char *workingDir, int enableThread, const char *caller) {
    static const char fn[] = "LiC_confMappingInit";
    if (caller && strcmp(caller, "kio") == 0)
        confMappingCaller = LIC_CALLER_KIO;
    else if (caller && strcmp(caller, "hbd") == 0)
        confMappingCaller = LIC_CALLER_HBD;
    if (!LiC_ConfCheckSum.slotPtr) h_initTab_(&LiC_ConfCheckSum, 23);
    LiC_Psis_enableThread = enableThread;
    if (LiC_createConfMappingRoot() != 0) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        LiC_setPersistFail(1, nullptr);
        return -1;
    }
    if (LiC_createAttrCmpFuncList() != 0) return -1;
    if (!workingDir || !*workingDir) {
        free(LiC_Psis_confWorkingDir);
        LiC_Psis_confWorkingDir = nullptr;
        LiC_setPersistFail(2, nullptr);
        vq_syslog(LOG_DEBUG, "%s: %s", fn, LiC_getPersistFailString());
        return -1;
    }
    int rc = confMappingCaller == LIC_CALLER_KIO ? -1 : (LiC_checkWorkingDir(workingDir) < 0 ? -1 : 0);
    // Temporary files of writes that were killed part-way are of no use to
    // anyone: they go when the engine starts on its directory.
    if (rc == 0 && !LiC_Psis_persistCheckMode) {
        if (LiC_Psis_chToManagerUser) LiC_Psis_chToManagerUser();
        LiC_removeStaleTempFiles(workingDir);
        if (LiC_Psis_chToBatchUser) LiC_Psis_chToBatchUser();
    }
    char *copy = strdup(workingDir);
    if (!copy) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        LiC_setPersistFail(1, nullptr);
        return -1;
    }
    free(LiC_Psis_confWorkingDir);
    LiC_Psis_confWorkingDir = copy;
    LiC_Psis_newStart = 1;
    return rc;
}

int LiC_registerGetNameFunc(void (*hook)(const char *, int, char *)) {
    if (!hook) return -1;
    LiC_Psis_getName4LimitV = hook;
    return 0;
}

int LiC_registerChUserFunc(void (*toManager)(void), void (*toBatch)(void)) {
    if (!toManager || !toBatch) return -1;
    LiC_Psis_chToManagerUser = toManager;
    LiC_Psis_chToBatchUser = toBatch;
    return 0;
}

int LiC_registerwhichFileReadingFunc(const char *(*hook)(const char *)) {
    if (!hook) return -1;
    LiC_Psis_whichFileReading = hook;
    return 0;
}

struct operationEntry *LiC_getObjectConf(int objectType) {
    if (!LiC_Psis_confMappingFile) return nullptr;
    namedList *ops = LiC_Psis_confMappingFile->listOfOperationTable;
    for (listEntry *p = ops->forw; p != ops; p = p->forw)
        if (static_cast<operationEntry *>(p)->objectType == objectType)
            return static_cast<operationEntry *>(p);
    return nullptr;
}

const char *LiC_getObjectTypeString(int objectType) {
    operationEntry *op = LiC_getObjectConf(objectType);
    return op ? op->sectionName : nullptr;
}

int LiC_confMappingFree(void) {
    if (!LiC_Psis_enablePersist || !LiC_Psis_confMappingFile) return LiC_Psis_enablePersist;
    LiC_endCommandUndo();
    LiC_freeConfMappingRoot();
    LiC_freeAttrCmpFuncList();
    free(LiC_Psis_confWorkingDir);
    LiC_Psis_confWorkingDir = nullptr;
    LiC_freeConfCheckSum();
    LiC_setPersistFail(0, nullptr);
    if (LiC_Psis_whichFileReading) LiC_Psis_whichFileReading(nullptr);
    LiC_setHistFailed(HIST_FAIL_NONE);
    return 0;
}
