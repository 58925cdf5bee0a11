#include "batchconf/liveconf/mapping_request.h"

#include <new>
#include <string>
#include <vector>

#include "base/runtime/log.h"
#include "base/wire/auth_block.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/edit_text_guard.h"
#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/file_snapshots.h"
#include "batchconf/liveconf/history_log.h"
#include "batchconf/liveconf/item_create.h"
#include "batchconf/liveconf/key_update.h"
#include "batchconf/liveconf/member_edit.h"
#include "batchconf/liveconf/model_undo.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/result_set.h"

namespace {

// The identity and every value the request would write pass the engine's
// own check.
bool editTextSafe(const confKeyEnt *keyList, const liveConfRequest *req) {
    if (LiC_checkEditText(req->identity, req->key_value) != 0) return false;
    for (const confKeyEnt *k = keyList; k && k->key; k++)
        if (k->val && LiC_checkEditText(req->identity, k->val) != 0) return false;
    return true;
}

// The files the open command (the requests up to the one with a final code)
// has edited, each with its model as it was before the command's first edit
// of it, so that a command that ends failed leaves every file as it was.
struct CommandFile {
    int fileId;
    operationEntry *op;  // an object kind of the file, to write it again
    modelCopy *before;
    bool written;  // a request of the command wrote the working copy
};
std::vector<CommandFile> commandFiles;

CommandFile *commandFile(int fileId) {
    for (CommandFile &f : commandFiles)
        if (f.fileId == fileId) return &f;
    return nullptr;
}

// Puts back every file the command edited; a working copy the command wrote
// is written again. false when that fails (the persistence failure is set).
bool rollBackCommand(const char *fn) {
    bool ok = true;
    for (CommandFile &f : commandFiles) {
        modelCopy *before = f.before;
        f.before = nullptr;
        if (LiC_restoreFileModel(before) != 0) {
            // The model can no longer be trusted to match the files.
            LiC_logStepFailed(fn, "LiC_restoreFileModel");
            LiC_setPersistFail(1, nullptr);
            LiC_disablePersist();
            ok = false;
        } else if (f.written && LiC_dumpWorkingFile(f.op) != 0) {
            ok = false;
        }
    }
    commandFiles.clear();
    return ok;
}

}  // namespace

void LiC_endCommandUndo(void) {
    for (CommandFile &f : commandFiles) LiC_freeModelCopy(f.before);
    commandFiles.clear();
}

int LiC_liveUpdate(confKeyEnt *keyList, const liveConfRequest *req, char format) {
    if (!req) return -1;
    switch (req->actions) {
        case LIVECONF_ACT_ADDMEMBER:
            return LiC_addMember(keyList, req);
        case LIVECONF_ACT_RMMEMBER:
            return LiC_rmMember(keyList, req);
        case LIVECONF_ACT_UPDATE:
            return LiC_update(keyList, req);
        case LIVECONF_ACT_CREATE:
            return LiC_create(keyList, req, format);
        case LIVECONF_ACT_DELETE:
            return LiC_delete(keyList, req);
        default:
            return -1;
    }
}

int LiC_confMappingReq(confKeyEnt *keyList, int, const liveConfRequest *req, char format, int *finalCode) {
    static const char fn[] = "LiC_confMappingReq";
    if (!LiC_Psis_enablePersist) return 0;
    if (!req || !finalCode) return -1;
    int code = *finalCode;
    bool failed = false;
    if (code != 3 && code != 4 && code != 5) {
        // The file the request edits is copied before the command first
        // edits it: a command that fails at any step leaves it as it was.
        operationEntry *target = LiC_getObjectConf(req->object_type);
        if (!editTextSafe(keyList, req)) {
            // Refused as bad input: the engine itself stays usable.
            vq_syslog(LOG_WARNING,
                      "%s: identity or value with a line break, control character or comment refused", fn);
            failed = true;
        } else if (target && !commandFile(target->fileId)) {
            modelCopy *before = LiC_copyFileModel(target->fileId);
            try {
                if (before) commandFiles.push_back({target->fileId, target, before, false});
            } catch (const std::bad_alloc &) {
                LiC_freeModelCopy(before);
                before = nullptr;
            }
            if (!before) {
                LiC_logStepFailed(fn, "LiC_copyFileModel");
                LiC_setPersistFail(1, nullptr);
                failed = true;
            }
        }
        if (!failed && LiC_liveUpdate(keyList, req, format) != 0) {
            LiC_setPersistFail(1, nullptr);
            vq_syslog(
                LOG_WARNING,
                "%s: Failed to handle request. actions<%d>, object_type<%d>, identity<%s>, key_value<%s>", fn,
                req->actions, req->object_type, req->identity ? req->identity : "",
                req->key_value ? req->key_value : "");
            failed = true;
        }
        operationEntry *op = failed ? nullptr : LiC_getObjectConf(req->object_type);
        if (!failed && !op) {
            LiC_logStepFailed(fn, "LiC_getObjectConf");
            LiC_setPersistFail(1, nullptr);
            failed = true;
        }
        if (!failed && LiC_dumpWorkingFile(op) != 0) {
            std::string path = LiC_Psis_confWorkingDir
                                   ? std::string(LiC_Psis_confWorkingDir) + "/" + op->fileName
                                   : std::string(op->fileName);
            vq_syslog(LOG_ERR, "%s: dump file failed. file name:<%s>", fn, path.c_str());
            failed = true;
        }
        if (!failed)
            if (CommandFile *f = commandFile(op->fileId)) f->written = true;
        if (failed) code = 2;
    }
    // A command that ends failed leaves the files as they were before it; one
    // that ends otherwise keeps what it did.
    if (code == 2 || code == 5) {
        if (!rollBackCommand(fn)) failed = true;
    } else if (code == 1 || code == 4) {
        LiC_endCommandUndo();
    }
    *finalCode = code;
    resultSetEnt *ent = LiC_getEntFromResultSet();
    if (code != 4 && code != 5 && code != -1)
        LiC_collectResults(ent, req, keyList, LiC_Psis_effectiveTime,
                           LiC_callerAuth ? LiC_callerAuth->userName : nullptr);
    int rc = failed ? -1 : 0;
    if (code == 1 || code == 2 || code == 4 || code == 5) {
        LiC_setQzliveDoneFlags(ent, code);
        if (LiC_logHistroy() != 0) rc = -1;
    }
    return rc;
}
