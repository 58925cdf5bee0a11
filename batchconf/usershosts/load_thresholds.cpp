#include "batchconf/usershosts/load_thresholds.h"

#include <cstring>
#include <string>

#include "base/conf/section_reader.h"
#include "base/hosts/kio_msg_host.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"

namespace {

const int E_IGNORED = 98;
// Load index of the CPU utilisation, a fraction from 0.0 to 1.0.
const int kUtIndex = 3;

bool decreasing(const vqInfo *info, int i) { return info->resTable[i].orderKind != 0; }

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, 13, num, text); }

// What the messages of one column name: routine, file, section, line and
// load index.
struct Where {
    const char *fname;
    const char *file;
    const char *section;
    int line;
    const char *index;
};

// Reads one threshold text; false (logged as `badNum`, batch error 98) when it
// is no number within the float bounds. A negative value is kept with the
// warning `negNum`.
// The text is the len characters at text (a stretch of the column's value).
bool readThreshold(const Where &at, const char *text, size_t len, int badNum, const char *badText, int negNum,
                   const char *negText, float *out) {
    float v = my_atofSpan_(text, len, THRESH_NONE_INCR, THRESH_NONE_DECR);
    if (v == THRESH_NONE_INCR) {
        vq_syslog(LOG_ERR, msg(badNum, badText), at.fname, at.file, at.section, at.line, std::string(text, len).c_str(),
                  at.index, -2147483648.0, 2147483648.0);
        vqberrno = E_IGNORED;
        return false;
    }
    *out = v;
    if (v < 0) {
        vq_syslog(LOG_WARNING, msg(negNum, negText), at.fname, at.file, at.section, at.line,
                  std::string(text, len).c_str(), at.index);
        vqberrno = E_IGNORED;
    }
    return true;
}

// A CPU utilisation threshold above 1 is read as a percentage.
void assumePercent(const Where &at, int num, const char *text, float *v) {
    vq_syslog(LOG_WARNING, msg(num, text), at.fname, at.file, at.section, at.line, at.index, static_cast<double>(*v),
              static_cast<double>(*v));
    vqberrno = E_IGNORED;
    *v /= 100.0f;
}

// Exchanges the two thresholds after logging `num`.
void swapThresholds(const Where &at, int num, const char *text, float *sched, float *stop) {
    vq_syslog(LOG_ERR, msg(num, text), at.fname, at.file, at.section, at.line, at.index, static_cast<double>(*stop),
              static_cast<double>(*sched));
    vqberrno = E_IGNORED;
    float t = *sched;
    *sched = *stop;
    *stop = t;
}

}  // namespace

int loadIndexCount(const vqInfo *info) {
    int n = info->countB;
    return n < 0 ? 0 : (n > info->nRes ? info->nRes : n);
}

void initThresh(const vqInfo *info, float *loadSched, float *loadStop) {
    if (info == nullptr || loadSched == nullptr || loadStop == nullptr) return;
    int n = loadIndexCount(info);
    for (int i = 0; i < n; i++) {
        float none = decreasing(info, i) ? THRESH_NONE_DECR : THRESH_NONE_INCR;
        loadSched[i] = none;
        loadStop[i] = none;
    }
}

void getThresh(const vqInfo *info, const confKeyEnt *keys, float *loadSched, float *loadStop, const char *fileName,
               int *lineNum, const char *sectionText) {
    initThresh(info, loadSched, loadStop);
    if (info == nullptr || keys == nullptr || loadSched == nullptr || loadStop == nullptr) return;
    int n = loadIndexCount(info);
    // A value "sched/stop" is cut in two at its first '/'; each side is
    // read where it is.
    for (int i = 0; i < n && keys[i].key != nullptr; i++) {
        if (keys[i].position < 0 || keys[i].val == nullptr || keys[i].val[0] == '\0') continue;
        const Where at{"getThresh", fileName ? fileName : "", sectionText ? sectionText : "", lineNum ? *lineNum : 0,
                       info->resTable[i].name};
        const char *schedText = keys[i].val;
        const char *slash = strchr(schedText, '/');
        size_t schedLen = slash != nullptr ? static_cast<size_t>(slash - schedText) : strlen(schedText);
        bool hasStop = slash != nullptr && slash[1] != '\0';
        const char *stopText = hasStop ? slash + 1 : "";
        bool decr = decreasing(info, i);
        float none = decr ? THRESH_NONE_DECR : THRESH_NONE_INCR;

        if (schedLen > 0) {
            if (!readThreshold(at, schedText, schedLen, 5192,
                               "%s: File %s%s at line %d: Value <%s> of loadSched <%s> is not a float number between "
                               "%1.1f and %1.1f; ignored",
                               5193,
                               "%s: File %s%s at line %d: Warning: Value <%s> of loadSched <%s> is not a positive "
                               "number",
                               &loadSched[i])) {
                loadSched[i] = none;
            }
            if (i == kUtIndex && loadSched[i] > 1.0f && loadSched[i] < THRESH_NONE_INCR) {
                assumePercent(at, 5447,
                              "%s: File %s %s at line %d: For load index <%s>, loadSched <%2.2f> is greater than 1; "
                              "assuming <%5.1f%%>",
                              &loadSched[i]);
            }
        }
        if (!hasStop) continue;
        if (!readThreshold(at, stopText, strlen(stopText), 5194,
                           "%s: File %s%s at line %d: Value <%s> of loadStop <%s> is not a float number between "
                           "%1.1f and %1.1f; ignored",
                           5195,
                           "%s: File %s%s at line %d: Warning: Value <%s> of loadStop <%s> is not a positive number",
                           &loadStop[i])) {
            loadStop[i] = none;
            continue;
        }
        if (i == kUtIndex && loadStop[i] > 1.0f && loadSched[i] < THRESH_NONE_INCR) {
            assumePercent(at, 5440,
                          "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is greater than 1; "
                          "assuming <%5.1f%%>",
                          &loadStop[i]);
        }
        if (!decr && loadSched[i] > loadStop[i]) {
            swapThresholds(at, 5196,
                           "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is lower than loadSched "
                           "<%2.2f>; swapped",
                           &loadSched[i], &loadStop[i]);
        } else if (decr && loadStop[i] > loadSched[i] && loadSched[i] != THRESH_NONE_DECR) {
            // A decreasing index without a scheduling threshold keeps its
            // stopping threshold where it was written ("/5").
            swapThresholds(at, 5197,
                           "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is higher than "
                           "loadSched <%2.2f>; swapped",
                           &loadSched[i], &loadStop[i]);
        }
    }
}
