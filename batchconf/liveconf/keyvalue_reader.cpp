/*
 * Cuts the request string at ';' and stores each KEY=VALUE pair in the caller's key list, stopping
 * at the first pair it refuses. A pair passes from the reading loop through readPair, which finds
 * the key, and readValue, which checks and normalises the value, before putValue stores it. A
 * non-null val marks a key as given, and the duplicate check, the action check and the defined-key
 * test rest on that mark. The two share-list helpers work on a plain string and need no key list;
 * the bracket check expects the untrimmed value.
 */
#include "batchconf/liveconf/keyvalue_reader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/conf/word_reader.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/liveconf/live_messages.h"

namespace {

const char kReadFn[] = "LiC_readKeyValueString";

std::string trimmed(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && isspace(static_cast<unsigned char>(s[b]))) b++;
    while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) e--;
    return s.substr(b, e - b);
}

// A tab passes because it separates words like a space; bytes above 0x7f pass too, so UTF-8 text
// is not refused.
bool hasControl(const std::string &s) {
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
    return false;
}

// Checks one value as the pair reader does; the stored form in *out, or the
// refusal already appended.
bool readValue(const std::string &key, std::string value, char *msgBuf, std::string *out) {
    const char *k = key.c_str();
    // The pair was cut at its first '=', so one found here is at least the second: A=B=C arrives
    // as "B=C".
    if (value.find('=') != std::string::npos) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf,
                   "Key-value string contains more than one '=' after keyword <%s>", k);
        return false;
    }
    size_t lead = value.find_first_not_of(' ');
    if (lead == std::string::npos) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf, "Key-value string missing value after keyword <%s>", k);
        return false;
    }
    value.erase(0, lead);
    // In a configuration line '#' starts a comment, so the rest of the value would be lost when
    // read back.
    if (value.find('#') != std::string::npos) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf, "Key-value string contains special character \"#\" ");
        return false;
    }
    // A control character would reach the configuration files as a line break
    // or worse.
    if (hasControl(value)) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf,
                   "Key-value string contains a control character after keyword <%s>", k);
        return false;
    }
    value = trimmed(value);
    bool paren = false;
    // Only one outer pair is taken off: "(a b)" becomes "a b". "(a) (b)" leaves "a) (b", which the
    // search below refuses, and a lone "(" is too short to hold a pair.
    if (!value.empty() && value[0] == '(') {
        if (value.size() < 2 || value.back() != ')') {
            paren = true;
        } else {
            value = value.substr(1, value.size() - 2);
        }
    }
    if (paren || value.find_first_of("()") != std::string::npos) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf,
                   "'(' or ')' mismatched or used inside the value for keyword <%s>", k);
        return false;
    }
    // The readers take a word of at most 4095 characters whole, and a value
    // written in parentheses lends its first and last word one more each: a
    // longer word could not be read back as written.
    const size_t longest = kNextWordRoom_ - 3;
    // A single-word value gets both parentheses, so the limit is two below 4095, at 4093. Words
    // are measured one by one; the value as a whole has no limit here.
    size_t start = value.find_first_not_of(" \t");
    while (start != std::string::npos) {
        size_t end = value.find_first_of(" \t", start);
        if ((end == std::string::npos ? value.size() : end) - start > longest) {
            LiC_msglog(LOG_DEBUG, kReadFn, msgBuf,
                       "Key-value string contains a word longer than %d characters after keyword <%s>",
                       static_cast<int>(longest), k);
            return false;
        }
        start = end == std::string::npos ? end : value.find_first_not_of(" \t", end);
    }
    *out = trimmed(value);
    return true;
}

// One pair; false (error 35 set) when it is refused.
bool readPair(confKeyEnt *keyList, const char *word, char *msgBuf) {
    std::string pair(word);
    size_t eq = pair.find('=');
    std::string key = trimmed(pair.substr(0, eq));
    if (key.empty()) {
        // Blanks without '=' are passed over as an empty piece; "=5" has an '=' but no key and is
        // refused.
        if (eq == std::string::npos) return true;
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf, "Key-value string missing keyword ");
        return false;
    }
    int index = LiC_checkKeywords(keyList, key.c_str());
    if (index < 0) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf, "Key-value string contains unknown keyword <%s>", key.c_str());
        return false;
    }
    if (eq == std::string::npos) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf, "Key-value string missing '=' after keyword <%s>",
                   key.c_str());
        return false;
    }
    std::string value;
    if (!readValue(key, pair.substr(eq + 1), msgBuf, &value)) return false;
    // Values in the list before the call count as duplicates too, so the list must come in with
    // its values cleared. The new value is checked first, so a bad repeat is reported for its
    // value.
    if (keyList[index].val != nullptr) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf, "Key-value string contains duplicate keyword <%s>",
                   key.c_str());
        return false;
    }
    if (putValue(keyList, key.c_str(), value.c_str()) != 0) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf, "Key-value string contains unknown keyword <%s>", key.c_str());
        return false;
    }
    return true;
}

}  // namespace

void LiC_readKeyValueString(confKeyEnt *keyList, const char *keyValue, char *msgBuf) {
    vqberrno = 0;
    if (keyList == nullptr || msgBuf == nullptr) {
        LiC_msglog(LOG_DEBUG, kReadFn, msgBuf, "Parameters error at checking key-vaule string");
        vq_syslog(LOG_ERR, "%s: %s", kReadFn, msgBuf != nullptr ? msgBuf : "");
        vqberrno = VQBE_BAD_ARG;
        return;
    }
    if (keyValue == nullptr) return;
    // The word reader takes a writable cursor, so it runs over a copy and the caller's string
    // stays as it was.
    std::string text(keyValue);
    char *cursor = text.data();
    char *word;
    while ((word = getNextWordSet2(&cursor, ";")) != nullptr) {
        if (!readPair(keyList, word, msgBuf)) {
            vqberrno = VQBE_BAD_ARG;
            return;
        }
    }
}

