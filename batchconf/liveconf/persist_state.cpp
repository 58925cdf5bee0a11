/*
 * Keeps the process-wide record of why live reconfiguration stopped, and the small text and
 * condition helpers used beside it. A failure code indexes kFailTexts, which supplies the failure
 * text, an action text for each of two callers, and whether the code disables the engine.
 * LiC_setPersistFail stores the code and composes the message at that moment, so confMappingCaller
 * has to be set before it for the action text to appear. The enable switch and the check mode are
 * separate variables that the failure code does not touch.
 */
#include "batchconf/liveconf/persist_state.h"

#include <sys/select.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"

int LiC_Psis_enablePersist = 1;
int LiC_Psis_persistFailFlag = 0;
char LiC_Psis_persistFailMsg[LIC_PERSIST_MSG_SIZE];
int LiC_Psis_persistCheckMode = 0;
int confMappingCaller = LIC_CALLER_NONE;

namespace {

const char kActRestart1[] = "You must run vqctl kiorestart or vqctl reconfig to use qzlive.";
const char kActRestart2[] = "You must run qzctl hbdrestart or qzctl reconfig to use qzlive.";
const char kActAccess1[] =
    "You must make VQD_LIVE_CONFDIR accessible and run vqctl kiorestart or vqctl reconfig to use qzlive.";
const char kActAccess2[] =
    "You must make VQD_LIVE_CONFDIR accessible and run qzctl hbdrestart or qzctl reconfig to use qzlive.";

// One row of the failure table. A row with disables set makes its code stick: LiC_setPersistFail
// then refuses other codes until 0 is set.
struct failText {
    int disables;
    const char *failure;
    const char *action1;  // information daemon
    const char *action2;  // master batch daemon
};

// Indexed by the failure code.
const failText kFailTexts[] = {
    {0, "", "", ""},
    {1, "Live reconfiguration disabled because of internal persistence failure.", kActRestart1, kActRestart2},
    {1, "Live reconfiguration disabled because VQD_LIVE_CONFDIR parameter is not defined in vqd.conf.",
     "You must configure VQD_LIVE_CONFDIR and run vqctl kiorestart or vqctl reconfig to use qzlive.",
     "You must configure VQD_LIVE_CONFDIR, run vqctl reconfig and qzctl hbdrestart to use qzlive."},
    {0, "Live reconfiguration disabled because VQD_LIVE_CONFDIR directory does not exist.", kActAccess1,
     kActAccess2},
    {0, "Live reconfiguration cannot access", kActAccess1, kActAccess2},
    {1, "Live reconfiguration disabled due to error writing configuration file", kActAccess1, kActAccess2},
    {0, "", "", ""},
    {0, "Live reconfiguration cannot create", kActAccess1, kActAccess2},
    {1, "Live reconfiguration disabled due to manual change in configuration file", kActRestart1,
     kActRestart2},
    {1, "Live reconfiguration disabled by incomplete operation.", kActRestart1, kActRestart2},
    {1, "Live reconfiguration disabled by primary VQD administrator", kActRestart1, kActRestart2},
    {1,
     "Live reconfiguration disabled because request was made to reorder user group, but vqb.users contains "
     "time-based configuration.",
     "",
     "To complete this request, remove time-based configuration from vqb.users and run qzctl hbdrestart or "
     "qzctl reconfig. After removing time-based configuration, run qzlive again."},
    {1,
     "Live reconfiguration disabled because request was made to reorder host group, but vqb.hosts contains "
     "time-based configuration.",
     "",
     "To complete this request, remove time-based configuration from vqb.hosts and run qzctl hbdrestart or "
     "qzctl reconfig. After removing time-based configuration, run qzlive again."},
};
// Taken from the table, so a row added at the end widens the accepted range by itself. A row put
// in the middle would shift the meaning of the codes after it.
constexpr int kNumCodes = sizeof(kFailTexts) / sizeof(kFailTexts[0]);

// A code outside the table gives null, which the callers turn into "not disabling" and empty
// texts.
const failText *textOf(int code) { return code >= 0 && code < kNumCodes ? &kFailTexts[code] : nullptr; }

// The class array may still be null, so it is tested before it is indexed.
bool liveClassOn() { return logclassArray != nullptr && logclassArray[LC2_LIVECONF]; }

// With no caller set the action is empty, even for a code that has action texts.
const char *actionOf(int code, int caller) {
    const failText *t = textOf(code);
    if (t == nullptr) return "";
    if (caller == LIC_CALLER_KIO) return t->action1;
    if (caller == LIC_CALLER_HBD) return t->action2;
    return "";
}

}  // namespace

int LiC_isPersistDisabled(void) {
    const failText *t = textOf(LiC_Psis_persistFailFlag);
    return t != nullptr ? t->disables : 0;
}

int LiC_checkPersistFail(void) { return LiC_Psis_persistFailFlag; }

const char *LiC_getPersistDefErrMsg(void) {
    const failText *t = textOf(LiC_Psis_persistFailFlag);
    return t != nullptr ? t->failure : "";
}

const char *LiC_getPersistDefActMsg(void) { return actionOf(LiC_Psis_persistFailFlag, confMappingCaller); }

