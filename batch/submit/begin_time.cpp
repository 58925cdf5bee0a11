#include "batch/submit/begin_time.h"

#include <cstring>

#include "base/runtime/str_util.h"

int gettimefortoday(char *text, time_t *when) {
    time_t now = time(nullptr);
    *when = now;
    if (text == nullptr) return -1;
    struct tm tmv;
    localtime_r(&now, &tmv);
    tmv.tm_sec = 0;
    const int curHour = tmv.tm_hour, curMin = tmv.tm_min, curDay = tmv.tm_mday, curMon = tmv.tm_mon;

    // Fields from the right: minute, hour, day, month.
    int field[4];
    int n = 0;
    for (;;) {
        char *colon = strrchr(text, ':');
        const char *part = colon != nullptr ? colon + 1 : text;
        if (n == 4 || !isint_(part)) return -1;
        field[n++] = my_atoi(part, 2147483647, -2147483647);
        if (colon == nullptr) break;
        *colon = '\0';
    }
    if (n < 2) return -1;
    const int minute = field[0], hour = field[1];
    if (minute < 0 || minute > 59 || hour < 0 || hour > 23) return -1;
    auto before = [&](int day) {
        return day < curDay || (day == curDay && (hour < curHour || (hour == curHour && minute < curMin)));
    };
    tmv.tm_hour = hour;
    tmv.tm_min = minute;
    if (n >= 3) {
        const int day = field[2];
        if (day < 1 || day > 31) return -1;
        if (n == 3 && before(day)) tmv.tm_mon++;
        tmv.tm_mday = day;
    }
    if (n == 4) {
        const int month = field[3];
        if (month < 1 || month > 12) return -1;
        if (month - 1 < curMon || (month - 1 == curMon && before(field[2]))) tmv.tm_year++;
        tmv.tm_mon = month - 1;
    }
    tmv.tm_isdst = -1;
    *when = mktime(&tmv);
    return 0;
}
