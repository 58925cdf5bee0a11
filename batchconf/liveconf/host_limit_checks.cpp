/*
 * Checks the key values of live reconfiguration requests for hosts and limits before they are
 * used. Both entry points pick values out of a key list by fixed position, so the caller's list
 * must have the order of the enums below. A problem does not stop the remaining checks in most
 * cases, and its text goes to msgBuf. The host functions add up problem counts, whereas the limit
 * function takes its result from whether msgBuf holds text.
 */
#include "batchconf/liveconf/host_limit_checks.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batchconf/liveconf/live_messages.h"

namespace {

// 2 to the power of 31, which a float holds exactly, so comparing with == is reliable. my_atof
// gives it back for a text it refuses, and it also serves as the open upper bound.
constexpr float kFloatMarker = 2147483648.0f;
// One below INT_MAX, because my_atoi returns INT_MAX for a text it refuses.
constexpr int kMaxInt = 2147483646;

// Positions in the host key list.
enum { H_MXJ = 1, H_JLU = 2, H_EXIT_RATE = 3, H_IO = 4, H_TMP = 13, H_UT = 14, H_MODEL = 16, H_TYPE = 17 };
// Positions in the limit key list.
enum {
    // LiC_parseCheckKeyValues4Limit walks these positions as a range, and 16, 18 and 20 reach the
    // default case of its switch. A changed position must keep both working.
    L_SLOTS = 13,
    L_SLOTS_PER_PROCESSOR = 14,
    L_MEM = 15,
    L_MEM_PERCENTAGE = 16,
    L_TMP = 17,
    L_TMP_PERCENTAGE = 18,
    L_SWP = 19,
    L_SWP_PERCENTAGE = 20,
    L_JOBS = 21,
    L_RESOURCE = 24,
};

// NULL (key absent) and empty text both count as not given, so the checks pass over them.
bool given(const confKeyEnt *keyList, int pos) { return keyList[pos].val != nullptr && keyList[pos].val[0]; }

// An integer from 0 to 2147483646.
bool count(const char *s) { return my_atoi(s, INT_MAX, -1) != INT_MAX; }

bool tooLong(const char *s, size_t max) { return s != nullptr && strlen(s) > max; }

}  // namespace

int LiC_parseCheckKeyValues4Host(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int) {
    const int kMaxHostName = 255;
    int problems = 0;
    if (req != nullptr && tooLong(req->identity, kMaxHostName)) {
        LiC_msglog(LOG_DEBUG, "LiC_parseCheckKeyValues4Host", msgBuf,
                   "Host name longer than the maximum allowed length %d", kMaxHostName);
        problems++;
    }
    problems += LiC_checkHostBaseParams(keyList, msgBuf);
    problems += LiC_checkHostBatchParams(keyList, msgBuf);
    return problems == 0 ? 0 : -1;
}

int LiC_checkHostBaseParams(confKeyEnt *keyList, char *msgBuf) {
    if (keyList == nullptr) return 0;
    const int kMaxTypeLen = 39;
    int problems = 0;
    // The limit itself is allowed: 39 characters pass and 40 are refused.
    if (tooLong(keyList[H_TYPE].val, kMaxTypeLen)) {
        LiC_msglog(LOG_DEBUG, "LiC_checkHostBaseParams", msgBuf,
                   "Host type longer than the maximum allowed length %d", kMaxTypeLen);
        problems++;
    }
    if (tooLong(keyList[H_MODEL].val, kMaxTypeLen)) {
        LiC_msglog(LOG_DEBUG, "LiC_checkHostBaseParams", msgBuf,
                   "Host model longer than the maximum allowed length %d", kMaxTypeLen);
        problems++;
    }
    return problems;
}

int LiC_checkHostBatchParams(confKeyEnt *keyList, char *msgBuf) {
    if (keyList == nullptr) return 0;
    int problems = 0;
    if (given(keyList, H_EXIT_RATE) &&
        my_atof(keyList[H_EXIT_RATE].val, kFloatMarker, 0.0f) == kFloatMarker) {
        LiC_msglog(LOG_DEBUG, "LiC_checkHostBatchParams", msgBuf,
                   "<%s> is not a valid value for the key <%s>", keyList[H_EXIT_RATE].val,
                   keyList[H_EXIT_RATE].key);
        problems++;
    }
    for (int pos = H_IO; pos <= H_TMP; pos++)
        problems += LiC_checkLoadThreshold(keyList, pos, msgBuf, 0.0f, kFloatMarker);
    // This threshold must be below 1.0, while those from H_IO to H_TMP are bounded only by
    // kFloatMarker.
    problems += LiC_checkLoadThreshold(keyList, H_UT, msgBuf, 0.0f, 1.0f);
    return problems + LiC_checkHLimits(keyList, msgBuf);
}

