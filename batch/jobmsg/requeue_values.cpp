/*
 * Checks and parses lists of exit values such as "all ~5" or "3 EXCLUDE(7)", taken from a
 * submission, a queue, an application profile or the pre-exec parameters. One function tidies the
 * text, reporting or refusing words that cannot stand, and hands back a cleaned string. The other
 * turns a list into an array of value entries closed by an end entry. Both split the text with the
 * same word reader and leave their error in vqberrno. A submission stops at the first refused
 * value, while the configuration kinds drop it and go on.
 */
#include "batch/jobmsg/requeue_values.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "base/conf/bracket_words.h"

namespace {

// Values for vqberrno. A refused submission gets the specific number; the configuration kinds get
// E_IGNORED from the check whenever a word was dropped or nothing usable was left.
const int E_NOT_INT = 299;
const int E_REPEATED = 300;
const int E_WITH_ALL = 301;
const int E_WITHOUT_ALL = 302;
const int E_NONE_VALID = 303;
const int E_EXCLUDE_PAREN = 333;
const int E_IGNORED = 98;
const int E_NOMEM = 55;

const char *const kFname = "requeueEValuesCheck";

// Default texts of the check's log messages (catalogue set 13, 7300 + index).
const char *const kMsg[] = {
    "%s: File %s in section Queue ending at line %d: requeue exit value <%s> for queue <%s> is not an integer "
    "between 0-255; ignoring",
    "%s: REQUEUE_EXIT_VALUES <%s> of application profile <%s> in <%s> is not an integer between 0-255; ignoring",
    "%s: File %s in section Queue ending at line %d: requeue exit value <%s> for queue <%s> is repeated; ignoring",
    "%s: REQUEUE_EXIT_VALUES <%s> of application profile <%s> in <%s> is repeated; ignoring",
    "%s: File %s in section Queue ending at line %d: No valid requeue exit values <%s> for queue <%s>; ignoring",
    "%s: No valid requeue exit values <%s> for application profile <%s> in <%s>; ignoring",
    "%s: File %s in section Queue ending at line %d: requeue exit value <%s> for queue <%s> with \"all\"; ignoring",
    "%s: REQUEUE_EXIT_VALUES <%s> for application profile <%s> in <%s> with \"all\"; ignoring",
    "%s: File %s in section Queue ending at line %d: requeue exit value <%s> for queue <%s> without \"all\"; "
    "ignoring",
    "%s: REQUEUE_EXIT_VALUES <%s> for application profile <%s> in <%s> without \"all\"; ignoring",
    "%s: File %s in the Parameters section ending at line %d: An exit value <%s> in "
    "PREEXEC_EXCLUDE_EXIT_VALUES/PREEXEC_EXCLUDE_HOST_EXIT_VALUES is specified more than once; ignoring redundant "
    "values",
    "%s: File %s in the Parameters section ending at line %d: Requeue exit value <%s> must be an integer between "
    "1-98 or 100-255; ignoring",
    "%s: File %s in the Parameters section ending at line %d: The value \"all\" overrides the specific exit value "
    "<%s>; ignoring the specific value",
    "%s: File %s in the Parameters section ending at line %d: The value <%s> can only be specified when using the "
    "keyword \"all\"; ignoring the value",
};

// What the messages name besides the word.
struct Where {
    const char *file;
    const char *name;
    // Not printed for an application profile, whose messages have no line number.
    int line;
};

// Logs message `index` about `word` in the argument order of its caller kind.
void logMsg(int index, int kind, const Where &at, const char *word) {
    // Index 11, for example, is catalogue message 7311, with kMsg[11] as the default text. A new
    // text must go at the end of kMsg, or the later numbers shift.
    const char *fmt = _i18n_msg_get(vq_catd, 13, 7300 + index, kMsg[index]);
    const char *file = at.file ? at.file : "";
    const char *name = at.name ? at.name : "";
    // The three argument orders must match the conversions in kMsg: handing a text to %d, or a
    // number to %s, is undefined behaviour. Each index may therefore be used only with the kind
    // its text was written for.
    if (kind == REQUEUE_KIND_APP) {
        vq_syslog(LOG_ERR, fmt, kFname, word, name, file);
    } else if (kind == REQUEUE_KIND_PREEXEC) {
        vq_syslog(LOG_ERR, fmt, kFname, file, at.line, word);
    } else {
        vq_syslog(LOG_ERR, fmt, kFname, file, at.line, word, name);
    }
}

// An exit code 0 … 255 as the grammar writes it ("007" and "+7" are 7).
bool exitCode(const char *word, int *code) {
    if (!isint_(word)) return false;
    int v = my_atoi(word, 256, -1);
    // INT_MAX is how my_atoi reports a value outside the limits, so it can never be a code.
    if (v == INT_MAX) return false;
    *code = v;
    return true;
}

// A case-sensitive prefix test, so "allow" passes too; EXCLUDE, by contrast, is matched in any
// case.
bool startsWithAll(const char *word) { return strncmp(word, "all", 3) == 0; }

// Splits the list into the words of the bracket reader.
std::vector<std::string> wordsOf(const char *list) {
    std::vector<std::string> words;
    // The reader moves a cursor through writable text, so it works on a copy. A null list reads as
    // an empty one.
    std::string copy(list ? list : "");
    char *cursor = copy.data();
    while (char *w = a_getNextWord_(&cursor)) words.emplace_back(w);
    return words;
}

// The state of a list's "all": 0 none, 1 in the requeue scope, 2 in the
// exclusion scope.
enum { ALL_NONE = 0, ALL_REQUEUE = 1, ALL_EXCLUDE = 2 };

}  // namespace

