#include "cmd/qzrevive/copy_command.h"

#include <strings.h>
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "batch/core/vqb_init.h"
#include "cmd/qzrevive/fill_req.h"
#include "cmd/qzrevive/sub_front.h"

namespace {

struct QuoteRules {
    bool parenEscaped;   // VQB_32_PAREN_ESC unset
    bool starterExtend;  // JOB_STARTER_EXTEND set in vqd.conf
};

bool has(const char *word, const char *part) { return strstr(word, part) != nullptr; }

// The mark wrapped around every piece of a word: a single quote, a double
// quote, or none.
const char *wrapMark(const char *word, bool firstProcessed, const QuoteRules &r) {
    if (word[0] == '$') return "'";
    const bool shellOps =
        has(word, "&") || (r.starterExtend && (has(word, "|") || has(word, ">") || has(word, "<")));
    if (!shellOps) return "";
    if (firstProcessed) return "\"";
    if (has(word, "&&")) return r.starterExtend || strcmp(word, "&&") != 0 ? "\"" : "";
    for (const char *redirect : {"&>", ">&", "<&", "|&"})
        if (has(word, redirect)) return "";
    return "\"";
}

void appendWord(std::string &out, const char *word, bool firstProcessed, const QuoteRules &r) {
    out += ' ';
    if (word[0] == '\0') {
        out += "\"\"";
        return;
    }
    if (strchr(word, ' ') != nullptr) {
        const char *q = strchr(word, '"') != nullptr || strchr(word, '$') != nullptr ? "'" : "\"";
        out += q;
        out += word;
        out += q;
        return;
    }
    const char *mark = wrapMark(word, firstProcessed, r);
    const char *specials = r.starterExtend ? "\"'()" : "\"'\\()";
    const char *rest = word;
    bool cut = false;
    for (const char *at; (at = strpbrk(rest, specials)) != nullptr; rest = at + 1) {
        out += mark;
        out.append(rest, static_cast<size_t>(at - rest));
        out += mark;
        if ((*at == '(' || *at == ')') && !r.parenEscaped) {
            out += *at;
        } else {
            out += '\\';
            out += *at;
        }
        cut = true;
    }
    if (!cut || rest[0] != '\0') {
        out += mark;
        out += rest;
        out += mark;
    }
}

}  // namespace

int CopyCommand(char **words, int count) {
    (void)count;
    QuoteRules rules{vqbParams[BP_VQB_32_PAREN_ESC].paramValue == nullptr,
                     subEnvParams[SE_JOB_STARTER_EXTEND].paramValue != nullptr};
    std::string out;
    int from = 0;
    if (words != nullptr && words[0] != nullptr) {
        bool quoteAll = false;
        const char *quote = vqbParams[BP_VQB_API_QUOTE_CMD].paramValue;
        if (quote != nullptr && (strcasecmp(quote, "y") == 0 || strcasecmp(quote, "yes") == 0))
            quoteAll = true;
        const char *invalid = vqbParams[BP_VQB_API_QUOTE_CMD_INVALID_CHARS].paramValue;
        if (invalid != nullptr) {
            std::string tokens(invalid);
            for (char *save = nullptr, *t = strtok_r(tokens.data(), " ", &save); t != nullptr;
                 t = strtok_r(nullptr, " ", &save))
                if (strstr(words[0], t) != nullptr) quoteAll = false;
        }
        if (!quoteAll) {
            out = words[0];
            from = 1;
        }
        for (int i = from; words[i] != nullptr; i++) appendWord(out, words[i], i == from, rules);
    }
    char *text = static_cast<char *>(malloc(out.size() + 1));
    if (text == nullptr) {
        fprintf(stderr, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "CopyCommand", "malloc");
        return 0;
    }
    memcpy(text, out.c_str(), out.size() + 1);
    free(commandBuf);
    commandBuf = text;
    return 1;
}
