/*
 * Checks a list of time windows and joins the valid ones, unchanged, into a new string. Control
 * runs from parsewindow, which cuts the list into words, through validWindow, which separates
 * begin from end, to parse_time_conf, which turns each end into an hour and a day. Failure travels
 * back as -1, and parsewindow then logs the place, sets vqerrno and goes on with the next word.
 */
#include "base/conf/time_windows.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/vq_errno.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"

namespace {

const int E_BADWINDOW = 68;

// The value is stored before its range is checked, so only a true result makes it usable.
bool readPart(const char *text, int max, int &value) {
    if (!isint_(text)) return false;
    value = atoi(text);
    return value >= 0 && value <= max;
}

}  // namespace

int parse_time_conf(char *text, float *hour, int *day) {
    *hour = 0.0f;
    *day = 0;
    // Searching from the right finds the minute first: "5:17:45" yields 45, then 17, then day 5,
    // and the hour becomes 17.75.
    char *colon = strrchr(text, ':');
    int h = 0, m = 0;
    if (!colon) {
        if (!readPart(text, 23, h)) return -1;
        *hour = static_cast<float>(h);
        return 0;
    }
    *colon = '\0';
    if (!readPart(colon + 1, 59, m)) return -1;
    char *second = strrchr(text, ':');
    if (second) {
        *second = '\0';
        int d = 0;
        if (!readPart(second + 1, 23, h) || !isint_(text)) return -1;
        d = atoi(text);
        if (d < 0) return -1;
        // Turning a written 0 into 7 leaves day 0 free to mean that no day was given, which
        // validWindow relies on.
        if (d == 0) d = 7;
        if (d > 7) return -1;
        *day = d;
    } else if (!readPart(text, 23, h)) {
        return -1;
    }
    *hour = static_cast<float>(h) + static_cast<float>(m) / 60.0f;
    return 0;
}

int validWindow(char *window, const char *section) {
    const char *bad = _i18n_msg_get(vq_catd, 23, 5166, "Bad time expression in %s");
    char *dash = strchr(window, '-');
    if (!dash) {
        vq_syslog(LOG_ERR, bad, section);
        return -1;
    }
    *dash = '\0';
    float h1 = 0, h2 = 0;
    int d1 = 0, d2 = 0;
    if (parse_time_conf(dash + 1, &h2, &d2) < 0 || parse_time_conf(window, &h1, &d1) < 0) {
        vq_syslog(LOG_ERR, bad, section);
        return -1;
    }
    // Both ends must have a day or both lack one; "1:8:00-18:00" gives days 1 and 0 and is refused
    // as ambiguous.
    if ((d1 != 0) == (d2 != 0)) return 0;
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 23, 5169, "Ambiguous time in %s"), section);
    return -1;
}

char *parsewindow(const char *list, const char *fileName, int *lineNum, const char *section) {
    if (!list) return nullptr;
    if (!section) section = "";
    std::string result;
    std::string copy = list;
    char *cursor = copy.data();
    char *word;
    while ((word = getNextWord_(&cursor)) != nullptr) {
        // validWindow writes NULs into its text, so it gets this copy and word remains intact for
        // the log and the result.
        std::string scratch = word;
        if (validWindow(scratch.data(), section) < 0) {
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, 23, 5165,
                                    "File %s section %s at line %d: Bad time expression <%s>; ignored."),
                      fileName ? fileName : "", section, lineNum ? *lineNum : 0, word);
            vqerrno = E_BADWINDOW;
            continue;
        }
        if (!result.empty()) result += " ";
        result += word;
    }
    return result.empty() ? nullptr : strdup(result.c_str());
}
