/*
 * Splits a queue's user list at its first '~': what stands before it is copied as the admitted
 * part, and the words from there on, stripped of their '~', form the excluded part. "ann bob ~carl
 * ~dan" gives "ann bob " and " carl dan".
 */
#include "batchconf/paramsqueues/user_exclusions.h"

#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "batchconf/usershosts/conf_msg.h"

int extractUserList(const char *value, char *admitted, char *excluded) {
    if (!admitted || !excluded) return 0;
    admitted[0] = excluded[0] = '\0';
    if (!value) return 0;
    std::string text(value);
    size_t tilde = text.find('~');
    // Both parts are no longer than the value, so the caller's buffers hold them.
    std::string in = text.substr(0, tilde);
    memcpy(admitted, in.c_str(), in.size() + 1);
    if (tilde == std::string::npos) return 0;
    std::string out;
    char *cursor = text.data() + tilde;
    while (char *word = getNextWord_(&cursor)) {
        // Behind the first '~' each word needs its own: in "~carl dan" the word dan lands in
        // neither part.
        if (word[0] != '~') {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5466,
                               "%s: Expect an exclusive user/user group '~%s' in queue user list, but with "
                               "'%s'"),
                      "extractUserList", word, word);
            continue;
        }
        if (strcmp(word + 1, "all") == 0) {
            vq_syslog(LOG_ERR, CONF_MSG(13, 5467, "%s: %s is not allowed as a queue user"), "extractUserList",
                      "~all");
            continue;
        }
        // The blank takes the place of the '~', so a word does not grow.
        out += ' ';
        out += word + 1;
    }
    memcpy(excluded, out.c_str(), out.size() + 1);
    return 0;
}
