#include "batch/submit/warning_values.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "base/runtime/str_util.h"

char *parseWarningAction(const char *value) {
    if (value && strcmp(value, "CHKPNT") == 0) return putstr_("SIG_CHKPNT");
    return putstr_(value ? value : "");
}

int parseWarningPeriod(char *value) {
    if (!value) return -1;
    char *colon = strchr(value, ':');
    if (colon) *colon = '\0';
    int result = -1;
    if (isdigit(static_cast<unsigned char>(value[0]))) {
        int factor = colon ? 3600 : 60;
        int number = my_atoi(value, INT_MAX / factor, 0);
        if (number != INT_MAX) {
            result = number * factor;
            if (colon) {
                int minutes = my_atoi(colon + 1, (INT_MAX - result) / 60, -1);
                result = minutes == INT_MAX ? -1 : result + minutes * 60;
            }
        }
    }
    if (colon) *colon = ':';
    return result;
}
