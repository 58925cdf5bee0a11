/*
 * Checks configuration values one parameter at a time and brings accepted ones into a normal form.
 * The checkers share the small string helpers at the top but do not follow one return convention:
 * some rewrite the caller's buffer, some hand out an allocated string, and parseRemoveHungJob and
 * setAdminIds store their outcome in the globals below. Dropped parts are mostly logged and marked
 * with vqberrno 98, while the return value tells whether the rest can be used. checkEnvVars relies
 * on checkEnvPair for each of its pairs; the other checkers stand alone.
 */
#include "batchconf/usershosts/value_checkers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "base/hosts/cluster_info.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/core/value_check.h"
#include "batch/events/event_types.h"
#include "base/conf/bracket_words.h"

// Owned by setAdminIds, which replaces the array and its count together; they must always match.
int *adminIds_ = nullptr;
int nAdminIds_ = 0;
// Each of the two flags goes with the timeout of the same name. parseRemoveHungJob sets them, and
// only when its apply argument is nonzero.
int forceKillRunLimit = 0;
int removeJobHostUnavailable = 0;
int forceKillRunLimitTimeout = 0;
int removeJobHostUnavailableTimeout = 0;

namespace {

// parseRemoveHungJob returns these codes directly and leaves vqberrno alone; the other functions
// put them into vqberrno.
const int E_BAD_ARG = 35;
const int E_NOMEM = 55;
const int E_IGNORED = 98;

// Wait time of a hung-job rule given without one.
const int kDefaultHungWait = 10;
// Longest REMOVE_HUNG_JOBS_FOR rule, in characters.
const size_t kHungRuleMax = 511;
// DEFAULT_JOB_CWD and DEFAULT_JOB_OUTDIR are shorter than this.
const size_t kJobDirMax = 4095;

const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

void logAllocFailure(const char *fname, const char *call, size_t size) {
    // %m prints the text for the current errno, so this has to be called right after the
    // allocation that failed.
    vq_syslog(LOG_ERR, msg(33, 9, "%s: %s(%d) failed, %m."), fname, call, static_cast<int>(size));
}

// isspace is undefined for negative values, and plain char can be negative for bytes above 127,
// hence the cast.
bool isBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// Inner blanks stay: "  a b " gives "a b". A text of blanks alone gives an empty string.
std::string trimmed(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) b++;
    while (e > b && isBlank(s[e - 1])) e--;
    return s.substr(b, e - b);
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// Callers depend on this to notice a missing rule or pair.
std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// Unlike split, a run of blanks counts as one separator, so no word is empty and a blank text
// gives no words.
std::vector<std::string> blankWords(const std::string &s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) i++;
        size_t b = i;
        while (i < s.size() && !isBlank(s[i])) i++;
        if (i > b) words.push_back(s.substr(b, i - b));
    }
    return words;
}

// Allocated with malloc, so the owner releases it with free. Null means no memory; the caller has
// to report that.
char *newString(const std::string &s) {
    char *copy = static_cast<char *>(malloc(s.size() + 1));
    if (copy != nullptr) memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

// ---- ALLOW_EVENT_TYPE ----

char *g_unknownEvent = nullptr;

// ---- ZQ_RES_RATIO ----

// A number of the slot-factor grammar: digits with at most one '+', '-' or
// '.' and, after a sign, at most one '.'.
bool slotNumber(const std::string &s) {
    if (s.empty()) return false;
    int others = 0;
    bool firstWasPoint = false;
    // Stricter than strtod, which would also read forms such as "1e3": the "e" ends the check with
    // false. "2", "1.5" and "+1.5" pass.
    for (char c : s) {
        if (isdigit(static_cast<unsigned char>(c))) continue;
        others++;
        if (others == 1) {
            if (c != '+' && c != '-' && c != '.') return false;
            firstWasPoint = c == '.';
        } else if (others == 2) {
            // A second special character is allowed only as the point after a sign, so "+1.5"
            // passes and "1.5.2" does not.
            if (firstWasPoint || c != '.') return false;
        } else {
            return false;
        }
    }
    return true;
}

// ---- REMOVE_HUNG_JOBS_FOR ----

// Reads ",wait_time=N" (the text after the category); false on any fault.
bool readWaitTime(const std::string &text, int *wait) {
    std::vector<std::string> kv = split(text, '=');
    // Exactly one equals sign is required, so both "wait_time" and "wait_time=5=6" fail.
    if (kv.size() != 2) return false;
    if (strcasecmp(trimmed(kv[0]).c_str(), "wait_time") != 0) return false;
    // Zero and negative numbers are refused, and *wait is written only on success. Blanks around
    // name and number do not matter: " wait_time = 20 " gives 20.
    int n = ext_atoi(trimmed(kv[1]).c_str());
    if (n < 1) return false;
    *wait = n;
    return true;
}

// Splits "category[,wait_time=N]"; false on a fault of the wait time.
bool readRule(const std::string &rule, std::string *category, int *wait) {
    // "runlimit" gives the default wait of 10, "runlimit,wait_time=30" gives 30. Without a comma,
    // substr takes the whole rule as the category.
    size_t comma = rule.find(',');
    *category = trimmed(rule.substr(0, comma));
    *wait = kDefaultHungWait;
    if (comma == std::string::npos) return true;
    return readWaitTime(rule.substr(comma + 1), wait);
}

}  // namespace

