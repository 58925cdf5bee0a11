#include "grid/transport/time_window.h"

#include <cassert>
#include <cstdlib>
#include <syslog.h>

#include "grid/transport/grid_log.h"

namespace {

time_t (*windozClock)(void) = nullptr;

int fieldOf(const char *text) { return text != nullptr ? atoi(text) : -1; }

// now >= start and now < end at one level (hour:minute, or minute alone with
// the hours equal).
bool atOrAfter(int h, int m, int sh, int sm) { return h > sh || (h == sh && m >= sm); }
bool before(int h, int m, int eh, int em) { return h < eh || (h == eh && m < em); }

// True when cur lies strictly between start and end going forward on a ring
// of n elements (wrapping from n - 1 to 0).
bool strictlyBetween(int start, int end, int cur, int n) {
    for (int i = (start + 1) % n; i != end; i = (i + 1) % n)
        if (i == cur) return true;
    return false;
}

}  // namespace

int validateTimeWindow(int startHour, int startMin, int endHour, int endMin) {
    if (startHour == -1 && startMin == -1 && endHour == -1 && endMin == -1) return 1;
    return startHour >= 0 && startHour <= 23 && endHour >= 0 && endHour <= 23 && startMin >= 0 && startMin <= 59 &&
           endMin >= 0 && endMin <= 59;
}

int windok(windoz_def *def) {
    if (def == nullptr) return -1;
    int sd = fieldOf(def->startDay), ed = fieldOf(def->endDay);
    bool days = (sd >= 0 && sd <= 6 && ed >= 0 && ed <= 6) || (sd == -1 && ed == -1);
    if (!days) {
        vem_syslog(LOG_DEBUG, "windok(): invalid start/end day configuration.");
        return -1;
    }
    int sh = fieldOf(def->startHour), sm = fieldOf(def->startMin);
    int eh = fieldOf(def->endHour), em = fieldOf(def->endMin);
    // A window without times has no rule to be read by; it is refused like
    // a bad time rather than taken as open or closed at random.
    if (!validateTimeWindow(sh, sm, eh, em) || sh == -1) {
        vem_syslog(LOG_DEBUG, "windok(): invalid start/end time configuration.");
        return -1;
    }
    return 0;
}

windoz_t *mkwindoz_(windoz_def *def) {
    if (windok(def) != 0) {
        vem_syslog(LOG_DEBUG, "mkwindoz_(): failed because of invalid window definition.");
        return nullptr;
    }
    windoz_t *w = static_cast<windoz_t *>(calloc(1, sizeof(windoz_t)));
    assert(w);
    w->startDay = fieldOf(def->startDay);
    w->startHour = fieldOf(def->startHour);
    w->startMin = fieldOf(def->startMin);
    w->endDay = fieldOf(def->endDay);
    w->endHour = fieldOf(def->endHour);
    w->endMin = fieldOf(def->endMin);
    return w;
}

void shutwindoz_(windoz_t *w) { free(w); }

void shutwindozdef(windoz_def *def) {
    char **texts[] = {&def->startDay, &def->startHour, &def->startMin, &def->endDay, &def->endHour, &def->endMin};
    for (char **t : texts) {
        free(*t);
        *t = nullptr;
    }
    free(def);
}

int telldays(const windoz_t *w, const struct tm *tm) {
    int d = tm->tm_wday, h = tm->tm_hour, m = tm->tm_min;
    bool afterStart = atOrAfter(h, m, w->startHour, w->startMin);
    bool beforeEnd = before(h, m, w->endHour, w->endMin);
    if (w->startDay == w->endDay) {
        if (before(w->startHour, w->startMin, w->endHour, w->endMin))
            return d == w->startDay && afterStart && beforeEnd;
        return d != w->startDay || afterStart || beforeEnd;
    }
    if (d == w->startDay) return afterStart;
    if (d == w->endDay) return beforeEnd;
    return strictlyBetween(w->startDay, w->endDay, d, 7);
}

int tellhours(const windoz_t *w, const struct tm *tm) {
    int h = tm->tm_hour, m = tm->tm_min;
    if (w->startHour == w->endHour) {
        if (w->startMin < w->endMin) return h == w->startHour && m >= w->startMin && m < w->endMin;
        return h != w->startHour || m >= w->startMin || m < w->endMin;
    }
    if (h == w->startHour) return m >= w->startMin;
    if (h == w->endHour) return m < w->endMin;
    return strictlyBetween(w->startHour, w->endHour, h, 24);
}

int iswindozopen(windoz_t *w) {
    if (w == nullptr) return 1;
    time_t now = windozClock != nullptr ? windozClock() : time(nullptr);
    struct tm tm;
    if (localtime_r(&now, &tm) == nullptr) return 0;
    return w->startDay == -1 ? tellhours(w, &tm) : telldays(w, &tm);
}

int printwindoz(const char *label, const windoz_t *w) {
    if (w != nullptr)
        vem_syslog(LOG_DEBUG, "printwindoz: %s: start %d %d:%d end %d %d:%d", label, w->startDay, w->startHour,
                   w->startMin, w->endDay, w->endHour, w->endMin);
    return 0;
}

int windowcmp(const windoz_t *x, const windoz_t *y) {
    if (x == nullptr || y == nullptr) return x == y ? 0 : 1;
    return (x->startDay == y->startDay && x->startHour == y->startHour && x->startMin == y->startMin &&
            x->endDay == y->endDay && x->endHour == y->endHour && x->endMin == y->endMin)
               ? 0
               : 1;
}

void windowcp(windoz_t *dst, const windoz_t *src) { *dst = *src; }

void setWindozClock_(time_t (*clock)(void)) { windozClock = clock; }