// Works in two passes, because whether a number may stand depends on an "all" that may come later:
// in "5 all" the 5 is refused. Once "all" is found in a scope, that scope takes only ~n, and the
// other scope only plain n. The words all, ~5, EXCLUDE(, 7 and ) thus all stay. `result` is
// written only when a cleaned text exists.
int requeueEValuesCheck(char **result, const char *list, const char *fileName, const char *name, int lineNum,
                        int kind) {
    const Where at{fileName, name, lineNum};
    const bool submit = kind == REQUEUE_KIND_SUBMIT;
    std::vector<std::string> words = wordsOf(list);
    int outcome = 0;

    // A refusal: logged by kinds 0, 1 and 3, the end of the check for kind 2.
    auto refuse = [&](int m0, int m1, int e2, int m3, const std::string &word) -> bool {
        // True tells the caller to return -1 at once; false means the word is dropped, the scan
        // goes on and the final result will be -1.
        if (submit) {
            fprintf(stderr, "%s: ", word.c_str());
            vqberrno = e2;
            return true;
        }
        logMsg(kind == REQUEUE_KIND_QUEUE ? m0 : kind == REQUEUE_KIND_APP ? m1 : m3, kind, at, word.c_str());
        outcome = -1;
        return false;
    };

    // First pass: where the list's "all" stands.
    int allState = ALL_NONE;
    bool excluding = false;
    int allCount = 0;
    for (const std::string &w : words) {
        // A longer word such as "allow" ends this scan; the second pass then refuses it as not an
        // integer.
        if (startsWithAll(w.c_str()) && w.size() > 3) break;
        if (w == "all") {
            if (++allCount == 1) {
                allState = excluding ? ALL_EXCLUDE : ALL_REQUEUE;
                continue;
            }
            if (refuse(2, 3, E_REPEATED, 10, w)) return -1;
            break;
        }
        if (strncasecmp(w.c_str(), "EXCLUDE(", 8) == 0) {
            excluding = true;
        } else if (w[0] == ')' && excluding) {
            excluding = false;
        }
    }

    // Second pass: keep what may stand.
    excluding = false;
    // Counted afresh so that the second pass writes "all" once; a repeat was already reported
    // above.
    allCount = 0;
    std::string text;
    // Holds n for a plain value and -n for ~n, so 5 and ~5 do not clash. Both scopes share it, so
    // a 5 outside and another inside EXCLUDE count as repeated.
    std::vector<int> kept;
    auto isKept = [&](int code) {
        for (int k : kept) {
            if (k == code) return true;
        }
        return false;
    };
    for (const std::string &w : words) {
        int code;
        if (exitCode(w.c_str(), &code)) {
            if (kind == REQUEUE_KIND_PREEXEC && (code == 0 || code == 99)) {
                logMsg(11, kind, at, w.c_str());
                outcome = -1;
            } else if ((allState == ALL_REQUEUE && !excluding) || (allState == ALL_EXCLUDE && excluding)) {
                if (refuse(6, 7, E_WITH_ALL, 12, w)) return -1;
            } else if (code > 0 && isKept(code)) {
                if (refuse(2, 3, E_REPEATED, 10, w)) return -1;
            } else {
                text += w + " ";
                kept.push_back(code);
            }
        } else if (w == "all") {
            if (++allCount == 1) text += "all ";
        } else if (w[0] == '~' && w.size() > 1) {
            std::string rest = w.substr(1);
            if (!exitCode(rest.c_str(), &code)) {
                if (refuse(0, 1, E_NOT_INT, 11, w)) return -1;
            } else if (kind == REQUEUE_KIND_PREEXEC && (code == 0 || code == 99)) {
                logMsg(11, kind, at, w.c_str());
                outcome = -1;
            } else if (allState == ALL_NONE || (allState == ALL_EXCLUDE && !excluding) ||
                       (allState == ALL_REQUEUE && excluding)) {
                if (refuse(8, 9, E_WITHOUT_ALL, 13, w)) return -1;
            } else if (code > 0 && isKept(-code)) {
                if (refuse(2, 3, E_REPEATED, 10, w)) return -1;
            } else {
                text += "~" + rest + " ";
                kept.push_back(-code);
            }
        } else if (strncasecmp(w.c_str(), "EXCLUDE", 7) == 0) {
            if (submit && w[7] != '(') {
                fprintf(stderr, "%s: ", w.c_str());
                vqberrno = E_EXCLUDE_PAREN;
                return -1;
            }
            if (kind == REQUEUE_KIND_PREEXEC) {
                logMsg(11, kind, at, w.c_str());
                outcome = -1;
            } else {
                text += w + " ";
                excluding = true;
            }
        } else if (w[0] == ')' && excluding) {
            text += w + " ";
            excluding = false;
        } else {
            if (refuse(0, 1, E_NOT_INT, 11, w)) return -1;
        }
    }

    // A lone "all" is enough to make a list valid, although it adds nothing to `kept`.
    if (kept.empty() && allState == ALL_NONE) {
        const char *whole = list ? list : "";
        if (submit) {
            fprintf(stderr, "%s: ", whole);
            vqberrno = E_NONE_VALID;
            return -1;
        }
        if (kind == REQUEUE_KIND_QUEUE || kind == REQUEUE_KIND_APP) logMsg(kind == REQUEUE_KIND_QUEUE ? 4 : 5, kind, at, whole);
        vqberrno = E_IGNORED;
        return -1;
    }
    // Every word was added with a blank after it; the last one goes.
    if (!text.empty()) text.pop_back();
    char *copy = static_cast<char *>(malloc(text.size() + 1));
    if (copy == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 9, "%s: %s(%d) failed, %m."), kFname, "malloc",
                  static_cast<int>(text.size() + 1));
        vqberrno = E_NOMEM;
        return -1;
    }
    memcpy(copy, text.c_str(), text.size() + 1);
    *result = copy;
    // A configuration kind can get -1 together with a cleaned text, which the caller must free.
    // Setting *result to null before the call lets it tell this case from a failure that made no
    // text.
    if (outcome == -1) vqberrno = E_IGNORED;
    return outcome;
}

