/*
 * Turns lists of host names and patterns into one regular expression and leaves compiling and
 * matching to installed hooks. convertToRegExp rewrites '*' as '.*', splits the list into words,
 * has wordRegex build an anchored expression for each, joins them with '|' and passes the result
 * to the compile hook; checkCU_regExp later gives a handle to the match hook. The hooks, the
 * condensed flag and the static result buffers live in g_patterns, so hooks must be installed
 * before the first conversion. The other functions split bracket lists, list a group's hosts as
 * text and share member-list pointers between group tables.
 */
#include "batchconf/usershosts/host_patterns.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batch/core/batch_errno.h"
#include "batch/objmsg/msg_usergroup.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/token_lists.h"

namespace {

const int E_NOMEM = 55;
const int E_BADREGEXP = 249;

// rangeBuf and regexBuf back the texts returned by toRegForRange and rangeToRegex, so callers here
// copy a result into a std::string before the next call.
struct hostPatternState {
    regCompFunc_t regComp = nullptr;
    regExecFunc_t regExec = nullptr;
    hgUpdFunc_t hgUpd = nullptr;
    int condHostGroup = 0;
    char rangeBuf[10]{};
    char regexBuf[2048]{};
};

hostPatternState g_patterns;

// One bound of a bracket: at most 9 digits and nothing else.
bool readBound(const std::string &text, int &value) {
    // Nine digits keep the value at 999999999 or less, which fits a 32-bit int, so atoi cannot
    // overflow.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = atoi(text.c_str());
    return true;
}

// The expression of a bracket's contents: a number, or two joined by '-'.
bool bracketRegex(const std::string &inside, std::string &out) {
    // "7" and "0" pass, "07" does not. "1-2-3" fails because "2-3" is not all digits, and "1,3"
    // fails on the comma, so a comma list has to go through splitBracketList first.
    size_t dash = inside.find('-');
    int low = 0;
    if (dash == std::string::npos) {
        if (!readBound(inside, low) || (inside.size() > 1 && inside[0] == '0')) return false;
        out = inside;
        return true;
    }
    std::string first = inside.substr(0, dash);
    std::string second = inside.substr(dash + 1);
    int high = 0;
    if (!readBound(first, low) || !readBound(second, high)) return false;
    // Zero may be the lower bound but may not start the upper one: 0-5 passes, while 05-9, 5-5 and
    // 9-5 are refused. This also keeps the low < high that rangeToRegex needs.
    if ((first.size() > 1 && first[0] == '0') || second[0] == '0' || low >= high) return false;
    out = rangeToRegex(low, high);
    return true;
}

// The expression of one word of the list; false for a bad pattern.
bool wordRegex(const std::string &word, std::string &out) {
    size_t open = word.find('[');
    size_t close = open == std::string::npos ? std::string::npos : word.find(']', open + 1);
    // One bracket pair per word is the limit: "a[1]b[2]" is refused.
    if (close != std::string::npos && word.find('[', close + 1) != std::string::npos) return false;
    if (isRegExp(word.c_str())) {
        out = "^";
        if (close != std::string::npos) {
            std::string inner;
            if (!bracketRegex(word.substr(open + 1, close - open - 1), inner)) return false;
            // host[8-12] becomes ^host([8-9]|1[0-2]) at this point.
            out += word.substr(0, open) + inner + word.substr(close + 1);
        } else {
            out += word;
        }
        // The added tail lets the name end here or go on with a domain, so host[1] does not match
        // host12. A word ending in '*' already accepts any rest.
        if (word.back() != '*') out += "($|[.].*)";
        return true;
    }
    // The domain is cut at the first dot: "hosta.example" gives ^hosta$|^hosta[.].* and so matches
    // hosta under any domain.
    std::string name = word.substr(0, word.find('.'));
    out = "^" + name + "$|^" + name + "[.].*";
    return true;
}

// Appends the number zero-filled to `width` digits (width 0: as is).
void appendNumber(std::string &out, long value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), '0');
    out += digits;
}

}  // namespace

int isRegExp(const char *word) {
    if (!word) return 0;
    if (strchr(word, '*')) return 1;
    const char *open = strchr(word, '[');
    return open && strchr(open + 1, ']') ? 1 : 0;
}

int searchAsterik(const char *list) { return hasToken_(list, "*"); }

char *toRegForRange(int low, int high) {
    if (low == high)
        snprintf(g_patterns.rangeBuf, sizeof(g_patterns.rangeBuf), "%d", low);
    else
        snprintf(g_patterns.rangeBuf, sizeof(g_patterns.rangeBuf), "[%d-%d]", low, high);
    return g_patterns.rangeBuf;
}

