#include "batch/submit/be_times.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/runtime/clock.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "batch/submit/submit_rec.h"

namespace {

// The shared conversion; `newRules` selects the gettimeforTodayNew grammar.
int convertTime(char *text, time_t *t, bool newRules) {
    const time_t now = vq_time_();
    *t = now;
    if (text == nullptr) return -1;
    struct tm tmv;
    localtime_r(&now, &tmv);
    tmv.tm_sec = 0;
    const int curHour = tmv.tm_hour, curMin = tmv.tm_min, curDay = tmv.tm_mday, curMon = tmv.tm_mon;

    // Fields from the right.
    std::vector<int> f;
    const int maxFields = newRules ? 5 : 4;
    for (;;) {
        char *colon = strrchr(text, ':');
        char *field = colon != nullptr ? colon + 1 : text;
        if (!isint_(field)) return -1;
        f.push_back(atoi(field));
        if (static_cast<int>(f.size()) > maxFields) return -1;
        if (colon == nullptr) break;
        *colon = '\0';
    }
    const int n = static_cast<int>(f.size());
    if (n < 2) return -1;
    const int minute = f[0], hour = f[1];
    if (minute < 0 || minute > 59 || hour < 0 || hour > 23) return -1;
    if (newRules && n == 2 && (hour < curHour || (hour == curHour && minute < curMin))) tmv.tm_mday++;
    tmv.tm_hour = hour;
    tmv.tm_min = minute;
    if (n >= 3) {
        const int day = f[2];
        if (day < 1 || day > 31) return -1;
        if (n == 3 &&
            (day < curDay || (day == curDay && (hour < curHour || (hour == curHour && minute < curMin)))))
            tmv.tm_mon++;
        tmv.tm_mday = day;
    }
    if (n == 4) {
        const int mon = f[3] - 1;
        if (mon < 0 || mon > 11) return -1;
        if (mon < curMon ||
            (mon == curMon &&
             (f[2] < curDay || (f[2] == curDay && (hour < curHour || (hour == curHour && minute < curMin))))))
            tmv.tm_year++;
        tmv.tm_mon = mon;
    }
    if (n == 5) {
        if (f[3] < 1 || f[3] > 12 || f[4] < 1970) return -1;
        tmv.tm_mon = f[3] - 1;
        tmv.tm_year = f[4] - 1900;
    }
    tmv.tm_isdst = -1;
    const time_t res = mktime(&tmv);
    *t = res;
    if (newRules && (res < 0 || static_cast<long long>(res) > 2147483646LL)) return -2;
    return 0;
}

}  // namespace

int gettimeforTodayNew(char *text, time_t *t) { return convertTime(text, t, true); }

int gettimefortoday(char *text, time_t *t) { return convertTime(text, t, false); }

int gettimefor(char *text, time_t *t) {
    const int cc = gettimefortoday(text, t);
    if (cc == 0 && *t < vq_time_()) *t += 86400;
    return cc;
}

void prtBETime_(const submit *req) {
    if (logclass & (LC_SCHED | LC_EXEC | LC_TRACE))
        vq_syslog(LOG_DEBUG1, "%s: Entering this routine...", "prtBETime_");
    if (req->beginTime > 0) {
        time_t bt = req->beginTime;
        fprintf(stderr, _i18n_msg_get(vq_catd, 13, 404, "Job will be scheduled after %s\n"),
                i18n_ctime(vq_catd, 1, &bt));
    }
    if (req->termTime > 0) {
        time_t tt = req->termTime;
        fprintf(stderr, _i18n_msg_get(vq_catd, 13, 405, "Job will be terminated by %s\n"),
                i18n_ctime(vq_catd, 1, &tt));
    }
}