void trimBlanks(char *text) {
    if (text == nullptr) return;
    std::string t = trimmed(text);
    // The trimmed text is never longer than the original, so it fits back into the same buffer
    // along with its terminator.
    memmove(text, t.c_str(), t.size() + 1);
}

// Returns the first unknown event name, or null when none was found. The string belongs to
// g_unknownEvent and lives until the next call, so the caller must neither free it nor keep it.
// Null also comes back when that name could not be copied; vqberrno is then 55.
char *checkEventTypes(const char *value, const char *fileName, int *lineNum) {
    const char *fname = "checkEventTypes";
    free(g_unknownEvent);
    g_unknownEvent = nullptr;
    if (value == nullptr) return nullptr;
    std::string work(value);
    size_t b = 0;
    while (b < work.size() && isBlank(work[b])) b++;
    work.erase(0, b);
    // Without an opening quote nothing is removed. With one, the last quote and all text after it
    // go too.
    if (!work.empty() && work[0] == '"') {
        work.erase(0, 1);
        size_t last = work.rfind('"');
        if (last != std::string::npos) work.erase(last);
    }
    // Indexed by event type from 1 upwards, so slot 0 stays unused. Types outside the range are
    // accepted but not watched for repeats.
    bool seen[EVENT_TYPE_MAX + 1] = {};
    std::string repeats;
    int nRepeats = 0;
    for (const std::string &w : blankWords(work)) {
        int kind;
        int type = getEventTypeAndKind(w.c_str(), &kind);
        // The scan stops at the first unknown name. Words after it are not looked at, but repeats
        // found before it are still reported.
        if (type < 0) {
            g_unknownEvent = newString(w);
            if (g_unknownEvent == nullptr) {
                logAllocFailure(fname, "malloc", w.size() + 1);
                vqberrno = E_NOMEM;
            }
            break;
        }
        if (type >= 1 && type <= EVENT_TYPE_MAX) {
            if (seen[type]) {
                if (!repeats.empty()) repeats += " ";
                // Each further occurrence is listed: for "A B A A" this holds "A A" and the count
                // is 2, which selects the plural message.
                repeats += w;
                nRepeats++;
            }
            seen[type] = true;
        }
    }
    if (nRepeats > 0) {
        int line = lineNum ? *lineNum : 0;
        const char *file = fileName ? fileName : "";
        if (nRepeats > 1) {
            vq_syslog(LOG_ERR,
                      msg(13, 6287,
                          "%s: File %s in section Parameters ending at line %d: Value <%s> of ALLOW_EVENT_TYPE "
                          "contains duplicate events <%s>. Ignoring duplicate events."),
                      fname, file, line, value, repeats.c_str());
        } else {
            vq_syslog(LOG_ERR,
                      msg(13, 6288,
                          "%s: File %s in section Parameters ending at line %d: Value <%s> of ALLOW_EVENT_TYPE "
                          "contains duplicate event <%s>. Ignoring duplicate event."),
                      fname, file, line, value, repeats.c_str());
        }
        // Repeats are only reported; the value is not changed and the return value does not show
        // them.
        vqberrno = E_IGNORED;
    }
    return g_unknownEvent;
}

