// Configuration from the information daemon: see conf_from_kio.h.
#include "base/conf/conf_from_kio.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/conf/env_startup.h"
#include "base/hosts/kio_call.h"
#include "base/hosts/kio_msg_config.h"
#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"

// Counts only the repeats after the first request: at 90, with a 10 second pause before each, the
// pauses alone can hold readkioconfenv up for 900 seconds.
int getkioconfTries = 90;
// applyKioConfText_ only ever clears it, so a later text with "Y" or without the key leaves it at
// 0 until resetConfFromKio_ runs.
int masterRukEnabled = 1;

namespace {

// Request code of the configuration-file transfer.
constexpr int kGetConfRequest = 19;
// Pause between two requests.
constexpr int kRetryPauseMs = 10000;

struct ConfFromKioState {
    int callKio = 1;  // the fetch switch of setCallkio
};

ConfFromKioState st;

bool_t confFileCodec(XDR *xdrs, void *body, VQDHeader *hdr) {
    return xdr_vqdConfFile(xdrs, static_cast<vqdConfFile *>(body), hdr);
}

// Makes a pair agree the way the start-up does: the RUK_ value wins while the
// grid layer is enabled, else the VQD_ value.
void agreePair(int vqdPos, int rukPos) {
    // The argument order picks the winner. Afterwards a caller may read either slot of the pair,
    // as getConfFromKio does with the VQD_ one and setupKioLog_ with the RUK_ one.
    if (rukEnabled)
        replaceVqdByRuk(&genParams_[vqdPos].paramValue, &genParams_[rukPos].paramValue);
    else
        replaceVqdByRuk(&genParams_[rukPos].paramValue, &genParams_[vqdPos].paramValue);
}

bool hasText(const char *s) { return s != nullptr && s[0] != '\0'; }

// Leaves pointer and count cleared, so a second call on the same record frees nothing twice;
// content is not touched here.
void freeLines(vqdConfFile *rec) {
    if (rec->extraTexts != nullptr) {
        for (int i = 0; i < rec->extraCount; i++) free(rec->extraTexts[i]);
        free(rec->extraTexts);
    }
    rec->extraTexts = nullptr;
    rec->extraCount = 0;
}

}  // namespace

int setCallkio(int flag) {
    st.callKio = flag;
    return flag;
}

int getConfFromKio(void) {
    agreePair(GP_VQD_GET_CONF, GP_RUK_GET_CONF);
    const char *v = genParams_[GP_VQD_GET_CONF].paramValue;
    return v != nullptr && strcasecmp(v, "KIO") == 0 && st.callKio != 0;
}

void setupKioLog_(void) {
    const int dirPos = isRukMode() ? GP_RUK_LOGDIR : GP_VQD_LOGDIR;
    const int maskPos = isRukMode() ? GP_RUK_LOG_MASK : GP_VQD_LOG_MASK;
    const char *envDir = osInvokerEnv_(isRukMode() ? "RUK_LOGDIR" : "VQD_LOGDIR");

    agreePair(GP_VQD_DEBUG_KIO, GP_RUK_DEBUG_KIO);
    agreePair(GP_VQD_TIME_KIO, GP_RUK_TIME_KIO);
    agreePair(GP_VQD_KIO_DEBUG, GP_RUK_KIO_DEBUG);
    getLogClass_(genParams_[GP_RUK_DEBUG_KIO].paramValue, genParams_[GP_RUK_TIME_KIO].paramValue);

    if (envDir == nullptr) {
        _vq_openlog("kio", genParams_[dirPos].paramValue, 1, genParams_[maskPos].paramValue);
        return;
    }
    const char *level = genParams_[GP_RUK_KIO_DEBUG].paramValue;
    const int debugLevel = level ? atoi(level) : 0;
    // The environment's directory replaces the table entry, so later readers of genParams_ see it
    // too. If the copy fails, the old entry stays and the log is opened with that.
    char *copy = putstr_(envDir);
    if (copy != nullptr) {
        free(genParams_[dirPos].paramValue);
        genParams_[dirPos].paramValue = copy;
    }
    // Only the level 2 makes the third argument 1: "2" gives 1, while "1", "3" or no value give 0.
    _vq_openlog("kio", genParams_[dirPos].paramValue, debugLevel == 2,
                genParams_[maskPos].paramValue);
}

