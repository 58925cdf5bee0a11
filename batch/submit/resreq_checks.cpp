// Checks of one -R argument of a submission.
#include "batch/submit/resreq_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/option_scanner.h"
#include "batch/submit/sub_strings.h"

// The argument must be writable, because trimming changes the caller's string; the result is a
// separate allocation that the caller frees.
char *replaceDashwithTypeEqualAny(char *text) {
    if (text == nullptr) return nullptr;
    trimString(text);
    const char *value = text[0] == '\0' ? "select[]" : strcmp(text, "-") == 0 ? "type == any" : text;
    // The minimum of 12 is what "type == any" needs, 11 characters and the NUL; for "-" the
    // formula alone would give 4.
    size_t size = 2 * strlen(text) + 2;
    if (size < 12) size = 12;
    char *out = static_cast<char *>(calloc(size, 1));
    if (out == nullptr) {
        fprintf(stderr, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "replaceDashwithTypeEqualAny",
                "calloc");
        return nullptr;
    }
    strcpy(out, value);  // fits: size covers every value above
    return out;
}

int chkCompoundResReq(const char *text) {
    return text != nullptr && strchr(text, '{') != nullptr && strchr(text, '}') != nullptr ? 1 : 0;
}

// "rusage[mem=(10 5)]" gives 1; "rusage[mem=10] (x)" gives 0, as the bracket closes first.
int isPhasedResReq(const char *text) {
    const char *r = text != nullptr ? strstr(text, "rusage") : nullptr;
    const char *close = r != nullptr ? strchr(r, ']') : nullptr;
    return close != nullptr && memchr(r, '(', static_cast<size_t>(close - r)) != nullptr ? 1 : 0;
}

int chkRepeatedResReq(int merging, int compound, int phased, char **errMsg) {
    if (!merging || (!compound && !phased)) return 1;
    // When both flags are set, the compound message wins.
    const char *msg =
        _i18n_msg_get(vq_catd, 13, 465,
                      compound ? "Compound and alternative resource requirement cannot work with "
                                 "multiple -R options"
                               : "Multi-phase resource requirement cannot work with multiple -R options");
    // A buffer passed through errMsg must hold MY_GETOPT_MSG_SIZE bytes.
    if (errMsg != nullptr && *errMsg != nullptr)
        snprintf(*errMsg, MY_GETOPT_MSG_SIZE, "%s", msg);
    else
        fprintf(stderr, "%s", msg);
    return 0;
}

int hasSlotsKeyword(const char *text) {
    if (text == nullptr) return 0;
    // The search goes on after a match inside a longer word: "maxslots slots=4" fails at the first
    // place and succeeds at the second.
    for (const char *p = strstr(text, "slots"); p != nullptr; p = strstr(p + 1, "slots")) {
        const char after = p[5];
        const bool endOk = after == '\0' || after == '=' || strchr(" \t\n\v\f\r", after) != nullptr;
        const bool startOk = p == text || strchr(" \t\n\v\f\r:|,", p[-1]) != nullptr;
        if (endOk && startOk) return 1;
    }
    return 0;
}

int chkOrderExclamation(const char *text, int *leading) {
    // Cleared first, so a refusal also leaves 0: "!ut" gives 1 with leading 1, "ut!" gives 0 with
    // leading 0.
    if (leading != nullptr) *leading = 0;
    const char *bang = text != nullptr ? strchr(text, '!') : nullptr;
    if (bang == nullptr) return 1;
    if (bang != text || strchr(text + 1, '!') != nullptr) return 0;
    if (leading != nullptr) *leading = 1;
    return 1;
}