// The old list goes first, so it is empty after a failure. No administrators is a valid outcome
// and returns 0; -1 means no memory and comes without a log line.
int setAdminIds(const clusterInfo *cluster) {
    free(adminIds_);
    adminIds_ = nullptr;
    nAdminIds_ = 0;
    if (cluster == nullptr || cluster->nAdmins <= 0 || cluster->adminIds == nullptr) return 0;
    auto *ids = static_cast<int *>(malloc(static_cast<size_t>(cluster->nAdmins) * sizeof(int)));
    if (ids == nullptr) return -1;
    memcpy(ids, cluster->adminIds, static_cast<size_t>(cluster->nAdmins) * sizeof(int));
    adminIds_ = ids;
    nAdminIds_ = cluster->nAdmins;
    return 0;
}

// Accepts NAME='value'. Returns 0 for a good or blank pair, -1 for a malformed one (logged,
// vqberrno 98) and -2 for a reserved name, which is left to the caller to report.
int checkEnvPair(const char *pair, const char *profile) {
    const char *prof = profile ? profile : "";
    if (pair == nullptr) return 0;
    std::string p(pair);
    if (trimmed(p).empty()) return 0;
    // Every text passed here must take exactly three strings: function name, pair and profile.
    auto refuse = [&](int num, const char *text) {
        vq_syslog(LOG_ERR, msg(13, num, text), "checkEnvPair", pair, prof);
        vqberrno = E_IGNORED;
        return -1;
    };
    const char *kSpace =
        "%s: The defined environment variable <%s> in the <%s> must have no space around =. The value should be "
        "inside '' and the value should not contain a comma (,), single quotes (') or double quotes (\"). "
        "Parameter ENV_VARS ignored.";
    // Trimmed for this test alone, so blanks after the closing quote are allowed.
    std::string t = trimmed(p);
    if (t.back() != '\'') return refuse(9620, kSpace);
    // Splits at the first equals sign, so the value may contain more of them: A='x=y' is fine.
    size_t eq = p.find('=');
    if (eq == std::string::npos) {
        return refuse(9618,
                      "%s: The defined environment variable <%s> in the <%s> did not contain =. Parameter ENV_VARS "
                      "ignored.");
    }
    std::string name = p.substr(0, eq);
    if (name.find('\'') != std::string::npos) return refuse(9620, kSpace);
    // Leading blanks are dropped because a pair often follows a comma and a blank, as in "A='1',
    // B='2'".
    size_t nb = 0;
    while (nb < name.size() && isBlank(name[nb])) nb++;
    name.erase(0, nb);
    if (name.empty()) {
        return refuse(9619,
                      "%s: The defined environment variable <%s> in the <%s> did not contain a name. Parameter "
                      "ENV_VARS ignored.");
    }
    std::string val = p.substr(eq + 1);
    // A good value has exactly two quotes, the first at its start. A='1' passes, A=1' has too few,
    // and A='a'b' has three and gets the message about too many.
    size_t quotes = 0;
    for (char c : val) quotes += c == '\'';
    if (val.empty() || isBlank(val[0]) || quotes < 2) return refuse(9620, kSpace);
    if (val[0] != '\'' || quotes != 2) {
        return refuse(9621,
                      "%s: The defined environment variable <%s> in the <%s> contains too many '. Parameter ENV_VARS "
                      "ignored.");
    }
    // Refuses a blank before the equals sign, as in A ='1'. Leading blanks are already gone, so
    // any blank at the end of the name stands right there.
    if (isBlank(name.back())) return refuse(9620, kSpace);

    static const char *const kReserved[] = {
        "VQB_JOBID",        "VQB_HOSTS",       "VQB_QUEUE",         "VQB_JOBNAME",         "VQB_TRAPSIGS",
        "VQB_JOBFILENAME",  "VQB_RESTART",     "VQB_EXIT_PRE_ABORT", "VQB_EXIT_REQUEUE",   "VQ_JOBPID",
        "VQB_INTERACTIVE",  "VQB_ACCT_MAP",    "VQB_JOB_STARTER",   "VQB_EVENT_ATTRIB",    "VQD_VERSION",
        "VQB_SUB_",         "VQB_JOBGROUP",    "VQB_INTERACTIVE_SSH", "VQB_XJOB_SSH",      "VQB_INTERACTIVE_TTY",
        "HOME",             "PWD",             "USER",
    };
    // Compared without regard to case, so "home" is refused like "HOME". A reserved name gives -2
    // only when the pair is otherwise well formed.
    for (const char *r : kReserved) {
        if (strcasecmp(name.c_str(), r) == 0) return -2;
    }
    return 0;
}

