// Per-option help of the batch commands; see batch/extras/cmd_help.h.
#include "batch/extras/cmd_help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"

namespace {

bool isEnd(const cmdHelpEntry &e) { return e.optionNames == nullptr && e.unused == nullptr && e.helpText == nullptr; }

// The first word of `s` in place: leading blanks skipped, cut at the next
// blank.
char *firstWord(char *s) {
    while (*s == ' ') s++;
    char *blank = strchr(s, ' ');
    if (blank != nullptr) *blank = '\0';
    return s;
}

}  // namespace

int vqbCmdOptionStrCmp(const char *optionNames, const char *option) {
    char *names = strdup(optionNames != nullptr ? optionNames : "");
    char *opt = strdup(option != nullptr ? option : "");
    if (names == nullptr || opt == nullptr) {
        vq_syslog(LOG_ERR, "%s: %s() failed.", "vqbCmdOptionStrCmp", "putstr_");
        free(names);
        free(opt);
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    const char *word = firstWord(opt);
    int result = 1;
    char *save = nullptr;
    for (char *piece = strtok_r(names, "|", &save); piece != nullptr; piece = strtok_r(nullptr, "|", &save)) {
        if (strcmp(firstWord(piece), word) == 0) {
            result = 0;
            break;
        }
    }
    free(names);
    free(opt);
    return result;
}

int vqbPrintCommandHelpMsg(const char *option, const cmdHelpEntry *table) {
    if (table == nullptr) return 0;
    if (option == nullptr) {
        fprintf(stderr, "%s", table[0].helpText != nullptr ? table[0].helpText : "");
        return 1;
    }
    bool printed = false;
    for (const cmdHelpEntry *e = table + 1; !isEnd(*e); e++) {
        const int cc = vqbCmdOptionStrCmp(e->optionNames, option);
        if (cc < 0) {
            vq_syslog(LOG_ERR, "%s: %s() failed.", "vqbPrintCommandHelpMsg", "vqbCmdOptionStrCmp");
            return 0;
        }
        if (cc == 0) {
            fprintf(stderr, "%s", e->helpText != nullptr ? e->helpText : "");
            printed = true;
        }
    }
    if (!printed) {
        fprintf(stderr, "-help: unknown option %s\n\n", option);
        return 0;
    }
    return 1;
}