// No upper bound is tested: the index must come from a lookup in the same list. Clearing the
// pointer lets the key be read again without counting as a duplicate.
void LiC_resetAKey(confKeyEnt *keyList, int index) {
    if (keyList == nullptr || index < 0) return;
    free(keyList[index].val);
    keyList[index].val = nullptr;
}

int LiC_isDefinedKey(const confKeyEnt *keyList, const char *name) {
    if (keyList == nullptr || name == nullptr) return 0;
    int index = LiC_checkKeywords(keyList, name);
    // A key holding an empty string counts as defined; only a null value does not.
    return index >= 0 && keyList[index].val != nullptr ? 1 : 0;
}

void LiC_chockStartingSemicolon(char *text) {
    if (text == nullptr) return;
    size_t n = 0;
    while (text[n] == ';' || isspace(static_cast<unsigned char>(text[n]))) n++;
    // The count of one more moves the terminator along; ";; A=1" becomes "A=1".
    if (n > 0) memmove(text, text + n, strlen(text + n) + 1);
}

int LiC_checkKeywordsActions(const liveKeyActions *table, int count, const confKeyEnt *keyList,
                             liveConfRequest *req, char *msgBuf) {
    if (table == nullptr || keyList == nullptr || req == nullptr || req->actions < 0 ||
        req->actions >= LIVECONF_NUM_ACTIONS) {
        LiC_msglog(LOG_DEBUG, "LiC_checkKeywordsActions", msgBuf, "Invalid keyword checking");
        return 0;
    }
    // Both deletions share one table column, so the action is mapped before the lookup; the
    // caller's request keeps the new action.
    if (req->actions == LIVECONF_ACT_DELETE2) req->actions = LIVECONF_ACT_DELETE;
    int result = 1;
    // Row i of the table belongs to entry i of the key list, so both must be in the same order.
    for (int i = 0; i < count && keyList[i].key != nullptr; i++) {
        if (keyList[i].val == nullptr || table[i][req->actions] != 0) continue;
        LiC_msglog(LOG_DEBUG, "LiC_checkKeywordsActions", msgBuf,
                   "Live reconfiguration does not support <%s> for the key <%s>",
                   LiC_dumpActions(req->actions, req->object_type), keyList[i].key);
        result = 0;
    }
    return result;
}

int LiC_trimQueueFairShare(char **value) {
    if (value == nullptr || *value == nullptr) return 1;
    char *v = *value;
    char *open = strchr(v, '[');
    char *close = strrchr(v, ']');
    if (open == nullptr || close == nullptr || close < open) {
        free(v);
        *value = nullptr;
        return 0;
    }
    // Taking the first '[' and the last ']' removes just the outer pair: USER_SHARES[[a,1] [b,2]]
    // becomes "[a,1] [b,2]".
    for (char *p = v; p <= open; p++) *p = ' ';
    *close = ' ';
    size_t b = 0, e = strlen(v);
    while (b < e && isspace(static_cast<unsigned char>(v[b]))) b++;
    while (e > b && isspace(static_cast<unsigned char>(v[e - 1]))) e--;
    memmove(v, v + b, e - b);
    v[e - b] = '\0';
    return 1;
}

int LiC_checkQueueFairShare(const char *value, char *msgBuf, int *code) {
    if (value == nullptr) return 1;
    const size_t kWord = 11;  // "USER_SHARES"
    int reason = 0;
    size_t len = strlen(value);
    if (len < kWord) {
        reason = -1;
    } else {
        const char *p = value + kWord;
        while (*p == ' ' || *p == '\t') p++;
        if (*p != '[') {
            reason = -1;
        } else {
            int opened = 1, closedCount = 0;
            char prev = '[';
            bool text = false, closed = false;
            for (p++; *p && reason == 0; p++) {
                char c = *p;
                if (isspace(static_cast<unsigned char>(c))) continue;
                if (closed) {
                    reason = -2;
                    break;
                }
                if (c != '[' && c != ']') {
                    text = true;
                    continue;
                }
                if (c == '[')
                    opened++;
                else
                    closedCount++;
                // Text belongs between '[' and the next ']'. In USER_SHARES[[a,1] b] the b stands
                // before a ']' that follows another ']', giving -3.
                if (text &&
                    ((prev == '[' && c == '[') || (prev == ']' && c == '[') || (prev == ']' && c == ']'))) {
                    reason = -3;
                    break;
                }
                if (opened == closedCount) closed = true;
                prev = c;
                text = false;
            }
            // USER_SHARES[[a,1] ends with two opened and one closed, so the list never closed: -4.
            if (reason == 0 && !closed) reason = -4;
        }
    }
    if (reason == 0) {
        if (msgBuf == nullptr && code != nullptr) *code = 1;
        return 1;
    }
    if (msgBuf != nullptr) {
        LiC_msglog(LOG_DEBUG, "LiC_checkQueueFairShare", msgBuf,
                   reason == -4 ? " <%s> in FAIRSHARE has missing or mismatched square brackets"
                                : "<%s> in FAIRSHARE has missing or mismatched square brackets",
                   value);
    } else if (code != nullptr) {
        *code = reason;
    }
    return 0;
}