// Builds a cleaned copy in *result, in double quotes and allocated for the caller to free. For
// "A='1', HOME='/x', B='2'" it holds "A='1',B='2'". A return of 0 with *result null means that
// nothing is left to set.
int checkEnvVars(char *value, const char *profile, char **result) {
    const char *fname = "checkEnvVars";
    const char *prof = profile ? profile : "";
    if (result != nullptr) *result = nullptr;
    if (value == nullptr) return 0;
    size_t len = strlen(value);
    if (logclass & LC_TRACE) {
        vq_syslog(LOG_DEBUG, "%s: the ENV_VARS is %s, and %d \n", fname, value, static_cast<int>(len));
    }
    if (len == 0) return 0;
    // The length test comes first so that a single quote character cannot serve as both the
    // opening and the closing one.
    if (len < 2 || value[0] != '"' || value[len - 1] != '"') {
        vq_syslog(LOG_ERR,
                  msg(13, 9616,
                      "%s: The value for ENV_VARS <%s> in the application profile <%s> is not defined inside \"\". "
                      "Parameter ENV_VARS ignored."),
                  fname, value, prof);
        vqberrno = E_IGNORED;
        return -1;
    }
    std::string inner(value + 1, len - 2);
    if (inner.find('"') != std::string::npos) {
        vq_syslog(LOG_ERR,
                  msg(13, 9617,
                      "%s: The value for ENV_VARS  <%s> in the application profile <%s> contains too many \". "
                      "Parameter ENV_VARS ignored."),
                  fname, value, prof);
        vqberrno = E_IGNORED;
        return -1;
    }
    const char *kEmpty =
        "%s: The value for ENV_VARS is empty in the application profile <%s>. Parameter ENV_VARS ignored.";
    if (trimmed(inner).empty()) {
        // Shortens a blank value to a bare pair of quotes in the caller's buffer. The length is at
        // least 2 here, so index 2 is within the buffer.
        value[1] = '"';
        value[2] = '\0';
        vq_syslog(LOG_WARNING, msg(13, 9623, kEmpty), fname, prof);
        vqberrno = E_IGNORED;
        return 0;
    }
    std::string kept;
    // The split ignores single quotes, which is why a value cannot contain a comma: A='1,2' breaks
    // into A='1 and 2', and the first piece is refused.
    for (const std::string &pair : split(inner, ',')) {
        int rc = checkEnvPair(pair.c_str(), profile);
        // A malformed pair rejects the whole parameter, and checkEnvPair has already logged it. A
        // reserved name costs only its own pair.
        if (rc == -1) return -1;
        if (rc == -2) {
            vq_syslog(LOG_WARNING,
                      msg(13, 9622,
                          "%s: The value for ENV_VARS <%s> in the application profile <%s> is not valid. Ignoring "
                          "VQD internal/local specific environment variable %s"),
                      fname, value, prof, pair.c_str());
            vqberrno = E_IGNORED;
            continue;
        }
        std::string t = trimmed(pair);
        // checkEnvPair returns 0 for a blank piece, so doubled or trailing commas end up here and
        // are dropped.
        if (t.empty()) continue;
        if (!kept.empty()) kept += ",";
        kept += t;
    }
    // Reached when every pair was reserved or blank.
    if (kept.empty()) {
        vq_syslog(LOG_WARNING, msg(13, 9623, kEmpty), fname, prof);
        vqberrno = E_IGNORED;
        return 0;
    }
    if (result != nullptr) {
        *result = newString("\"" + kept + "\"");
        if (*result == nullptr) {
            vqberrno = E_NOMEM;
            return -1;
        }
    }
    return 0;
}

