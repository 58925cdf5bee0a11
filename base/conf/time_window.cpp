/*
 * Filters a blank-separated list of time windows down to the ones that parse, keeping their
 * original spelling. parsewindow takes one word at a time and gives a scratch copy to validWindow,
 * which splits it at the first dash and has parse_time_conf read both ends. The hours and days
 * read serve only the check; the text is what is returned. A rejected window is logged and
 * skipped, so the others survive it.
 */
#include "base/conf/time_window.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/conf_msg.h"
#include "base/conf/line_reader.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"

namespace {

// The integer of a part when it passes the integer test and lies in 0..max.
bool part(const char *text, int max, int *value) {
    if (!isint_(text)) return false;
    int v = atoi(text);
    if (v < 0 || v > max) return false;
    *value = v;
    return true;
}

}  // namespace

int parse_time_conf(char *text, float *hour, int *day) {
    *day = 0;
    *hour = 0.0f;
    // Both outputs are already 0 here and stay 0 on every failure, because they are assigned only
    // after all fields have passed.
    if (text == nullptr) return -1;
    int h = 0, m = 0, d = 0;
    // Fields are peeled off from the right: "0:8:30" gives minute 30, then hour 8, then day "0",
    // which ends as day 7 and hour 8.5.
    char *colon = strrchr(text, ':');
    if (colon == nullptr) {
        if (!part(text, 23, &h)) return -1;
        *hour = static_cast<float>(h);
        return 0;
    }
    *colon = '\0';
    if (!part(colon + 1, 59, &m)) return -1;
    char *second = strrchr(text, ':');
    if (second != nullptr) {
        *second = '\0';
        if (!part(second + 1, 23, &h)) return -1;
        if (!isint_(text)) return -1;
        d = atoi(text);
        if (d < 0) return -1;
        if (d == 0) d = 7;
        if (d > 7) return -1;
    } else if (!part(text, 23, &h)) {
        return -1;
    }
    *day = d;
    *hour = static_cast<float>(h) + static_cast<float>(m) / 60.0f;
    return 0;
}

int validWindow(char *window, const char *sectionName) {
    const char *bad = "Bad time expression in %s";
    char *dash = window != nullptr ? strchr(window, '-') : nullptr;
    if (dash == nullptr) {
        vq_syslog(LOG_ERR, confMsg(23, 5166, bad), sectionName);
        return -1;
    }
    *dash = '\0';
    float endHour, beginHour;
    int endDay, beginDay;
    if (parse_time_conf(dash + 1, &endHour, &endDay) < 0 ||
        parse_time_conf(window, &beginHour, &beginDay) < 0) {
        vq_syslog(LOG_ERR, confMsg(23, 5166, bad), sectionName);
        return -1;
    }
    // Day 0 means that none was written, so this compares whether both ends name a day:
    // "8:00-18:00" passes, "5:8:00-18:00" does not.
    if ((beginDay != 0) == (endDay != 0)) return 0;
    vq_syslog(LOG_ERR, confMsg(23, 5169, "Ambiguous time in %s"), sectionName);
    return -1;
}

char *parsewindow(const char *windows, const char *fileName, int *lineNum, const char *sectionName) {
    if (windows == nullptr) return nullptr;
    std::string result;
    std::string list = windows;
    char *cursor = list.data();
    char *word;
    while ((word = getNextWord_(&cursor)) != nullptr) {
        std::string copy = word;
        std::string scratch = copy;
        // The check cuts its text at the dash and colons, so copy stays whole for the message and
        // the result.
        if (validWindow(scratch.data(), sectionName) < 0) {
            vq_syslog(LOG_ERR,
                      confMsg(23, 5165, "File %s section %s at line %d: Bad time expression <%s>; ignored."),
                      fileName, sectionName, lineNum != nullptr ? *lineNum : 0, copy.c_str());
            vqerrno = 68;
            continue;
        }
        if (!result.empty()) result += ' ';
        result += copy;
    }
    if (result.empty()) return nullptr;
    char *out = strdup(result.c_str());
    if (out == nullptr) vqerrno = 23;
    return out;
}
