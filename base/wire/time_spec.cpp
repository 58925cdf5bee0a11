// Begin and end time expressions.
#include "base/wire/time_spec.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

namespace {

constexpr int kBadTime = 74;

int fail() {
    vqerrno = kBadTime;
    return -1;
}

// A decimal number of digits only; empty reads as 0; clamped.
int number(const std::string &s) {
    long v = 0;
    for (char c : s) {
        v = v * 10 + (c - '0');
        if (v > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(v);
}

std::vector<std::string> splitSlash(const std::string &s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = s.find('/', start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

int lastDay(int month, int year) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) return (year + 1900) % 4 == 0 ? 29 : 28;
    return days[month - 1];
}

}  // namespace

void checkThree(const char *text, char c, const char **first, const char **second, const char **third) {
    *first = *second = *third = nullptr;
    if (text == nullptr) return;
    *first = twc_strchr(text, c);
    if (*first) *second = twc_strchr(*first + 1, c);
    if (*second) *third = twc_strchr(*second + 1, c);
}

int checkChar(const char *text, const char **pos) {
    for (const char *p = text; *p; ++p) {
        if (!(*p >= '0' && *p <= '9') && *p != '/' && *p != ':') {
            if (pos) *pos = p;
            return 0;
        }
    }
    return 1;
}

int checkYear(int *year) {
    if (*year > 1900) *year -= 1900;
    if (*year >= 93 && *year <= 138) return 0;
    return fail();
}

int checkTime(int kind, int value) {
    int lo, hi;
    switch (kind) {
        case TS_FIELD_MINUTE:
            lo = 0;
            hi = 59;
            break;
        case TS_FIELD_HOUR:
            lo = 0;
            hi = 23;
            break;
        case TS_FIELD_DAY:
            lo = 1;
            hi = 31;
            break;
        case TS_FIELD_MONTH:
            lo = 1;
            hi = 12;
            break;
        default:
            return fail();
    }
    return value >= lo && value <= hi ? 0 : fail();
}

time_t mkTime(struct tm *fields, int flags, time_t base) {
    struct tm t = *fields;
    if (base != 0) {
        localtime_r(&base, &t);
        if (flags & TS_FIELD_MONTH) t.tm_mon -= fields->tm_mon;
        if (flags & TS_FIELD_DAY) t.tm_mday -= fields->tm_mday;
        if (flags & TS_FIELD_HOUR) t.tm_hour -= fields->tm_hour;
        if (flags & TS_FIELD_MINUTE) t.tm_min -= fields->tm_min;
        t.tm_isdst = -1;
    }
    int mon = t.tm_mon;
    int mday = t.tm_mday;
    time_t r = mktime(&t);
    if (r < 0) return fail();
    int moved = ((t.tm_mon - mon) % 12 + 12) % 12;
    if (moved == 1 && t.tm_mday != mday) return fail();
    return r;
}

time_t getToday(int which) {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    t.tm_hour = which ? 23 : 0;
    t.tm_min = which ? 59 : 0;
    t.tm_sec = which ? 59 : 0;
    t.tm_isdst = -1;
    return mktime(&t);
}

int checkBEtime(time_t begin, time_t end) { return end >= begin ? 0 : fail(); }

int getPtime(const char *text, int which, time_t base, char kind, time_t *out) {
    if (text == nullptr || !checkChar(text, nullptr)) return fail();
    const char *s1, *s2, *s3;
    checkThree(text, '/', &s1, &s2, &s3);
    if (s3 && twc_strchr(s3 + 1, '/')) return fail();
    if (s1 && s2 == s1 + 1) return fail();
    const char *colon = strchr(text, ':');
    if (colon && strchr(colon + 1, ':')) return fail();
    if (colon && ((colon > text && colon[-1] == '/') || colon[1] == '/')) return fail();
    if (colon && strchr(colon, '/')) return fail();  // a ':' before a '/'
    std::string t = text;
    if (s3 && !colon) {
        if (s3[1] != '0') return fail();
        t.resize(static_cast<size_t>(s3 - text));
    }

    struct tm f {};
    if (kind == 'w') {
        f.tm_year = 70;
        f.tm_mon = 0;
        f.tm_mday = 1;
    } else {
        time_t now = time(nullptr);
        localtime_r(&now, &f);
    }
    f.tm_sec = 0;
    f.tm_isdst = -1;
    int year = -1, month = -1, day = -1, hour = -1, minute = -1;
    int endSec = 0;  // seconds of an end time whose minutes are open

    if (colon) {
        size_t cpos = static_cast<size_t>(colon - text);
        std::string mins = t.substr(cpos + 1);
        std::vector<std::string> parts = cpos ? splitSlash(t.substr(0, cpos)) : std::vector<std::string>{};
        if (!mins.empty()) minute = number(mins);
        size_t n = parts.size();
        if (n >= 1 && !parts[n - 1].empty()) hour = number(parts[n - 1]);
        if (n >= 2 && !parts[n - 2].empty()) day = number(parts[n - 2]);
        if (n >= 3 && !parts[n - 3].empty()) month = number(parts[n - 3]);
        if (n >= 4 && !parts[n - 4].empty()) year = number(parts[n - 4]);
        if (n >= 4) endSec = 59;
        if (n == 0 && mins.empty()) return fail();
        if (hour >= 0) {
            f.tm_hour = hour;
            f.tm_min = minute >= 0 ? minute : (which ? 59 : 0);
            f.tm_sec = minute >= 0 ? 0 : (which ? endSec : 0);
        } else {
            if (minute < 0) return fail();
            f.tm_min = minute;
        }
    } else {
        std::vector<std::string> parts = splitSlash(t);
        size_t n = parts.size();
        bool dayDefault = false, yearDefault = false;
        if (n == 1) {
            day = number(parts[0]);
        } else if (parts[0].empty()) {
            day = number(parts[1]);
        } else if (n == 2) {
            int x = number(parts[0]);
            if (x <= 12)
                month = x;
            else
                year = x;
            if (!parts[1].empty()) {
                if (x <= 12)
                    day = number(parts[1]);
                else
                    month = number(parts[1]), dayDefault = true;
            } else if (x <= 12) {
                dayDefault = true;
            } else {
                yearDefault = true;
            }
        } else {
            int x = number(parts[0]);
            if (!parts[2].empty()) {
                year = x, month = number(parts[1]), day = number(parts[2]);
            } else if (x > 12) {
                year = x, month = number(parts[1]), dayDefault = true;
            } else {
                month = x, day = number(parts[1]);
            }
        }
        if (yearDefault) {
            month = which ? 12 : 1;
            day = which ? 31 : 1;
        }
        if (dayDefault) {
            if (checkTime(TS_FIELD_MONTH, month) < 0) return -1;
            int y = year;
            if (y >= 0 && checkYear(&y) < 0) return -1;
            day = which ? lastDay(month, y >= 0 ? y : f.tm_year) : 1;
        }
        f.tm_hour = which ? 23 : 0;
        f.tm_min = which ? 59 : 0;
        f.tm_sec = which ? 59 : 0;
    }

    int flags = 0;
    if (year >= 0) {
        if (checkYear(&year) < 0) return -1;
        if (kind == 'w') return fail();
        f.tm_year = year;
        flags |= TS_FIELD_YEAR;
    }
    if (month >= 0) {
        if (checkTime(TS_FIELD_MONTH, month) < 0) return -1;
        f.tm_mon = base ? month : month - 1;
        flags |= TS_FIELD_MONTH;
        if (kind == 'w') f.tm_year -= 1;
    }
    if (day >= 0) {
        if (checkTime(TS_FIELD_DAY, day) < 0) return -1;
        f.tm_mday = day;
        flags |= TS_FIELD_DAY;
        if (kind == 'w') f.tm_year -= 2;
    }
    if (hour >= 0) {
        if (checkTime(TS_FIELD_HOUR, hour) < 0) return -1;
        flags |= TS_FIELD_HOUR;
    }
    if (minute >= 0) {
        if (checkTime(TS_FIELD_MINUTE, minute) < 0) return -1;
        flags |= TS_FIELD_MINUTE;
    }
    time_t r = mkTime(&f, flags, base);
    if (r < 0) return -1;
    *out = r;
    return 0;
}

int getBEtime(const char *text, char kind, time_t interval[2]) {
    if (text == nullptr) return fail();
    const char *comma = strchr(text, ',');
    if (comma && strchr(comma + 1, ',')) return fail();
    if (comma == nullptr) {
        if (strchr(text, '.')) return fail();
        if (getPtime(text, 0, 0, kind, &interval[0]) < 0) return -1;
        if (getPtime(text, 1, 0, kind, &interval[1]) < 0) return -1;
        return checkBEtime(interval[0], interval[1]);
    }
    std::string parts[2] = {std::string(text, static_cast<size_t>(comma - text)), comma + 1};
    time_t now = time(nullptr);
    for (int which = 0; which < 2; ++which) {
        const std::string &p = parts[which];
        time_t *out = &interval[which];
        if (p.empty()) {
            *out = which ? now : 0;
        } else if (p == ".") {
            *out = now;
        } else if (p == "@") {
            *out = getToday(which);
        } else if (p.size() > 2 && (p[0] == '.' || p[0] == '@') && p[1] == '-') {
            time_t from = p[0] == '.' ? now : getToday(which);
            if (getPtime(p.c_str() + 2, which, from, kind, out) < 0) return -1;
        } else if (getPtime(p.c_str(), which, 0, kind, out) < 0) {
            return -1;
        }
    }
    return checkBEtime(interval[0], interval[1]);
}
