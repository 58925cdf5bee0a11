/*
 * Collects what a live reconfiguration request changed and passes it to the registered history
 * writer. LiC_collectResults is called per touched object and adds a result to the request's entry
 * in the result set; LiC_logHistroy then gives the first entry to the writer and removes it. The
 * writer, version, time, caller and failure state are globals shared by these functions, so they
 * must be set before the record is handed over.
 */
#include "batchconf/liveconf/history_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/wire/auth_block.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/item_lookup.h"
#include "batchconf/liveconf/key_update.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/work_dir.h"

// LiC_resetHistoryState restores these same start values, so a variable added here needs a line
// there as well.
LiC_logHistFunc LiC_Psis_logHistRec = nullptr;
char LiC_Psis_logVersion[LIC_HIST_VERSION_SIZE] = "";
time_t LiC_Psis_effectiveTime = 0;
struct vqdAuth *LiC_callerAuth = nullptr;
int LiC_Psis_logHistFailed = HIST_FAIL_NONE;

int LiC_registerLogHistFunc(LiC_logHistFunc writer) {
    if (!writer) return -1;
    LiC_Psis_logHistRec = writer;
    return 0;
}

int LiC_setCaller(struct vqdAuth *auth) {
    if (!auth) return -1;
    LiC_callerAuth = auth;
    return 0;
}

struct vqdAuth *LiC_getPsisCaller(void) {
    return LiC_callerAuth;
}

int LiC_setEffectiveTime(time_t when) {
    LiC_Psis_effectiveTime = when;
    return 0;
}

time_t LiC_getPsisEffectiveTime(void) { return LiC_Psis_effectiveTime; }

int LiC_setHistVersion(const char *version) {
    snprintf(LiC_Psis_logVersion, sizeof(LiC_Psis_logVersion), "%s", version ? version : "");
    return 0;
}

void LiC_setHistFailed(int state) {
    if (LiC_liveClassOn())
        vq_syslog(LOG_DEBUG, "Set history fail flag %d->%d", LiC_Psis_logHistFailed, state);
    LiC_Psis_logHistFailed = state;
}

int LiC_checkHistFailed(void) { return LiC_Psis_logHistFailed; }

// The test runs under the manager user when the hooks are set, and the batch user is restored
// before the state is stored. A file that does not exist counts as no failure. The result replaces
// the former state, HIST_FAIL_WRITE included.
void LiC_checkHistFilePermission(const char *path) {
    if (!path || !*path) return;
    if (LiC_Psis_chToManagerUser) LiC_Psis_chToManagerUser();
    int state = LiC_isFileExist(path) && !LiC_isFileWritable(path) ? HIST_FAIL_ACCESS : HIST_FAIL_NONE;
    if (LiC_Psis_chToBatchUser) LiC_Psis_chToBatchUser();
    LiC_setHistFailed(state);
}

void LiC_getHistFailedString(char *buf, int size, const char *path) {
    if (!buf || !path || size <= 0) return;
    switch (LiC_Psis_logHistFailed) {
        case HIST_FAIL_WRITE:
            snprintf(buf, size, "%s", "Live reconfiguration disabled because of history recording failure.");
            break;
        case HIST_FAIL_ACCESS:
            snprintf(buf, size, "Live reconfiguration cannot access history file <%s>", path);
            break;
        default:
            buf[0] = '\0';
    }
}