// Returns the number of problems: 0 for a value not given, 1 for a malformed pair, and up to 2
// when both loadSched and loadStop are out of range. The lower bound is allowed, the upper one is
// not.
int LiC_checkLoadThreshold(confKeyEnt *keyList, int pos, char *msgBuf, float lower, float upper) {
    const char *fn = "LiC_checkLoadThreshold";
    if (keyList == nullptr || !given(keyList, pos)) return 0;
    const char *value = keyList[pos].val;
    const char *key = keyList[pos].key;
    std::string text(value), sched = text, stop;
    size_t slash = text.find('/');
    auto trim = [](std::string s) {
        // An all-blank text is handled first, since substr would throw when given npos as its
        // start.
        size_t b = s.find_first_not_of(" \t\n\r\f\v");
        if (b == std::string::npos) return std::string();
        return s.substr(b, s.find_last_not_of(" \t\n\r\f\v") - b + 1);
    };
    if (slash != std::string::npos) {
        sched = trim(text.substr(0, slash));
        stop = trim(text.substr(slash + 1));
        // Trimming shortens the parts if there are blanks around them, so the sum shows whether
        // any were there. "0.5/0.8" gives 3 + 1 + 3 = 7, its full length, and passes; "0.5 / 0.8"
        // gives 7 against 9 and is refused. "5/" passes with an empty loadStop, which is then not
        // checked.
        if (sched.size() + 1 + stop.size() < text.size()) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf, "You must specify \"loadSched[/loadStop]\" for load threshold");
            return 1;
        }
    } else {
        sched = trim(text);
    }
    int problems = 0;
    // A text that is not a number comes back as kFloatMarker, which is not below either upper
    // bound in use, so the range test refuses it too.
    float s = my_atof(sched.c_str(), kFloatMarker, -kFloatMarker);
    if (s < lower || s >= upper) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf,
                   "Value <%s> of loadSched <%s> is not a float number between %1.1f and %1.1f", value, key,
                   lower, upper);
        problems++;
    }
    if (!stop.empty()) {
        float t = my_atof(stop.c_str(), kFloatMarker, -kFloatMarker);
        if (t < lower || t >= upper) {
            LiC_msglog(LOG_DEBUG, fn, msgBuf,
                       "Value <%s> of loadStop <%s> is not a float number between %1.1f and %1.1f", value,
                       key, lower, upper);
            problems++;
        }
    }
    return problems;
}

int LiC_checkHLimits(confKeyEnt *keyList, char *msgBuf) {
    if (keyList == nullptr) return 0;
    int problems = 0;
    for (int pos : {H_MXJ, H_JLU}) {
        if (!given(keyList, pos)) continue;
        // Only the key at H_MXJ may hold "!" instead of a number; the one at H_JLU must be an
        // integer.
        if (pos == H_MXJ && strcmp(keyList[pos].val, "!") == 0) continue;
        if (!count(keyList[pos].val)) {
            LiC_msglog(LOG_DEBUG, "LiC_checkHLimits", msgBuf, "<%s> is not a valid value for the key <%s>",
                       keyList[pos].val, keyList[pos].key);
            problems++;
        }
    }
    return problems;
}

// The checks in the switch report through msgBuf alone, so the caller must pass a buffer that is
// empty on entry; text already in it would turn the result into -1.
int LiC_parseCheckKeyValues4Limit(liveConfRequest *req, confKeyEnt *keyList, char *msgBuf, int) {
    const char *fn = "LiC_parseCheckKeyValues4Limit";
    if (req == nullptr || keyList == nullptr) return -1;
    // Except in an update, an empty value is freed and becomes the same as a key not given. An
    // update keeps the empty text, so the two stay distinct. The values must come from malloc or a
    // relative, as they are released with free.
    if (req->actions != LIVECONF_ACT_UPDATE)
        for (int pos = L_SLOTS; pos <= L_RESOURCE; pos++)
            if (keyList[pos].val != nullptr && keyList[pos].val[0] == '\0') {
                free(keyList[pos].val);
                keyList[pos].val = nullptr;
            }
    if (putValue(keyList, "NAME", req->identity != nullptr ? req->identity : "") != 0) {
        LiC_msglog(LOG_DEBUG, fn, msgBuf, "Bad keyword <%s> in limit Live Reconfig", "NAME");
        return -1;
    }
    for (int pos = L_SLOTS; pos <= L_JOBS; pos++) {
        if (!given(keyList, pos)) continue;
        const char *v = keyList[pos].val;
        const char *key = keyList[pos].key;
        switch (pos) {
            case L_SLOTS:
            case L_JOBS:
                if (pos == L_SLOTS && strcmp(v, "!") == 0)
                    LiC_msglog(LOG_DEBUG, fn, msgBuf,
                               "<%s> is not a valid value for the keyword <%s> in limit Live Reconfig", "!",
                               key);
                else if (!count(v))
                    LiC_msglog(LOG_DEBUG, fn, msgBuf, "%s value <%s> is not a integer between %d and %d", key,
                               v, 0, kMaxInt);
                break;
            case L_SLOTS_PER_PROCESSOR:
                if (strcmp(v, "!") != 0 && my_atof(v, kFloatMarker, -1.0f) == kFloatMarker)
                    LiC_msglog(LOG_DEBUG, fn, msgBuf, "%s value <%s> is not a float between %.2f and %.2f",
                               key, v, 0.00, 2147483647.00);
                break;
            case L_MEM:
            case L_TMP:
            case L_SWP: {
                // given() has ruled out an empty text, so n is at least 1 and v[n - 1] exists.
                size_t n = strlen(v);
                if (v[n - 1] == '%') {
                    std::string number(v, n - 1);
                    // The bounds 101 and -1 are themselves excluded, which leaves 0 to 100: "100%"
                    // passes and "101%" is refused. Without a percent sign the value is checked as
                    // a plain integer instead.
                    if (my_atoi(number.c_str(), 101, -1) == INT_MAX)
                        LiC_msglog(LOG_DEBUG, fn, msgBuf, "%s value <%s%%> exceeds 100%%", key,
                                   number.c_str());
                } else if (!count(v)) {
                    LiC_msglog(LOG_DEBUG, fn, msgBuf, "%s value <%s> is not an integer between %d and %d",
                               key, v, 0, kMaxInt);
                }
                break;
            }
            default:  // the *_PERCENTAGE keys
                if (my_atoi(v, 101, -1) == INT_MAX)
                    LiC_msglog(LOG_DEBUG, fn, msgBuf, "<%s> value exceeds 100%%", key);
                break;
        }
    }
    return msgBuf != nullptr && msgBuf[0] != '\0' ? -1 : 0;
}