// Builds the alternatives in three parts: numbers sharing low's leading digits, numbers sharing
// high's, and the full blocks between them. For 8 to 123 the first part gives [8-9] and
// [1-9][0-9], the second 12[0-3] and 1[0-1][0-9], and no block is left between.
char *rangeToRegex(int low, int high) {
    long lo = low, hi = high;
    std::string hiDigits = std::to_string(hi);
    int n = static_cast<int>(hiDigits.size());
    std::string loDigits;
    // Padding lines the digits up by place. Without it 1 and 12 would seem to share the prefix 1;
    // as 01 and 12 they share none.
    appendNumber(loDigits, lo, n);
    // The common prefix: the run of equal digits at the high end.
    int prefixLen = 0;
    for (int i = 0; i < n && loDigits[i] == hiDigits[i]; i++) prefixLen++;
    std::string out;
    bool prefix = prefixLen > 0;
    if (prefix) {
        long scale = 1;
        for (int i = 0; i < n - prefixLen; i++) scale *= 10;
        long head = atol(hiDigits.substr(0, prefixLen).c_str());
        // The shared digits go in front of the parenthesis and only the rest is worked on: 120 to
        // 135 leaves 20 to 35 and ends as 1(2[0-9]|3[0-5]).
        lo -= head * scale;
        hi -= head * scale;
        n -= prefixLen;
        out = hiDigits.substr(0, prefixLen);
    }
    out += "(";
    bool first = true;
    auto alternative = [&](const std::string &alt) {
        if (!first) out += "|";
        out += alt;
        first = false;
    };
    std::string tail;
    for (int i = 0; i <= n - 2; i++) {
        int d = static_cast<int>(lo % 10);
        lo /= 10;
        // On the last digit the range starts at d itself. On higher digits d is already covered by
        // the alternative before, so it starts at d + 1, and a 9 there leaves nothing to add.
        if (d < 9 || tail.empty()) {
            int k = tail.empty() ? 0 : 1;
            std::string alt;
            // After a prefix the zeros must be kept: 1005 to 1020 needs 10(0[5-9]|...). Without a
            // prefix a zero head is dropped, because the numbers carry no leading zeros.
            if (prefix)
                appendNumber(alt, lo, n - i - 1);
            else if (lo != 0)
                appendNumber(alt, lo, 0);
            alt += toRegForRange(d + k, 9);
            alternative(alt + tail);
        }
        tail += "[0-9]";
    }
    tail.clear();
    for (int i = 0; i <= n - 2; i++) {
        int d = static_cast<int>(hi % 10);
        hi /= 10;
        // Mirror of the loop above: the last digit runs from 0 to d, higher digits stop at d - 1,
        // and a 0 there adds nothing.
        if (d > 0 || tail.empty()) {
            int k = tail.empty() ? 0 : 1;
            std::string alt;
            // No padding is needed, because the first digit left in high is larger than low's at
            // that place and so is never 0.
            appendNumber(alt, hi, 0);
            alt += toRegForRange(0, d - k);
            alternative(alt + tail);
        }
        tail += "[0-9]";
    }
    int x = static_cast<int>(lo), y = static_cast<int>(hi);
    int k = tail.empty() ? 0 : 1;
    // Blocks whose leading digit lies strictly between x and y. 15 to 38 adds 2[0-9] and 15 to 48
    // adds [2-3][0-9]; neighbouring digits add nothing. With an empty tail only one digit differs,
    // so both ends are included: 3 to 7 gives ([3-7]).
    if (!tail.empty() && x + 1 == y - 1) {
        alternative(std::to_string(x + 1) + tail);
    } else if (y - x > 1 || tail.empty()) {
        char buf[32];
        snprintf(buf, sizeof(buf), "[%d-%d]", x + k, y - k);
        alternative(buf + tail);
    }
    out += ")";
    snprintf(g_patterns.regexBuf, sizeof(g_patterns.regexBuf), "%s", out.c_str());
    return g_patterns.regexBuf;
}

// "h[1,3-5]x" gives " h[1]x h[3-5]x". Only the first bracket pair is split; a later one is
// repeated unchanged in the suffix of every piece.
char *splitBracketList(const char *pattern, int) {
    if (!pattern) return nullptr;
    const char *open = strchr(pattern, '[');
    const char *close = open ? strchr(open + 1, ']') : nullptr;
    if (!close) return nullptr;
    std::string prefix(pattern, open);
    std::string elements(open + 1, close);
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t comma = elements.find(',', start);
        std::string element = elements.substr(start, comma == std::string::npos ? comma : comma - start);
        out += " " + prefix + "[" + element + "]" + (close + 1);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    char *result = strdup(out.c_str());
    if (!result) vqberrno = E_NOMEM;
    return result;
}

// The caller must go on with the returned pointer, since realloc may move the text. For the same
// reason append must not point into text.
char *mycat(char *text, const char *append, const char *caller) {
    if (!append) return text;
    size_t have = text ? strlen(text) : 0;
    auto *grown = static_cast<char *>(realloc(text, have + strlen(append) + 1));
    if (!grown) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, caller ? caller : "mycat", "mycat");
        vqberrno = E_NOMEM;
        return text;
    }
    strcpy(grown + have, append);
    return grown;
}