int LiC_isBadCharInValue4Hist(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int LiC_setKeyValues(char **text, const char *key, const char *value) {
    static const char fn[] = "LiC_setKeyValues";
    if (!text || !key || !value) return -1;
    std::string pair = std::string(key) + "=" + value;
    size_t old = *text ? strlen(*text) : 0;
    // The three extra bytes hold "; " and the terminator: adding "B=2" to "A=1" needs 3 + 3 + 3 =
    // 9 bytes for "A=1; B=2". *text is assigned only after success, so on failure the caller still
    // owns the old text.
    auto *grown = static_cast<char *>(realloc(*text, old + pair.size() + 3));
    if (!grown) {
        LiC_logStepFailed(fn, "realloc");
        return -1;
    }
    if (old == 0)
        memcpy(grown, pair.c_str(), pair.size() + 1);
    else
        snprintf(grown + old, pair.size() + 3, "; %s", pair.c_str());
    *text = grown;
    return 0;
}

int LiC_collectResults(struct resultSetEnt *ent, const liveConfRequest *req, const confKeyEnt *keyList,
                       time_t effectiveTime, const char *user) {
    static const char fn[] = "LiC_logHistory";
    if (!ent) ent = LiC_getEntFromResultSet();
    if (!ent || !req) return -1;
    auto *grown =
        static_cast<liveConfResult *>(realloc(ent->results, (ent->numResult + 1) * sizeof(liveConfResult)));
    if (!grown) {
        LiC_logStepFailed(fn, "realloc");
        return -1;
    }
    // Stored only after realloc succeeded, so a failure keeps the earlier results. The new result
    // is counted before it is filled; a later return of -1 leaves it in the entry with its unset
    // fields zero.
    ent->results = grown;
    liveConfResult *res = &ent->results[ent->numResult++];
    memset(res, 0, sizeof(*res));
    res->object = req->object_type;
    res->actions = req->actions == LIVECONF_ACT_ADDMEMBER || req->actions == LIVECONF_ACT_RMMEMBER
                       ? LIVECONF_ACT_UPDATE
                       : req->actions;
    res->identity = strdup(req->identity ? req->identity : "");

    char *pairs = nullptr;
    bool create = req->actions == LIVECONF_ACT_CREATE;
    for (const confKeyEnt *k = keyList; k && k->key; k++) {
        if (!k->val) continue;
        if (!create && LiC_isNameKey(k->key) == 0) continue;
        char *now = nullptr;
        const char *value;
        // A host being created is recorded with the values of the request, an empty one as "-". In
        // the other cases the value is read back from the object's item, and "-" stands for a
        // query that gave NULL.
        if (create && req->object_type == LIVECONF_OBJ_HOST2) {
            value = *k->val ? k->val : "-";
        } else {
            now = LiC_queryItemAttrValue4Hist(res->object, res->identity, k->key);
            value = now ? now : "-";
        }
        int rc = LiC_setKeyValues(&pairs, k->key, value);
        free(now);
        if (rc != 0) {
            free(pairs);
            return -1;
        }
    }
    res->keyValues = pairs ? pairs : strdup("");

    operationEntry *op = LiC_getObjectConf(res->object);
    if (!op) {
        LiC_setResultEntFail(ent);
        LiC_logStepFailed(fn, "LiC_getObjectConf");
        LiC_setPersistFail(1, nullptr);
        return -1;
    }
    res->impactedFile = strdup(op->fileName ? op->fileName : "");
    // Several results share one entry: it keeps the latest effective time of them all, and the
    // first user name that is not empty.
    if (effectiveTime > ent->time) ent->time = effectiveTime;
    if (user && *user && (!ent->user || !*ent->user)) {
        free(ent->user);
        ent->user = strdup(user);
    }
    return 0;
}

// A backslash followed by white space is dropped together with the whole run of white space after
// it; other characters are copied. For "a \", a line end and "  b", the result is "a b", as the
// blank before the backslash stays. The result is never longer than the value, and calloc supplies
// its terminator.
char *LiC_queryItemAttrValue4Hist(int objectType, const char *name, const char *key) {
    char *value = LiC_queryItemAttrValue(objectType, name, key);
    if (!value) return nullptr;
    auto *out = static_cast<char *>(calloc(strlen(value) + 1, 1));
    if (!out) {
        LiC_logStepFailed("LiC_queryItemAttrValue4Hist", "calloc");
        free(value);
        return nullptr;
    }
    bool skipping = false;
    char *o = out;
    for (const char *p = value; *p; p++) {
        if (skipping && LiC_isBadCharInValue4Hist(static_cast<unsigned char>(*p))) continue;
        skipping = false;
        if (*p == '\\' && LiC_isBadCharInValue4Hist(static_cast<unsigned char>(p[1]))) {
            skipping = true;
            continue;
        }
        *o++ = *p;
    }
    free(value);
    return out;
}

int LiC_logHistroy(void) {
    resultSetEnt *ent = LiC_getEntFromResultSet();
    if (ent) {
        // The writer gets pointers into the entry, so the entry may be removed only after the call
        // returns. It is removed even when the write failed or no writer is registered.
        if (LiC_Psis_logHistRec &&
            LiC_Psis_logHistRec(&ent->request, ent->user, ent->time, LiC_Psis_logVersion, ent->results,
                                ent->numResult, LiC_getQzliveDoneFlags(ent)) < 0)
            LiC_setHistFailed(HIST_FAIL_WRITE);
        LiC_rmReqFromResultSet(ent);
    }
    // A failure state left from before also gives -1, even when there was no entry to write.
    return LiC_Psis_logHistFailed != HIST_FAIL_NONE ? -1 : 0;
}

void LiC_resetHistoryState(void) {
    LiC_Psis_logHistRec = nullptr;
    LiC_Psis_logVersion[0] = '\0';
    LiC_Psis_effectiveTime = 0;
    // The caller is not owned, so its pointer is only dropped, while the result set is destroyed
    // with its entries.
    LiC_callerAuth = nullptr;
    LiC_Psis_logHistFailed = HIST_FAIL_NONE;
    if (LiC_Psis_ResultSet) listDestroy(LiC_Psis_ResultSet, LiC_freeResultSetEnt);
    LiC_Psis_ResultSet = nullptr;
}
