/*
 * Checks reservation windows and works out changed ones, in terms of two texts split at a
 * separator. A new window goes through isValidTimeWindow to the one-time or the recurring check. A
 * change to a one-time window goes through RsvMod_updateModReqTimeWindow, which builds the full
 * window from the entry's current one, checks it against that entry and only then puts it into the
 * request. The helpers report a number that does not fit as a failure, so no check works on a
 * clipped value.
 */
#include "batch/rsv/rsv_window.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/conf/week_point.h"
#include "base/runtime/clock.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "batch/objmsg/msg_rsv.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_modify.h"
#include "batch/rsv/rsv_module.h"
#include "batch/rsv/rsv_time.h"

namespace {

const int E_BAD_TIME = 36;
const int E_INTERNAL = 52;
const int E_BEGIN_PAST = 247;
const int E_END_PAST = 248;
const int E_ACTIVE_BEGIN = 323;
const int E_DAY_ONE_END = 337;
const int E_END_BEFORE_BEGIN = 385;

void entering(const char *name) {
    if (logclass & (LC_TRACE | LC_ADVRSV)) vq_syslog(LOG_DEBUG, "%s: Entering...", name);
}

void nullInput(const char *name) {
    if (logclass & (LC_TRACE | LC_ADVRSV)) vq_syslog(LOG_DEBUG, "%s: function called with NULL input", name);
}

// Splits text at its first `sep`; false without one.
bool splitAt(const char *text, char sep, std::string *first, std::string *second) {
    const char *p = strchr(text, sep);
    if (p == nullptr) return false;
    first->assign(text, static_cast<size_t>(p - text));
    second->assign(p + 1);
    return true;
}

// A digit string as epoch seconds; false when it does not fit 63 bits.
bool epochOf(const std::string &digits, int64_t *value) {
    if (!isdigitstr_(digits.c_str())) return false;
    // strtoll reports overflow through errno and does not reset it on success, so an old ERANGE
    // would otherwise refuse a good number.
    errno = 0;
    char *end = nullptr;
    long long v = strtoll(digits.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    *value = v;
    return true;
}

// A signed decimal long integer as strtoll reads it from the start; false
// when it does not fit.
bool signedOf(const std::string &text, int64_t *value) {
    errno = 0;
    // Text after the number is ignored and a text without digits reads as 0, so a change of just
    // "+" moves the end by nothing.
    long long v = strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    *value = v;
    return true;
}

// The new value of one end: kept, moved by minutes, or replaced. False when
// the move leaves the 64-bit range.
bool applyChange(const std::string &current, const std::string &change, std::string *out) {
    // Only the first four characters are compared, so whatever follows "null" is ignored. With the
    // window 1000-4600, "null&+60" keeps 1000 and moves the end by 60 * 60 seconds to 8200.
    if (change.compare(0, 4, "null") == 0) {
        *out = current;
        return true;
    }
    if (change.empty() || (change[0] != '+' && change[0] != '-')) {
        *out = change;
        return true;
    }
    int64_t base = 0, minutes = 0, moved = 0;
    if (!signedOf(current, &base) || !signedOf(change, &minutes)) return false;
    // The product and the sum can each overflow, so both are tested before the moved value is
    // used.
    if (__builtin_mul_overflow(minutes, int64_t{60}, &minutes) || __builtin_add_overflow(base, minutes, &moved))
        return false;
    *out = std::to_string(moved);
    return true;
}

// The local time for the debug log; a time that cannot be broken down or formatted is shown as its
// plain number.
std::string ctimeText(time_t t) {
    char buf[64];
    struct tm tmv {};
    if (localtime_r(&t, &tmv) == nullptr || strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv) == 0)
        return std::to_string(static_cast<long long>(t));
    return buf;
}

}  // namespace

int isValidTimeWindow(const char *window, int recurring) {
    return recurring ? isRecValidTimeWindow(window) : isNonRecValidTimeWindow(window);
}

int isNonRecValidTimeWindow(const char *window) {
    entering("isNonRecValidTimeWindow");
    if (window == nullptr) {
        nullInput("isNonRecValidTimeWindow");
        return E_BAD_TIME;
    }
    std::string b, e;
    int64_t begin = 0, end = 0;
    if (!splitAt(window, '-', &b, &e) || !epochOf(b, &begin) || !epochOf(e, &end)) return E_BAD_TIME;
    int64_t now = vq_time_();
    // The order of the tests decides the number when several apply. With now at 1000, 900-950
    // gives 247 although its end is past too, 1100-1000 gives 248 although it is also inverted,
    // and 1500-1200 gives 385.
    if (now >= begin) return E_BEGIN_PAST;
    if (now >= end) return E_END_PAST;
    // An inverted window would be a reservation that books nothing.
    if (end <= begin) return E_END_BEFORE_BEGIN;
    // No planner shows a week that far ahead.
    if (Rsv_beyondPlanners(static_cast<time_t>(end))) return E_BAD_TIME;
    return 0;
}