// Expects a default factor and then any number of factor/cluster words. Returns 0 with the value
// rewritten, -1 for a factor below 1.0, -2 for a word that is not a proper number and -3 for an
// empty value or wrong form. The buffer is written only at the very end, so a refused value stays
// as it was.
int checkPerClusSlotFactor(char *value) {
    const char *fname = "checkPerClusSlotFactor";
    if (value == nullptr || value[0] == '\0') return -3;
    std::vector<std::string> words = blankWords(value);
    if (words.empty()) return -3;
    std::string normal;
    bool first = true;
    for (const std::string &w : words) {
        size_t slash = w.find('/');
        if (slash == std::string::npos) {
            // A bare number is allowed only as the first word, so "2 3" gives -2.
            if (!first || !slotNumber(w)) return -2;
            float factor = static_cast<float>(strtod(w.c_str(), nullptr));
            if (factor < 1.0f) {
                vq_syslog(LOG_WARNING,
                          msg(13, 6242,
                              "%s:  the default forward slot factor <%f> configured in ZQ_RES_RATIO must not be less "
                              "than 1.0."),
                          fname, static_cast<double>(factor));
                return -1;
            }
            normal = w;
        } else {
            // The default must come first, and both sides of the slash must be filled: "2/c1"
            // alone, "1 /c1" and "1 2/" all give -3.
            if (first || slash == 0 || w.back() == '/') return -3;
            std::string number = w.substr(0, slash);
            std::string cluster = w.substr(slash + 1);
            if (!slotNumber(number)) return -2;
            float factor = static_cast<float>(strtod(number.c_str(), nullptr));
            if (factor < 1.0f) {
                vq_syslog(LOG_WARNING,
                          msg(13, 6241,
                              "%s: forward slot factor <%f> configured for cluster <%s> in ZQ_RES_RATIO must not be "
                              "less than 1.0."),
                          fname, static_cast<double>(factor), cluster.c_str());
                return -1;
            }
            bool duplicate = false;
            // Looks for the cluster among the words already kept. A match has to end at a blank or
            // at the end of the text, so "c1" is not mistaken for the start of "c10" in "1.5
            // 2/c10".
            for (size_t at = normal.find("/" + cluster); at != std::string::npos;
                 at = normal.find("/" + cluster, at + 1)) {
                size_t after = at + 1 + cluster.size();
                if (after == normal.size() || normal[after] == ' ') duplicate = true;
            }
            if (duplicate) {
                vq_syslog(LOG_WARNING,
                          msg(13, 6243,
                              "%s: forward slot factor <%f> configured for cluster <%s> in ZQ_RES_RATIO is "
                              "duplicate. Ignored."),
                          fname, static_cast<double>(factor), cluster.c_str());
                // A repeated cluster does not fail the call. The first factor stays: "1.5  2/c1
                // 4/c1" becomes "1.5 2/c1" and the result is still 0.
                vqberrno = E_IGNORED;
            } else {
                normal += " " + w;
            }
        }
        first = false;
    }
    // The normal form is never longer than the value it came from.
    memcpy(value, normal.c_str(), normal.size() + 1);
    return 0;
}

// Accepts one directory, or a UNIX and an NT directory joined by a bar. Returns 0 when acceptable,
// else -1. Nothing is logged as an error here, so reporting a refusal is left to the caller.
int checkJobCwdDir(char *value, const char *keyName) {
    const char *fname = "checkJobCwdDir";
    if (value == nullptr || keyName == nullptr) return -1;
    size_t len = strlen(value);
    if (logclass & LC_EXEC) {
        vq_syslog(LOG_DEBUG, "%s: the %s is %s, and %d \n", fname, keyName, value, static_cast<int>(len));
    }
    if (len >= kJobDirMax) return -1;
    if (len == 0) return 0;
    const char *bar = strchr(value, '|');
    // At most one bar is allowed.
    if (bar != nullptr && strchr(bar + 1, '|') != nullptr) return -1;
    if (bar == nullptr) {
        size_t lead = 0;
        while (lead < len && isBlank(value[lead])) lead++;
        // The length includes the terminator. This is the only case that changes the value, and a
        // single directory gets no check of its form.
        memmove(value, value + lead, len - lead + 1);
        return 0;
    }
    std::string unixPart(value, static_cast<size_t>(bar - value));
    if (logclass & LC_EXEC) vq_syslog(LOG_DEBUG, "%s: the UNIX's %s is %s \n", fname, keyName, unixPart.c_str());
    // The UNIX part must be absolute, and a blank before its slash already fails this. An empty or
    // one-character part passes.
    if (unixPart.size() >= 2 && unixPart[0] != '/') return -1;
    // Blanks are stepped over for the checks only; they remain in the value.
    const char *nt = bar + 1;
    while (*nt != '\0' && isBlank(*nt)) nt++;
    if (logclass & LC_EXEC) vq_syslog(LOG_DEBUG, "%s: the NT's %s is %s \n", fname, keyName, nt);
    size_t ntLen = strlen(nt);
    // A part this short is accepted as it is. Past this point nt[0] and nt[1] are both real
    // characters.
    if (ntLen < 2) return 0;
    if (logclass & LC_FILE) {
        for (size_t i = 0; i < ntLen; i++) {
            int at = static_cast<int>(i);
            // At the last character nt[i + 1] is the terminator, so the look ahead stays inside
            // the string.
            if (nt[i] == '\\' && nt[i + 1] == '\\') {
                vq_syslog(LOG_DEBUG3, "%s: NT's %s[%d] is ## \n", fname, keyName, at);
            } else if (nt[i] == '\\') {
                vq_syslog(LOG_DEBUG3, "%s: NT's %s[%d] is # \n", fname, keyName, at);
            } else {
                vq_syslog(LOG_DEBUG3, "%s: NT's %s[%d] is %c\n", fname, keyName, at, nt[i]);
            }
        }
    }
    // The NT part must start with two backslashes or with a drive letter and a colon. What follows
    // the colon is not checked, so "C:tmp" passes.
    if (nt[0] == '\\' && nt[1] == '\\') return 0;
    if (isalpha(static_cast<unsigned char>(nt[0])) && nt[1] == ':') return 0;
    return -1;
}

