#include "batchconf/usershosts/load_thresholds.h"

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

// The number of load indices of the information record.
int loadIndexCount(const vqInfo *info) {
    int n = info->countB;
    return n < 0 ? 0 : (n > info->nRes ? info->nRes : n);
}

bool decreasing(const vqInfo *info, int i) { return info->resTable[i].orderKind != 0; }

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, 13, num, text); }

}  // namespace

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
    const char *fname = "getThresh";
    initThresh(info, loadSched, loadStop);
    if (info == nullptr || keys == nullptr || loadSched == nullptr || loadStop == nullptr) return;
    const char *file = fileName ? fileName : "";
    const char *section = sectionText ? sectionText : "";
    int line = lineNum ? *lineNum : 0;
    int n = loadIndexCount(info);
    for (int i = 0; i < n && keys[i].key != nullptr; i++) {
        if (keys[i].position < 0 || keys[i].val == nullptr || keys[i].val[0] == '\0') continue;
        const char *index = info->resTable[i].name;
        std::string value(keys[i].val);
        size_t slash = value.find('/');
        std::string schedText = value.substr(0, slash);
        bool hasStop = slash != std::string::npos && slash + 1 < value.size();
        std::string stopText = hasStop ? value.substr(slash + 1) : std::string();
        bool decr = decreasing(info, i);

        if (!schedText.empty()) {
            float v = my_atof(schedText.c_str(), THRESH_NONE_INCR, THRESH_NONE_DECR);
            if (v == THRESH_NONE_INCR) {
                vq_syslog(LOG_ERR,
                          msg(5192, "%s: File %s%s at line %d: Value <%s> of loadSched <%s> is not a float number "
                                    "between %1.1f and %1.1f; ignored"),
                          fname, file, section, line, schedText.c_str(), index, -2147483648.0, 2147483648.0);
                vqberrno = E_IGNORED;
                loadSched[i] = decr ? THRESH_NONE_DECR : THRESH_NONE_INCR;
            } else {
                loadSched[i] = v;
                if (v < 0) {
                    vq_syslog(LOG_WARNING,
                              msg(5193, "%s: File %s%s at line %d: Warning: Value <%s> of loadSched <%s> is not a "
                                        "positive number"),
                              fname, file, section, line, schedText.c_str(), index);
                    vqberrno = E_IGNORED;
                }
            }
            if (i == kUtIndex && loadSched[i] > 1.0f && loadSched[i] < THRESH_NONE_INCR) {
                vq_syslog(LOG_WARNING,
                          msg(5447, "%s: File %s %s at line %d: For load index <%s>, loadSched <%2.2f> is greater "
                                    "than 1; assuming <%5.1f%%>"),
                          fname, file, section, line, index, static_cast<double>(loadSched[i]),
                          static_cast<double>(loadSched[i]));
                vqberrno = E_IGNORED;
                loadSched[i] /= 100.0f;
            }
        }
        if (!hasStop) continue;
        float v = my_atof(stopText.c_str(), THRESH_NONE_INCR, THRESH_NONE_DECR);
        if (v == THRESH_NONE_INCR) {
            vq_syslog(LOG_ERR,
                      msg(5194, "%s: File %s%s at line %d: Value <%s> of loadStop <%s> is not a float number between "
                                "%1.1f and %1.1f; ignored"),
                      fname, file, section, line, stopText.c_str(), index, -2147483648.0, 2147483648.0);
            vqberrno = E_IGNORED;
            loadStop[i] = decr ? THRESH_NONE_DECR : THRESH_NONE_INCR;
            continue;
        }
        loadStop[i] = v;
        if (v < 0) {
            vq_syslog(LOG_WARNING,
                      msg(5195, "%s: File %s%s at line %d: Warning: Value <%s> of loadStop <%s> is not a positive "
                                "number"),
                      fname, file, section, line, stopText.c_str(), index);
            vqberrno = E_IGNORED;
        }
        if (i == kUtIndex && loadStop[i] > 1.0f && loadSched[i] < THRESH_NONE_INCR) {
            vq_syslog(LOG_WARNING,
                      msg(5440, "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is greater than 1; "
                                "assuming <%5.1f%%>"),
                      fname, file, section, line, index, static_cast<double>(loadStop[i]),
                      static_cast<double>(loadStop[i]));
            vqberrno = E_IGNORED;
            loadStop[i] /= 100.0f;
        }
        if (!decr && loadSched[i] > loadStop[i]) {
            vq_syslog(LOG_ERR,
                      msg(5196, "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is lower than "
                                "loadSched <%2.2f>; swapped"),
                      fname, file, section, line, index, static_cast<double>(loadStop[i]),
                      static_cast<double>(loadSched[i]));
            vqberrno = E_IGNORED;
            float t = loadSched[i];
            loadSched[i] = loadStop[i];
            loadStop[i] = t;
        } else if (decr && loadStop[i] > loadSched[i] && loadSched[i] != THRESH_NONE_DECR) {
            // A decreasing index without a scheduling threshold keeps its
            // stopping threshold where it was written ("/5").
            vq_syslog(LOG_ERR,
                      msg(5197, "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is higher than "
                                "loadSched <%2.2f>; swapped"),
                      fname, file, section, line, index, static_cast<double>(loadStop[i]),
                      static_cast<double>(loadSched[i]));
            vqberrno = E_IGNORED;
            float t = loadSched[i];
            loadSched[i] = loadStop[i];
            loadStop[i] = t;
        }
    }
}