int isRecValidTimeWindow(const char *window) {
    entering("isRecValidTimeWindow");
    if (window == nullptr) {
        nullInput("isRecValidTimeWindow");
        return E_BAD_TIME;
    }
    std::string b, e;
    if (!splitAt(window, '-', &b, &e)) return E_BAD_TIME;
    float bh = 0, eh = 0;
    int bd = 0, ed = 0;
    if (parse_time(b.data(), &bh, &bd) != 0 || parse_time(e.data(), &eh, &ed) != 0) return E_BAD_TIME;
    if ((bd == 0) != (ed == 0)) return E_DAY_ONE_END;
    // Day 0 at both ends means a daily window, which may run over midnight: 22:00-6:00 passes and
    // only equal times are refused. On one named weekday the begin must come first. Ends on
    // different weekdays pass in either order, since the window may run over the end of the week.
    if (bd == ed) {
        if (bh == eh) return E_END_PAST;
        if (bd != 0 && bh > eh) return E_END_PAST;
    }
    return 0;
}

char *RsvMod_buildTimeWindow(const char *current, const char *change) {
    entering("RsvMod_buildTimeWindow");
    if (current == nullptr || change == nullptr) return nullptr;
    std::string cb, ce, chb, che, nb, ne;
    // The change is split at '&' because a '-' in it is the sign of a move.
    if (!splitAt(current, '-', &cb, &ce) || !splitAt(change, '&', &chb, &che)) return nullptr;
    if (!applyChange(cb, chb, &nb) || !applyChange(ce, che, &ne)) return nullptr;
    // The 2 covers the '-' between the ends and the terminating null.
    size_t size = nb.size() + ne.size() + 2;
    if (size > 0x7fffffff) return nullptr;
    auto *text = static_cast<char *>(RsvMod_calloc(static_cast<long long>(size), 1, "RsvMod_buildTimeWindow"));
    if (text == nullptr) return nullptr;
    snprintf(text, size, "%s-%s", nb.c_str(), ne.c_str());
    return text;
}

int RsvMod_updateModReqTimeWindow(modRsvRequest *req, RsvEnt *ent) {
    entering("RsvMod_updateModReqTimeWindow");
    if (req == nullptr || ent == nullptr) return E_INTERNAL;
    // A null here, from a missing or malformed change or a move out of range, needs no test of its
    // own: the check below answers it with 36.
    char *window = RsvMod_buildTimeWindow(ent->timeWindow, req->timeWindow);
    int cc = isValidModTimeWindow(window, ent, 0);
    if (cc != 0) {
        free(window);
        return cc;
    }
    // The copy is made before the old text is freed, so that running out of memory leaves the
    // request as it was. The request owns its timeWindow, which is released with free.
    char *copy = RsvMod_dup(window);
    free(window);
    if (copy == nullptr) return 55;
    free(req->timeWindow);
    req->timeWindow = copy;
    return 0;
}

int isValidModTimeWindow(const char *newWindow, const RsvEnt *ent, int recurring) {
    entering("isValidModTimeWindow");
    int64_t now = vq_time_();
    if (newWindow == nullptr || ent == nullptr || ent->timeWindow == nullptr) return E_BAD_TIME;
    std::string nbT, neT, cbT, ceT;
    if (!splitAt(newWindow, '-', &nbT, &neT) || !splitAt(ent->timeWindow, '-', &cbT, &ceT)) return E_BAD_TIME;
    int64_t nb = 0, ne = 0, cb = 0, ce = 0;
    // For a recurring window these moments serve only the debug log; its verdict below compares
    // the begin texts.
    if (recurring) {
        nb = Rsv_time2occur(nbT.c_str(), RSV_OCCUR_AFTER);
        ne = Rsv_time2occur(neT.c_str(), RSV_OCCUR_AFTER);
        cb = Rsv_time2occur(cbT.c_str(), RSV_OCCUR_AFTER);
        ce = Rsv_time2occur(ceT.c_str(), RSV_OCCUR_AFTER);
    } else if (!epochOf(nbT, &nb) || !epochOf(neT, &ne) || !epochOf(cbT, &cb) || !epochOf(ceT, &ce)) {
        return E_BAD_TIME;
    }
    int active = isRsvActive(ent);
    if (logclass & LC_ADVRSV) {
        vq_syslog(LOG_DEBUG, "%s: curr = <%s>, modified <%s > (active = %d) time from <%s - %s> to <%s - %s>",
                  "isValidModTimeWindow", ctimeText(now).c_str(), ent->rsvId ? ent->rsvId : "", active,
                  ctimeText(cb).c_str(), ctimeText(ce).c_str(), ctimeText(nb).c_str(), ctimeText(ne).c_str());
    }
    // The comparison is by text, so on an active reservation even the same begin spelled
    // differently (8:00 and 08:00) counts as moved. The ends' order is not examined here.
    if (recurring) return active && nbT != cbT ? E_ACTIVE_BEGIN : 0;
    if (active) {
        if (nb != cb) return E_ACTIVE_BEGIN;
        if (now >= ne) return E_END_PAST;
    } else {
        // A begin already past is accepted as long as it is unchanged. With now at 1000 and an
        // inactive reservation at 900-2000, a change to 900-3000 passes this test, while 950-3000
        // gives 247.
        if (now >= nb && nb != cb) return E_BEGIN_PAST;
        if (now >= ne) return E_END_PAST;
        if (nb >= ne) return E_END_BEFORE_BEGIN;
    }
    // No planner shows a week that far ahead.
    if (Rsv_beyondPlanners(static_cast<time_t>(ne))) return E_BAD_TIME;
    return 0;
}