// Encodes n as n, ~n as -n and "all" as REQUEUE_ALL_VALUES. Returns the number of entries
// including the end entry, so "all ~5" gives 3 and an empty list 1, or -1 with *entries untouched.
// The array comes from malloc and belongs to the caller.
int requeueEStructParse(requeueEStruct **entries, const char *list, int *skipped, int kind) {
    const bool submit = kind == REQUEUE_KIND_SUBMIT;
    size_t room = 16;
    auto *ent = static_cast<requeueEStruct *>(malloc(room * sizeof(requeueEStruct)));
    if (ent == nullptr) {
        vqberrno = E_NOMEM;
        return -1;
    }
    size_t used = 0;  // value entries; the end entry follows them
    // Kept true throughout: ent[used] is the end entry.
    ent[0] = {REQUEUE_END_KIND, 0, 0};
    bool excluding = false;
    auto skip = [&]() {
        // Set but never cleared here, so the caller must zero it first; null is accepted.
        if (skipped != nullptr) *skipped = 1;
    };

    for (const std::string &w : wordsOf(list)) {
        int value;
        if (isint_(w.c_str())) {
            value = my_atoi(w.c_str(), 256, -1);
        } else if (w[0] == '~') {
            int n = my_atoi(w.c_str() + 1, 256, -1);
            // ~0 needs a value of its own, since -0 would be the same as a plain 0.
            value = n == INT_MAX ? INT_MAX : (n == 0 ? REQUEUE_NOT_ZERO : -n);
        } else if (startsWithAll(w.c_str())) {
            value = REQUEUE_ALL_VALUES;
        } else {
            if (strncasecmp(w.c_str(), "EXCLUDE(", 8) == 0) {
                excluding = true;
            } else if (w[0] == ')') {
                excluding = false;
            }
            // Brackets only switch the scope, and other unknown words are passed over without
            // setting `skipped`.
            continue;
        }
        // The word is tested as well, so that "all" gets through whatever number
        // REQUEUE_ALL_VALUES is.
        if (value == INT_MAX && !startsWithAll(w.c_str())) {
            if (submit) {
                free(ent);
                vqberrno = E_NOT_INT;
                return -1;
            }
            skip();
            continue;
        }
        bool repeated = false;
        for (size_t i = 0; i < used; i++) {
            // Only the value is compared, not the scope, as in the check.
            if (ent[i].value == value) repeated = true;
        }
        if (repeated) {
            if (submit) {
                free(ent);
                vqberrno = E_REPEATED;
                return -1;
            }
            skip();
            continue;
        }
        // Needs room for the new value and the end entry: 16 places hold 15 values, and the
        // sixteenth doubles the array to 32.
        if (used + 2 > room) {
            // A separate pointer keeps the old block reachable, so it can be freed if realloc
            // fails.
            auto *bigger = static_cast<requeueEStruct *>(realloc(ent, room * 2 * sizeof(requeueEStruct)));
            if (bigger == nullptr) {
                free(ent);
                vqberrno = E_NOMEM;
                return -1;
            }
            ent = bigger;
            room *= 2;
        }
        // The first member is 1 for values inside EXCLUDE and for every pre-exec value, otherwise
        // 0.
        ent[used++] = {kind == REQUEUE_KIND_PREEXEC ? 1 : (excluding ? 1 : 0), value, 1};
        ent[used] = {REQUEUE_END_KIND, 0, 0};
    }
    // Trims the spare room; the size is never zero because the end entry is counted.
    auto *fitted = static_cast<requeueEStruct *>(realloc(ent, (used + 1) * sizeof(requeueEStruct)));
    if (fitted == nullptr) {
        free(ent);
        vqberrno = E_NOMEM;
        return -1;
    }
    *entries = fitted;
    return static_cast<int>(used + 1);
}