char *convertToRegExp(const char *list) {
    if (!list) return nullptr;
    // Tested on the whole list first, so one lone "*" outweighs every other word, even a bad
    // pattern. checkCU_regExp answers 0 for the empty handle, so callers have to treat it as a
    // case of its own.
    if (searchAsterik(list)) {
        char *empty = strdup("");
        if (!empty) vqberrno = E_NOMEM;
        return empty;
    }
    std::string text;
    for (const char *p = list; *p; p++) {
        // Turns "node*" into "node.*" before the split, so wordRegex sees '*' in regular
        // expression form.
        if (*p == '*') text += '.';
        text += *p;
    }
    tokenWords words(text.c_str());
    if (words.count == 0 && vqberrno == E_NOMEM) return nullptr;
    std::string expression;
    for (int i = 0; i < words.count; i++) {
        std::string part;
        // One bad word fails the whole list; the good words before it are dropped.
        if (!wordRegex(words.list[i], part)) {
            vqberrno = E_BADREGEXP;
            return nullptr;
        }
        if (i > 0) expression += "|";
        expression += part;
    }
    if (logclass & LC_TRACE)
        vq_syslog(LOG_DEBUG, "%s: Converted <%s> to <%s>", "convertToRegExp", list, expression.c_str());
    // Tested after the words are built, so a bad pattern is reported as 249 even without a hook. A
    // missing hook returns null and sets no batch error.
    if (!g_patterns.regComp) return nullptr;
    char *handle = g_patterns.regComp(expression.c_str());
    if (!handle) vqberrno = E_BADREGEXP;
    return handle;
}

void setRegCompFunc(regCompFunc_t func) { g_patterns.regComp = func; }
void setRegExecFunc(regExecFunc_t func) { g_patterns.regExec = func; }
void setHGUpdFunc(hgUpdFunc_t func) { g_patterns.hgUpd = func; }
regCompFunc_t getRegCompFunc_(void) { return g_patterns.regComp; }
regExecFunc_t getRegExecFunc_(void) { return g_patterns.regExec; }
hgUpdFunc_t getHGUpdFunc_(void) { return g_patterns.hgUpd; }

int updateLocalHostGroups(hostConf *conf) {
    if (!conf) return 1;
    // Groups are paired by position and names are not compared, so both tables must hold them in
    // the same order; the shorter one ends the loop.
    for (int i = 0; i < hostsReader_.numofhgroups && i < conf->numHgroups; i++)
        if (hostsReader_.hostgroups[i]) hostsReader_.hostgroups[i]->memberList = conf->hgroups[i].memberList;
    return 1;
}

int updateLocalHGInfoEnt(groupInfoEnt *group) {
    if (!group || !group->group) return 1;
    for (int i = 0; i < hostsReader_.numofhgroups; i++) {
        groupInfoEnt *g = hostsReader_.hostgroups[i];
        // Every entry of that name is updated, not just the first, and the record itself is
        // skipped.
        if (g && g != group && g->group && strcmp(g->group, group->group) == 0)
            g->memberList = group->memberList;
    }
    return 1;
}

int syncupMemberList(groupInfoEnt *group) {
    // Called before the null test below because it accepts a null group itself.
    updateLocalHGInfoEnt(group);
    hostConf *conf = currentHostConf_();
    if (!group || !group->group || !conf) return 1;
    for (int i = 0; i < conf->numHgroups; i++) {
        groupInfoEnt *g = &conf->hgroups[i];
        if (g != group && g->group && strcmp(g->group, group->group) == 0) g->memberList = group->memberList;
    }
    return 1;
}

int haveCondHostGroup(void) { return g_patterns.condHostGroup; }
void setCondHostGroup_(int value) { g_patterns.condHostGroup = value; }

groupInfoEnt *getCU_HostGrpInfoEnt(const char *name) { return findHostGroup(name); }
hostPartInfoEnt *getCU_HpartData(const char *name) { return findHpart(name); }

int checkCU_regExp(const char *handle, const char *name) {
    if (!handle || !handle[0] || !name || !name[0] || !g_patterns.regExec) return 0;
    return g_patterns.regExec(handle, name);
}

char *getCU_regExp(const char *list) { return list && list[0] ? convertToRegExp(list) : nullptr; }

char *expandCU_regExp(const char *pattern, int count) {
    return pattern && pattern[0] ? splitBracketList(pattern, count) : nullptr;
}

int expandHostgroup(char **result, const char *groupName) {
    if (!result) return 0;
    *result = nullptr;
    int count = 0;
    // vqberrno is cleared so that an old 55 is not taken for a failure of expandGrp, and the
    // earlier value is put back if the call set nothing.
    int saved = vqberrno;
    vqberrno = 0;
    char **hosts = expandGrp(groupName, &count, 2);
    if (!hosts && vqberrno == E_NOMEM) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, "expandHostgroup", "realloc");
        return -1;
    }
    if (vqberrno == 0) vqberrno = saved;
    std::string text;
    for (int i = 0; i < count; i++) text += std::string(hosts[i]) + " ";
    freeStringArray(hosts, count);
    if (text.empty()) return 0;
    *result = strdup(text.c_str());
    if (!*result) {
        vq_syslog(LOG_ERR, MSG_FAILED_M, "expandHostgroup", "realloc");
        vqberrno = E_NOMEM;
        return -1;
    }
    return 0;
}