namespace {

// Fills the request of one attempt: the bare file name and nothing else.
// What an earlier failed attempt may have left in the record is released.
void fillRequest(vqdConfFile *rec) {
    // Both releases have to come before the memset, which would lose the pointers. The record must
    // be zeroed before its first use, or these frees would run on garbage.
    freeLines(rec);
    free(rec->content);
    memset(rec, 0, sizeof(*rec));
    strcpy(rec->fileName, rukEnabled ? "ruk.conf" : "vqd.conf");
}

// One record is both request and reply, so an attempt may overwrite the file name and the next one
// has to fill it in afresh. The caller takes 0 as success.
int askMaster(vqdConfFile *rec) {
    fillRequest(rec);
    return callKio_(kGetConfRequest, rec, confFileCodec, rec, confFileCodec, nullptr, 0, nullptr);
}

}  // namespace

int applyKioConfText_(char *text, confParamEnt *first, confParamEnt *second) {
    if (text == nullptr) {
        vqerrno = 83;
        return -1;
    }
    int lineNum = 0;
    int firstErr = 0;
    errLineNum_ = 0;
    char *cursor = text;
    char *line;
    // Every line reader call clears vqerrno; a null line with 23 is memory
    // running out, any other null line the end of the text.
    while ((line = getBufNextLineC_(&cursor, &lineNum, 1)) != nullptr) {
        char *key;
        char *value;
        if (parseLine(line, &key, &value) < 0) {
            // Saved at once because the next reader call clears vqerrno. Reading goes on, so good
            // lines after a bad one still reach the tables although the result is -1.
            if (firstErr == 0) {
                firstErr = vqerrno;
                errLineNum_ = lineNum;
            }
            continue;
        }
        // Tested ahead of the table lookup, so it works even when neither table has the key.
        if (strcmp(key, "VQD_ENABLE_RUK") == 0 && strcasecmp(value, "N") == 0)
            masterRukEnabled = 0;
        if (!matchEnv(key, first) && !matchEnv(key, second)) continue;
        if (!setConfEnvOv(key, value, first, 0) || !setConfEnvOv(key, value, second, 0)) {
            vqerrno = 23;
            return -1;
        }
    }
    // Comes before the syntax error check, so running out of memory outranks an earlier bad line.
    if (vqerrno == 23) return -1;
    if (firstErr != 0) {
        vqerrno = firstErr;
        return -1;
    }
    return 0;
}

int readkioconfenv(confParamEnt *first, confParamEnt *second, const char *place) {
    (void)place;
    const int noAnswerErr = isRukMode() ? 116 : 109;
    // One of the three is enough; with none set the call fails at once instead of going through
    // the retries.
    if (!hasText(genParams_[GP_VQD_MASTER_LIST].paramValue) &&
        !hasText(genParams_[GP_RUK_MASTER_LIST].paramValue) &&
        !hasText(genParams_[GP_VQD_SERVER_HOSTS].paramValue)) {
        vqerrno = noAnswerErr;
        return -1;
    }

    vqdConfFile rec;
    memset(&rec, 0, sizeof(rec));
    int rc = askMaster(&rec);

    agreePair(GP_VQD_GETCONF_MAX, GP_RUK_GETCONF_MAX);
    const char *max = genParams_[GP_VQD_GETCONF_MAX].paramValue;
    // A value of "3" allows three repeats, so at most four requests and 30 seconds of pauses; "0"
    // keeps the current count.
    if (max != nullptr && isint_(max) && atoi(max) > 0) getkioconfTries = atoi(max);

    for (int retries = 0; rc != 0 && retries < getkioconfTries; retries++) {
        if (logclass & (LC_TRACE | LC_COMM))
            vq_syslog(LOG_DEBUG, "readkioconfenv: fails to get conf from master: retry in 10 seconds");
        millisleep_(kRetryPauseMs);
        rc = askMaster(&rec);
    }
    if (rc != 0) {
        fillRequest(&rec);  // releases anything a failed attempt left
        vqerrno = noAnswerErr;
        return -1;
    }

    freeLines(&rec);
    if (rec.content == nullptr) {
        vqerrno = 83;
        return -1;
    }

    const int result = applyKioConfText_(rec.content, first, second);
    free(rec.content);
    if (result < 0) return -1;

    // The comparison is between plain ints, so rukEnabled has to be exactly 0 or 1 to match. The
    // tables are already filled by now, and this -1 does not undo that.
    if (rukEnabled != masterRukEnabled) {
        vq_syslog(LOG_ERR,
                  "readkioconfenv(): The administrator has %s RUK for this cluster. You cannot %s "
                  "RUK on a compute host only. Modify VQD_ENABLE_RUK in vqd.conf on this host to "
                  "match what is set on the master host for this cluster (VQD_ENABLE_RUK=%s).",
                  masterRukEnabled ? "enabled" : "disabled", rukEnabled ? "enable" : "disable",
                  masterRukEnabled ? "Y" : "N");
        return -1;
    }
    return 0;
}

void resetConfFromKio_(void) {
    st = ConfFromKioState{};
    getkioconfTries = 90;
    masterRukEnabled = 1;
}