void LiC_setPersistFail(int code, const char *name) {
    // The first disabling failure wins. After code 4, which does not disable, code 5 is accepted;
    // a later 4 or 8 is then dropped, and the message still tells of 5.
    if (LiC_isPersistDisabled() && code != 0) return;
    if (liveClassOn()) vq_syslog(LOG_DEBUG, "Set persist fail flag %d->%d", LiC_Psis_persistFailFlag, code);
    // The code must be stored before the two getters run, since they look up their texts by this
    // variable.
    LiC_Psis_persistFailFlag = code;
    const char *failure = LiC_getPersistDefErrMsg();
    const char *action = LiC_getPersistDefActMsg();
    // Some failure texts end without a full stop because a name is to follow: code 4 with name "x"
    // gives "Live reconfiguration cannot access <x>." and the action on the next line. A message
    // too long for the buffer is cut, still terminated.
    if (name != nullptr)
        snprintf(LiC_Psis_persistFailMsg, sizeof LiC_Psis_persistFailMsg, "%s <%s>.\n%s", failure, name,
                 action);
    else
        snprintf(LiC_Psis_persistFailMsg, sizeof LiC_Psis_persistFailMsg, "%s\n%s", failure, action);
}

// Replaces the message only. The failure code stays, so whether the engine counts as disabled does
// not change.
void LiC_setPersistFailString(const char *text) {
    snprintf(LiC_Psis_persistFailMsg, sizeof LiC_Psis_persistFailMsg, "%s", text != nullptr ? text : "");
}

const char *LiC_getPersistFailString(void) { return LiC_Psis_persistFailMsg; }

// Returns the new mode, not the former one; a caller that wants to restore the old mode must save
// it first.
int LiC_setPersistCheckMode(int mode) {
    if (liveClassOn()) vq_syslog(LOG_DEBUG, "Set persist check mode %d->%d", LiC_Psis_persistCheckMode, mode);
    LiC_Psis_persistCheckMode = mode;
    return mode;
}

// Clears only the enable switch. LiC_isPersistDisabled goes by the failure code and does not see
// this change.
void LiC_disablePersist(void) {
    if (liveClassOn()) vq_syslog(LOG_DEBUG, "%s: persistence is disabled.", "LiC_disablePersist");
    LiC_Psis_enablePersist = 0;
}

// The caller is forgotten too, so it must be set again before the next failure, or that message
// carries no action text.
void LiC_resetPersistState(void) {
    LiC_Psis_enablePersist = 1;
    LiC_Psis_persistFailFlag = 0;
    LiC_Psis_persistFailMsg[0] = '\0';
    LiC_Psis_persistCheckMode = 0;
    confMappingCaller = LIC_CALLER_NONE;
}

void LiC_mySleep(float seconds) {
    // Starts at zero, so a zero or negative time makes select return at once. For example, 2.7
    // waits 2 seconds and 0.25 waits 250000 microseconds.
    struct timeval tv {};
    if (seconds >= 1.0f) {
        tv.tv_sec = static_cast<time_t>(seconds);
    } else if (seconds > 0.0f) {
        tv.tv_usec = static_cast<suseconds_t>(seconds * 1000000.0f);
    }
    // With no descriptors to watch, select serves as a plain timer. A signal can end the wait
    // early, and it is not resumed.
    select(0, nullptr, nullptr, nullptr, &tv);
}

int LiC_toUpperString(char *text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char *p = text; p != nullptr && *p; p++)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return 0;
}

// The result points into the given text, so a heap text must be freed through the original
// pointer, not this one. A carriage return does not count as a blank and stops the trimming. A
// text of blanks alone yields an empty string.
char *LiC_trim(char *text) {
    if (text == nullptr || *text == '\0') return text;
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\b' || c == '\f' || c == '\\' || c == '\n';
    };
    while (*text && blank(*text)) text++;
    size_t n = strlen(text);
    while (n > 0 && blank(text[n - 1])) text[--n] = '\0';
    return text;
}

// Cuts at the '#' first, so that the blanks before it become trailing and go too: "night # shift"
// becomes "night". A name that starts with '#' ends up empty.
void LiC_trimCommentsOneCond(char *cond) {
    if (cond == nullptr || *cond == '\0') return;
    char *hash = strchr(cond, '#');
    if (hash != nullptr) *hash = '\0';
    size_t n = strlen(cond);
    while (n > 0 && isspace(static_cast<unsigned char>(cond[n - 1]))) cond[--n] = '\0';
}

int LiC_trimCommentsInConds(confHandle *conf) {
    if (conf == nullptr) return 0;
    for (int i = 0; i < conf->numConds; i++)
        if (conf->conds[i] != nullptr && conf->conds[i][0] != '\0') LiC_trimCommentsOneCond(conf->conds[i]);
    // Counts null and empty names as well, not just the names trimmed.
    return conf->numConds;
}

// The name is cut in the caller's buffer, so it must be writable. The handle's own names are
// compared as they stand; they match only if already trimmed, as LiC_trimCommentsInConds does.
// When a name occurs twice, one non-zero value is enough.
int LiC_checkCond(confHandle *conf, char *cond) {
    if (conf == nullptr || cond == nullptr) return 0;
    LiC_trimCommentsOneCond(cond);
    for (int i = 0; i < conf->numConds; i++)
        if (conf->conds[i] != nullptr && strcmp(conf->conds[i], cond) == 0 && conf->values[i] != 0) return 1;
    return 0;
}

// The array must end with an entry whose key is null. Clearing each freed value lets the list be
// filled again, or passed here twice.
void LiC_freeVal4KeyList(confKeyEnt *keyList) {
    for (confKeyEnt *k = keyList; k != nullptr && k->key != nullptr; k++) {
        free(k->val);
        k->val = nullptr;
    }
}
