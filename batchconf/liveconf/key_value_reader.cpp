/*
 * Checks and unwraps the share list of the FAIRSHARE key. The check walks the text once and leaves
 * it unchanged; the trim rewrites the caller's heap buffer in place, or frees it. The trim looks
 * only for an outer pair of brackets and the check expects the keyword still in front, so the
 * check has to come before the trim.
 */
#include "batchconf/liveconf/key_value_reader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/runtime/log.h"
#include "batchconf/liveconf/live_messages.h"

namespace {

bool blank(char ch) { return isspace(static_cast<unsigned char>(ch)) != 0; }

// The reason code of the bracket walk, 1 when well formed.
int bracketReason(const char *value) {
    const size_t kw = strlen("USER_SHARES");
    if (strlen(value) < kw) return -1;
    const char *p = value + kw;
    while (*p == ' ' || *p == '\t') p++;
    if (*p != '[') return -1;
    int open = 1, close = 0;
    char prev = '[';
    bool text = false, closed = false;
    for (p++; *p != '\0'; p++) {
        if (closed) {
            if (!blank(*p)) return -2;
            continue;
        }
        if (*p != '[' && *p != ']') {
            if (!blank(*p)) text = true;
            continue;
        }
        if (*p == '[')
            open++;
        else
            close++;
        // Text may stand only between a '[' and the ']' right after it. In USER_SHARES[[a,1] b
        // [c,2]] the b lies between ']' and '[', which gives -3; blanks there do not set text.
        if (text && ((prev == '[' && *p == '[') || (prev == ']' && *p == '[') || (prev == ']' && *p == ']')))
            return -3;
        if (open == close) closed = true;
        prev = *p;
        text = false;
    }
    return closed ? 1 : -4;
}

}  // namespace

int LiC_trimQueueFairShare(char **value) {
    if (value == nullptr || *value == nullptr) return 1;
    char *s = *value;
    char *open = strchr(s, '[');
    char *close = strrchr(s, ']');
    if (open == nullptr || close == nullptr || close < open) {
        free(s);
        *value = nullptr;
        return 0;
    }
    for (char *p = s; p <= open; p++) *p = ' ';
    *close = ' ';
    char *start = s;
    while (blank(*start)) start++;
    size_t len = strlen(start);
    while (len > 0 && blank(start[len - 1])) len--;
    // The kept text can overlap its new place, so memmove is needed; the result is never longer
    // than the input.
    memmove(s, start, len);
    s[len] = '\0';
    return 1;
}

int LiC_checkQueueFairShare(const char *value, char *msgBuf, int *code) {
    if (value == nullptr) return 1;
    int reason = bracketReason(value);
    if (reason == 1) {
        if (msgBuf == nullptr && code != nullptr) *code = 1;
        return 1;
    }
    if (msgBuf != nullptr)
        LiC_msglog(LOG_DEBUG, "LiC_checkQueueFairShare", msgBuf,
                   reason == -4 ? " <%s> in FAIRSHARE has missing or mismatched square brackets"
                                : "<%s> in FAIRSHARE has missing or mismatched square brackets",
                   value);
    else if (code != nullptr)
        *code = reason;
    return 0;
}
