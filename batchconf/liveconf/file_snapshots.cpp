#include "batchconf/liveconf/file_snapshots.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/work_dir.h"

struct hashTable LiC_ConfCheckSum = {};
char *LiC_Psis_confWorkingDir = nullptr;
const char *(*LiC_Psis_whichFileReading)(const char *) = nullptr;

namespace {

void toAdmin() {
    if (LiC_Psis_chToManagerUser) LiC_Psis_chToManagerUser();
}
void toBatch() {
    if (LiC_Psis_chToBatchUser) LiC_Psis_chToBatchUser();
}

std::string readPath(const char *fileName) {
    const char *p = LiC_Psis_whichFileReading ? LiC_Psis_whichFileReading(fileName) : nullptr;
    return p ? p : fileName;
}

std::string workPath(const char *fileName, const char *suffix = "") {
    return std::string(LiC_Psis_confWorkingDir ? LiC_Psis_confWorkingDir : "") + "/" + fileName + suffix;
}

void groupToZero(const std::string &path) {
    if (chown(path.c_str(), static_cast<uid_t>(-1), 0) != 0)
        vq_syslog(LOG_DEBUG, "%s: chown(%s) failed, %m.", "LiC_dumpWorkingFile", path.c_str());
}

int writeLines(FILE *out, void *arg) { return LiC_writeLineList(static_cast<namedList *>(arg), out); }

}  // namespace

struct confCheckSumEntry *LiC_CreateAConfControlSum(const char *path, const char *fileName, int workingCopy) {
    if (!path || !fileName) return nullptr;
    if (!LiC_ConfCheckSum.slotPtr) h_initTab_(&LiC_ConfCheckSum, 23);
    if (h_getEnt_(&LiC_ConfCheckSum, path)) return nullptr;
    auto *cs = static_cast<confCheckSumEntry *>(calloc(1, sizeof(confCheckSumEntry)));
    if (!cs || !(cs->fileName = strdup(fileName))) {
        free(cs);
        vq_syslog(LOG_ERR, "%s: can not create a check sum for <%s>", "LiC_CreateAConfControlSum", path);
        return nullptr;
    }
    int isNew = 0;
    hashEnt *ent = h_addEnt_(&LiC_ConfCheckSum, path, &isNew);
    if (!ent) {
        vq_syslog(LOG_ERR, "%s: %s(%s) failed.", "LiC_CreateAConfControlSum()", "h_addEnt_", path);
        LiC_freeACheckSum(cs);
        return nullptr;
    }
    if (stat(path, &cs->fileStatus) != 0) {
        vq_syslog(LOG_ERR, "%s: %s(%s) failed.", "LiC_CreateAConfControlSum()", "stat", path);
        memset(&cs->fileStatus, 0, sizeof(cs->fileStatus));
    }
    cs->backedUp = workingCopy;
    cs->inWorkingDir = workingCopy || (LiC_Psis_confWorkingDir && *LiC_Psis_confWorkingDir &&
                                       strstr(path, LiC_Psis_confWorkingDir));
    ent->hData = cs;
    return cs;
}

void LiC_CreateObjectConfControlSum(void) {
    if (!LiC_Psis_confMappingFile || LiC_Psis_persistCheckMode) return;
    toAdmin();
    namedList *ops = LiC_Psis_confMappingFile->listOfOperationTable;
    for (listEntry *p = ops->forw; p != ops; p = p->forw) {
        auto *op = static_cast<operationEntry *>(p);
        if (!op->fileName) continue;
        std::string path = readPath(op->fileName);
        if (confMappingCaller == LIC_CALLER_HBD && strncmp(op->fileName, "vqd.cluster.", 12) == 0) continue;
        if (!LiC_isFileExist(path.c_str())) continue;
        LiC_CreateAConfControlSum(path.c_str(), op->fileName, 0);
    }
    toBatch();
}

