/*
 * Parses a limit value of one or two words into a default and a maximum. Bad words and a default
 * above the maximum are logged and set vqberrno to 98, but the return is 0 in every case, so
 * callers must look at the fields or vqberrno. INT_MAX in a field marks a word that could not be
 * used.
 */
#include "batchconf/paramsqueues/paired_limits.h"

#include <climits>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"

int parseDefMaxLimit(int *defLimit, int *maxLimit, const char *fileName, int *lineNum, const char *fn, int,
                     const char *keyword, const char *value) {
    if (!defLimit || !maxLimit || !value) return 0;
    const char *file = fileName ? fileName : "";
    const char *key = keyword ? keyword : "";
    fn = fn ? fn : "";
    int line = lineNum ? *lineNum : 0;
    std::string text(value);
    char *cursor = text.data();
    char *word = getNextWord_(&cursor);
    // An empty value leaves both limits untouched.
    if (!word) return 0;
    // Copied before the next call to the word reader, so the first word no longer depends on its
    // result.
    std::string first(word);
    char *second = getNextWord_(&cursor);
    // A single word is the maximum; only a second word turns the first into the default.
    const char *maxWord = first.c_str();
    if (second) {
        *defLimit = my_atoi(first.c_str(), INT_MAX, 0);
        if (*defLimit == INT_MAX) {
            vq_syslog(
                LOG_ERR,
                CONF_MSG(
                    13, 5387,
                    "%s: File %s in section Queue at line %d: Default value <%s> of %s is not an integer "
                    "between 0 and %d; ignored."),
                fn, file, line, first.c_str(), key, INT_MAX);
            vqberrno = 98;
        }
        maxWord = second;
    }
    *maxLimit = my_atoi(maxWord, INT_MAX, 0);
    if (*maxLimit == INT_MAX) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5388,
                     "%s: File %s in section Queue at line %d: Maximum value <%s> of %s is not an integer "
                     "between 0 and %d; ignored."),
            fn, file, line, maxWord, key, INT_MAX);
        vqberrno = 98;
    }
    // Refused limits are kept out of the comparison. "200 100" gives default 200 and maximum 100,
    // so the default becomes 100. With one word the default is whatever the caller's field already
    // held, so that field must be set beforehand.
    if (*defLimit != INT_MAX && *maxLimit != INT_MAX && *maxLimit < *defLimit) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5112,
                     "%s: File %s in section Queue at line %d: The default %s %d should not be greater than "
                     "the max %d; ignoring the default and using max value also as default %s"),
            fn, file, line, key, *defLimit, *maxLimit, key);
        *defLimit = *maxLimit;
        vqberrno = 98;
    }
    return 0;
}
