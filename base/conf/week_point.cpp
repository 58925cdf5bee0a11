#include "base/conf/week_point.h"

#include <cstdlib>

#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"

namespace {

// A non-negative integer over the whole text, or -1.
long nonNegative(const char *s) {
    if (!isint_(s)) return -1;
    long v = strtol(s, nullptr, 10);
    return v >= 0 ? v : -1;
}

// Cuts the text at its last colon; the part after it, or null without one.
char *cutLast(char *text) {
    char *colon = twc_strrchr(text, ':');
    if (colon == nullptr) return nullptr;
    *colon = '\0';
    return colon + 1;
}

// Reads an hour 0-23 into *hour; the value is stored before the range is
// checked.
int readHour(const char *s, float *hour) {
    long h = nonNegative(s);
    if (h < 0) return -1;
    *hour = static_cast<float>(h);
    return h <= 23 ? 0 : -1;
}

}  // namespace

int parse_time_ex(char *text, float *minute, float *hour, int *day) {
    float m0 = 0, h0 = 0;
    int d0 = 0;
    if (minute == nullptr) minute = &m0;
    if (hour == nullptr) hour = &h0;
    if (day == nullptr) day = &d0;
    *minute = 0;
    *hour = 0;
    *day = 0;
    if (text == nullptr) return -1;

    char *after = cutLast(text);
    if (after == nullptr) return readHour(text, hour);
    long m = nonNegative(after);
    if (m < 0) return -1;
    *minute = static_cast<float>(m);
    if (m > 59) return -1;

    after = cutLast(text);
    if (after == nullptr) return readHour(text, hour);
    if (readHour(after, hour) != 0) return -1;
    long d = nonNegative(text);
    if (d < 0) return -1;
    if (d == 0) d = 7;
    if (d > 7) return -1;
    *day = static_cast<int>(d);
    return 0;
}

int parse_time2(char *text, double *hours, int *day) {
    float minute = 0, hour = 0;
    int rc = parse_time_ex(text, &minute, &hour, day);
    if (hours != nullptr) *hours = hour + minute / 60.0;
    return rc;
}

int parse_time(char *text, float *hours, int *day) {
    float minute = 0, hour = 0;
    int rc = parse_time_ex(text, &minute, &hour, day);
    if (hours != nullptr) *hours = hour + minute / 60.0f;
    return rc;
}