// Collects the distinct codes from 0 to 255. Returns 0 when every word was good and -1 when at
// least one was dropped, yet *result is set in both cases, so -1 does not mean there is no list.
// It is left unset only for a null value or on no memory.
int successEValuesCheck(char **result, const char *value, const char *fileName, const char *name, int lineNum,
                        int kind) {
    const char *fname = "successEValueCheck";
    if (value == nullptr) return -1;
    const char *file = fileName ? fileName : "";
    const char *obj = name ? name : "";
    int outcome = 0;
    std::string kept;
    // One slot for each code. The bounds given to my_atoi below keep the index inside this array.
    bool seen[256] = {};
    int nKept = 0;
    // The word reader works on a copy, since the messages quote the complete value.
    std::string copy(value);
    char *cursor = copy.data();
    while (char *w = a_getNextWord_(&cursor)) {
        // Text that is no integer and numbers out of range both end as INT_MAX, which leaves one
        // test for "not a code".
        int code = isint_(w) ? my_atoi(w, 256, -1) : INT_MAX;
        // For "0 5 5 300" the kept text is "0 5 " and the outcome is -1, because of the repeated 5
        // and the 300.
        if (code != INT_MAX && !seen[code]) {
            seen[code] = true;
            kept += w;
            kept += " ";
            nKept++;
            continue;
        }
        outcome = -1;
        bool repeated = code != INT_MAX;
        // Kind 0 words the message for a queue and kind 1 for an application profile. Any other
        // kind drops words without logging.
        if (kind == 0) {
            vq_syslog(LOG_ERR,
                      repeated ? msg(13, 8662,
                                     "%s: File %s in section Queue ending at line %d: Success exit value <%s> for "
                                     "queue <%s> is repeated. Ignoring")
                               : msg(13, 8662,
                                     "%s: File %s in section Queue ending at line %d: Success exit value <%s> for "
                                     "queue <%s> is not an integer between 0-255. Ignoring"),
                      fname, file, lineNum, w, obj);
        } else if (kind == 1) {
            vq_syslog(LOG_ERR,
                      repeated ? msg(13, 8662,
                                     "%s: Success exit value <%s> for application profile <%s> in <%s> is repeated; "
                                     "ignoring")
                               : msg(13, 8663,
                                     "%s: Success exit value <%s> for application profile <%s> in <%s> is not an "
                                     "integer between 0-255; ignoring"),
                      fname, w, obj, file);
        }
    }
    if (nKept == 0) {
        outcome = -1;
        if (kind == 0) {
            vq_syslog(LOG_ERR,
                      msg(13, 8662,
                          "%s: File %s in section Queue ending at line %d: SUCCESS_EXIT_VALUES <%s> for queue <%s> "
                          "are not valid. Ignoring"),
                      fname, file, lineNum, value, obj);
        } else if (kind == 1) {
            vq_syslog(LOG_ERR,
                      msg(13, 8664,
                          "%s: SUCCESS_EXIT_VALUES <%s> are not valid for application profile <%s> in <%s>; "
                          "ignoring"),
                      fname, value, obj, file);
        }
        // With no code kept the result is a single blank rather than an empty string.
        kept.assign(1, ' ');
    }
    char *out = newString(kept);
    if (out == nullptr) {
        logAllocFailure(fname, "malloc", kept.size() + 1);
        vqberrno = E_NOMEM;
        return -1;
    }
    if (result != nullptr) {
        *result = out;
    } else {
        // A caller that passes no result pointer wants only the verdict, so the text is released
        // here.
        free(out);
    }
    if (outcome == -1) vqberrno = E_IGNORED;
    return outcome;
}