int LiC_CheckObjectConfControlSum(void) {
    toAdmin();
    int failed = 0;
    hashIter iter;
    for (hashEnt *e = LiC_ConfCheckSum.slotPtr ? h_firstEnt_(&LiC_ConfCheckSum, &iter) : nullptr;
         e && !failed; e = h_nextEnt_(&iter)) {
        auto *cs = static_cast<confCheckSumEntry *>(e->hData);
        const char *path = e->keyname;
        if (!LiC_isFileExist(path)) {
            if (cs->fileStatus.st_size != 0) {
                LiC_setPersistFail(8, path);
                failed = 1;
            }
            continue;
        }
        if (cs->inWorkingDir) {
            // A working copy is replaced by renaming a new file over it: its
            // directory must take new files.
            std::string dir(path);
            size_t slash = dir.rfind('/');
            dir = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : dir.substr(0, slash);
            if (!LiC_isDirWritable(dir.c_str())) {
                LiC_setPersistFail(4, path);
                failed = 1;
                continue;
            }
        } else if (!cs->backedUp) {
            std::string work = workPath(cs->fileName);
            if (LiC_isFileExist(work.c_str())) {
                LiC_setPersistFail(8, work.c_str());
                failed = 1;
                continue;
            }
        }
        struct stat st;
        if (stat(path, &st) != 0) {
            if (cs->fileStatus.st_size == 0) continue;
            vq_syslog(LOG_ERR, "%s: %s(%s) failed.", "LiC_CheckObjectConfControlSum()", "stat", path);
            LiC_setPersistFail(4, path);
            failed = 1;
            continue;
        }
        if (st.st_size != cs->fileStatus.st_size || st.st_mtime != cs->fileStatus.st_mtime) {
            LiC_setPersistFail(8, path);
            failed = 1;
        }
    }
    toBatch();
    if (failed) {
        vq_syslog(LOG_DEBUG, "%s: %s", "LiC_CheckObjectConfControlSum()", LiC_getPersistFailString());
        return -1;
    }
    LiC_setPersistFail(0, nullptr);
    return 0;
}

int LiC_backUpConfFile(const char *fileName) {
    if (!fileName) return 0;
    std::string src = readPath(fileName);
    std::string bak = workPath(fileName, ".bak");
    toAdmin();
    int rc = LiC_copyFile(src.c_str(), bak.c_str());
    toBatch();
    if (rc != 0) {
        LiC_setPersistFail(5, bak.c_str());
        return -1;
    }
    groupToZero(bak);
    return 0;
}

namespace {

// Writes the model to path; a new file takes the mode of modeSource.
int dumpTo(const char *path, namedList *lineList, const char *modeSource) {
    if (!path || !lineList) return -1;
    int rc = LiC_replaceFile(path, writeLines, lineList, modeSource);
    if (rc != 0) LiC_Psis_writeFailed = 1;
    return rc;
}

}  // namespace

int LiC_dumpFile(const char *path, struct namedList *lineList) { return dumpTo(path, lineList, nullptr); }

int LiC_dumpWorkingFile(struct operationEntry *op) {
    if (!op || !op->fileName || !LiC_Psis_confWorkingDir) return -1;
    namedList *lines = LiC_getFileLineList(op->fileId);
    if (!lines) return -1;
    std::string src = readPath(op->fileName);
    if (LiC_ConfCheckSum.slotPtr) {
        if (hashEnt *e = h_getEnt_(&LiC_ConfCheckSum, src.c_str())) {
            auto *cs = static_cast<confCheckSumEntry *>(e->hData);
            if (!cs->backedUp) {
                if (LiC_backUpConfFile(op->fileName) != 0) return -1;
                cs->backedUp = 1;
            }
        }
    }
    std::string work = workPath(op->fileName);
    toAdmin();
    if (dumpTo(work.c_str(), lines, src.c_str()) != 0) {
        LiC_setPersistFail(5, work.c_str());
        toBatch();
        return -1;
    }
    groupToZero(work);
    hashEnt *e = LiC_ConfCheckSum.slotPtr ? h_getEnt_(&LiC_ConfCheckSum, work.c_str()) : nullptr;
    if (e) {
        auto *cs = static_cast<confCheckSumEntry *>(e->hData);
        if (stat(work.c_str(), &cs->fileStatus) != 0) {
            LiC_setPersistFail(5, work.c_str());
            toBatch();
            return -1;
        }
    } else {
        LiC_CreateAConfControlSum(work.c_str(), op->fileName, 1);
    }
    toBatch();
    return 0;
}

void LiC_freeACheckSum(void *entry) {
    auto *cs = static_cast<confCheckSumEntry *>(entry);
    if (!cs) return;
    free(cs->fileName);
    free(cs);
}

void LiC_freeConfCheckSum(void) {
    if (LiC_ConfCheckSum.slotPtr) h_freeTab_(&LiC_ConfCheckSum, LiC_freeACheckSum);
    LiC_ConfCheckSum = hashTable{};
}
