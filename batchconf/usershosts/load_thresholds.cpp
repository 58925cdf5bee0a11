#include "batchconf/usershosts/load_thresholds.h"

#include <langinfo.h>

#include <cerrno>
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

// One side of a value "sched/stop": where it ends (at `stop` or the NUL)
// and, when it is written the plain way (digits with at most one point, at
// least one digit, seventeen characters at most, digits whose value a
// double holds exactly), its value: the exact quotient of two doubles, as
// the number readers take such a text.
struct Side {
    const char *end;
    bool plain;
    bool point;
    double value;
};

constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                             1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

[[gnu::always_inline]] inline Side scanSide(const char *s, char stop) {
    // The usual form first, a digit each side of the point ("1.0").
    const unsigned whole = static_cast<unsigned char>(s[0]) - static_cast<unsigned>('0');
    if (whole < 10 && s[1] == '.') {
        const unsigned tenth = static_cast<unsigned char>(s[2]) - static_cast<unsigned>('0');
        if (tenth < 10 && (s[3] == '\0' || s[3] == stop))
            return Side{s + 3, true, true, static_cast<double>(whole * 10 + tenth) / kPow10[1]};
    }
    const char *p = s;
    unsigned long long m = 0;  // wraps only for texts too long to be plain
    unsigned d;
    while ((d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10) {
        m = m * 10 + d;
        ++p;
    }
    const char *point = nullptr;
    if (*p == '.') {
        point = p++;
        while ((d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10) {
            m = m * 10 + d;
            ++p;
        }
    }
    Side side{p, false, point != nullptr, 0.0};
    if (*p != '\0' && *p != stop) {
        // Another form: only its end is wanted here.
        while (*p != '\0' && *p != stop) ++p;
        side.end = p;
        return side;
    }
    const long len = p - s;
    const long digits = point != nullptr ? len - 1 : len;
    if (digits == 0 || len > 17 || m > (1ULL << 53)) return side;
    side.plain = true;
    side.value = static_cast<double>(m) / kPow10[point != nullptr ? p - point - 1 : 0];
    return side;
}

// The messages of readThreshold, kept out of its way.
[[gnu::noinline]] void logThreshold(int priority, const Where &at, int num, const char *text, const char *value,
                                    size_t len) {
    if (priority == LOG_ERR)
        vq_syslog(LOG_ERR, msg(num, text), at.fname, at.file, at.section, at.line, std::string(value, len).c_str(),
                  at.index, -2147483648.0, 2147483648.0);
    else
        vq_syslog(LOG_WARNING, msg(num, text), at.fname, at.file, at.section, at.line,
                  std::string(value, len).c_str(), at.index);
    vqberrno = E_IGNORED;
}

// Reads one threshold text; false (logged as `badNum`, batch error 98) when it
// is no number within the float bounds. A negative value is kept with the
// warning `negNum`. at() gives what the messages name.
// The text is the len characters at text (a stretch of the column's value);
// `side` its scan, whose value is taken when it is plain and a point in it
// is the locale's (`pointOk`), else the text is read by my_atofSpan_.
template <typename At>
[[gnu::always_inline]] inline bool readThreshold(const At &at, const char *text, size_t len, const Side &side,
                                                 bool pointOk, int badNum, const char *badText, int negNum,
                                                 const char *negText, float *out) {
    float v;
    if (side.plain && (pointOk || !side.point)) {
        v = static_cast<float>(side.value);
        if (!(v > THRESH_NONE_DECR && v < THRESH_NONE_INCR)) v = THRESH_NONE_INCR;
    } else {
        v = my_atofSpan_(text, len, THRESH_NONE_INCR, THRESH_NONE_DECR);
    }
    if (v == THRESH_NONE_INCR) {
        logThreshold(LOG_ERR, at(), badNum, badText, text, len);
        return false;
    }
    *out = v;
    if (v < 0) logThreshold(LOG_WARNING, at(), negNum, negText, text, len);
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
    if (info == nullptr || loadSched == nullptr || loadStop == nullptr) return;
    int n = loadIndexCount(info);
    // A value "sched/stop" is cut in two at its first '/'; each side is
    // read where it is, in the one pass that finds its end. As the number
    // readers do for a plain text, a range error left from before is not
    // this read's (looked at again after a text read the C library's way,
    // which may leave one), and a point is a number's only in a locale whose
    // point it is (asked once).
    bool pointAsked = false;
    bool pointOk = true;
    bool rangeClear = false;
    auto plainRead = [&pointAsked, &pointOk, &rangeClear](const Side &side) {
        if (side.plain && !rangeClear && errno == ERANGE) errno = 0;
        if (side.plain && side.point && !pointAsked) {
            pointAsked = true;
            const char *point = nl_langinfo(RADIXCHAR);
            pointOk = point != nullptr && point[0] == '.' && point[1] == '\0';
        }
        rangeClear = side.plain && (pointOk || !side.point);
    };
    // Every index starts with no thresholds (as initThresh leaves it), then
    // takes its column's when the line gives one.
    bool keysLeft = keys != nullptr;
    for (int i = 0; i < n; i++) {
        float unset = decreasing(info, i) ? THRESH_NONE_DECR : THRESH_NONE_INCR;
        loadSched[i] = unset;
        loadStop[i] = unset;
        if (!keysLeft || keys[i].key == nullptr) {
            keysLeft = false;
            continue;
        }
        if (keys[i].position < 0 || keys[i].val == nullptr || keys[i].val[0] == '\0') continue;
        // What the messages name, made only for a message.
        auto at = [&, i] {
            return Where{"getThresh", fileName ? fileName : "", sectionText ? sectionText : "",
                         lineNum ? *lineNum : 0, info->resTable[i].name};
        };
        const char *schedText = keys[i].val;
        const Side sched = scanSide(schedText, '/');
        size_t schedLen = static_cast<size_t>(sched.end - schedText);
        bool hasStop = *sched.end == '/' && sched.end[1] != '\0';
        bool decr = decreasing(info, i);
        float none = decr ? THRESH_NONE_DECR : THRESH_NONE_INCR;

        if (schedLen > 0) {
            plainRead(sched);
            if (!readThreshold(at, schedText, schedLen, sched, pointOk, 5192,
                               "%s: File %s%s at line %d: Value <%s> of loadSched <%s> is not a float number between "
                               "%1.1f and %1.1f; ignored",
                               5193,
                               "%s: File %s%s at line %d: Warning: Value <%s> of loadSched <%s> is not a positive "
                               "number",
                               &loadSched[i])) {
                loadSched[i] = none;
            }
            if (i == kUtIndex && loadSched[i] > 1.0f && loadSched[i] < THRESH_NONE_INCR) {
                assumePercent(at(), 5447,
                              "%s: File %s %s at line %d: For load index <%s>, loadSched <%2.2f> is greater than 1; "
                              "assuming <%5.1f%%>",
                              &loadSched[i]);
            }
        }
        if (!hasStop) continue;
        const char *stopText = sched.end + 1;
        const Side stop = scanSide(stopText, '\0');
        plainRead(stop);
        if (!readThreshold(at, stopText, static_cast<size_t>(stop.end - stopText), stop, pointOk, 5194,
                           "%s: File %s%s at line %d: Value <%s> of loadStop <%s> is not a float number between "
                           "%1.1f and %1.1f; ignored",
                           5195,
                           "%s: File %s%s at line %d: Warning: Value <%s> of loadStop <%s> is not a positive number",
                           &loadStop[i])) {
            loadStop[i] = none;
            continue;
        }
        if (i == kUtIndex && loadStop[i] > 1.0f && loadSched[i] < THRESH_NONE_INCR) {
            assumePercent(at(), 5440,
                          "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is greater than 1; "
                          "assuming <%5.1f%%>",
                          &loadStop[i]);
        }
        if (!decr && loadSched[i] > loadStop[i]) {
            swapThresholds(at(), 5196,
                           "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is lower than loadSched "
                           "<%2.2f>; swapped",
                           &loadSched[i], &loadStop[i]);
        } else if (decr && loadStop[i] > loadSched[i] && loadSched[i] != THRESH_NONE_DECR) {
            // A decreasing index without a scheduling threshold keeps its
            // stopping threshold where it was written ("/5").
            swapThresholds(at(), 5197,
                           "%s: File %s%s at line %d: For load index <%s>, loadStop <%2.2f> is higher than "
                           "loadSched <%2.2f>; swapped",
                           &loadSched[i], &loadStop[i]);
        }
    }
}