// Returns 0 for a valid value, 35 for a missing or overlong one and 98 for one that breaks the
// grammar. With apply 0 it only checks. With apply set, each rule of a list takes effect as it is
// read, so rules ahead of a refused one have already been stored.
int parseRemoveHungJob(const char *value, int apply) {
    if (value == nullptr || value[0] == '\0') return E_BAD_ARG;
    // The value without surrounding blanks and one pair of double quotes.
    std::string v = trimmed(value);
    if (!v.empty() && v.front() == '"') v.erase(0, 1);
    if (!v.empty() && v.back() == '"') v.pop_back();

    // The bare word is a case of its own: the wait is 0 rather than 10, and the host rule is
    // switched off. "runlimit,wait_time=5" goes through the list below instead and leaves the host
    // settings alone.
    if (strcasecmp(v.c_str(), "runlimit") == 0) {
        if (apply) {
            forceKillRunLimit = 1;
            forceKillRunLimitTimeout = 0;
            removeJobHostUnavailable = 0;
            removeJobHostUnavailableTimeout = 0;
        }
        return 0;
    }
    // "all" is recognised only when it is the sole rule. In a list such as "all:runlimit" it
    // counts as an unknown category and gives 98.
    if (v.find(':') == std::string::npos) {
        // A single rule over the length limit is refused, whereas a rule inside a list is cut to
        // that length further down.
        if (v.size() > kHungRuleMax) return E_BAD_ARG;
        std::string t = trimmed(v);
        if (t.empty()) return E_IGNORED;
        size_t comma = t.find(',');
        if (strcasecmp(trimmed(t.substr(0, comma)).c_str(), "all") == 0) {
            int wait = kDefaultHungWait;
            if (comma != std::string::npos && !readWaitTime(t.substr(comma + 1), &wait)) return E_IGNORED;
            if (apply) {
                // "all,wait_time=20" switches both rules on with a wait of 20; plain "all" uses
                // 10.
                forceKillRunLimit = removeJobHostUnavailable = 1;
                forceKillRunLimitTimeout = removeJobHostUnavailableTimeout = wait;
            }
            return 0;
        }
    }
    bool sawRunLimit = false, sawHostUnavail = false;
    int accepted = 0;
    // "runlimit:host_unavail,wait_time=20" gives the run limit rule a wait of 10 and the host rule
    // one of 20, since each wait belongs to its own rule.
    for (std::string rule : split(v, ':')) {
        if (rule.size() > kHungRuleMax) rule.resize(kHungRuleMax);
        // split keeps empty parts, so a leading, doubled or trailing colon is refused here.
        if (trimmed(rule).empty()) return E_IGNORED;
        std::string category;
        int wait;
        if (!readRule(rule, &category, &wait) || category.empty()) return E_IGNORED;
        if (strcasecmp(category.c_str(), "runlimit") == 0) {
            // Each category may appear once; a second one is refused even with the same wait.
            if (sawRunLimit) return E_IGNORED;
            sawRunLimit = true;
            if (apply) {
                forceKillRunLimit = 1;
                forceKillRunLimitTimeout = wait;
            }
        } else if (strcasecmp(category.c_str(), "host_unavail") == 0) {
            if (sawHostUnavail) return E_IGNORED;
            sawHostUnavail = true;
            if (apply) {
                removeJobHostUnavailable = 1;
                removeJobHostUnavailableTimeout = wait;
            }
        } else {
            return E_IGNORED;
        }
        accepted++;
    }
    return accepted > 0 ? 0 : E_IGNORED;
}
