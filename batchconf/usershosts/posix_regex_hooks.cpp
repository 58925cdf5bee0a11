#include "batchconf/usershosts/posix_regex_hooks.h"

#include <regex.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "batchconf/usershosts/host_patterns.h"

namespace {

// One alternative of an expression, compiled when a name first needs it.
struct alternative {
    std::string text;
    regex_t re{};
    bool compiled = false;
    ~alternative() {
        if (compiled) regfree(&re);
    }
};

// An expression kept as its top-level alternatives. A host list converts to
// one alternative per name or pattern, each anchored at the start and most
// beginning with plain text; compiled as one expression, thousands of them
// take memory far beyond their text. Kept apart, an alternative is compiled
// only for a name that begins with its plain text, and the whole answers as
// the alternation would: a name matches when one alternative matches.
struct splitExpression {
    std::vector<std::unique_ptr<alternative>> alts;
    std::unordered_map<std::string, std::vector<size_t>> byLead;  // anchored alternatives by plain lead
    std::vector<size_t> unanchored;
};

bool isSpecial(char c) { return strchr(".[]()*+?{}|^$\\", c) != nullptr; }
bool isRepeat(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

// End of the bracket expression opening at text[i] ('['), just past its ']';
// npos when it does not close.
size_t bracketEnd(const std::string &text, size_t i) {
    size_t j = i + 1;
    if (j < text.size() && text[j] == '^') j++;
    if (j < text.size() && text[j] == ']') j++;
    while (j < text.size() && text[j] != ']') {
        if (text[j] == '[' && j + 1 < text.size() && strchr(":.=", text[j + 1])) {
            size_t close = text.find(std::string(1, text[j + 1]) + "]", j + 2);
            if (close == std::string::npos) return std::string::npos;
            j = close + 2;
            continue;
        }
        j++;
    }
    return j < text.size() ? j + 1 : std::string::npos;
}

// The top-level alternatives of the expression; the whole expression as one
// when its parentheses or brackets do not pair.
std::vector<std::string> topLevelAlternatives(const std::string &text) {
    std::vector<std::string> out;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\\') {
            i++;
        } else if (c == '[') {
            size_t end = bracketEnd(text, i);
            if (end == std::string::npos) return {text};
            i = end - 1;
        } else if (c == '(') {
            depth++;
        } else if (c == ')') {
            if (--depth < 0) return {text};
        } else if (c == '|' && depth == 0) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (depth != 0) return {text};
    out.push_back(text.substr(start));
    return out;
}

// The plain text an anchored alternative must begin with ("" when it begins
// with something else); false for an alternative not anchored at the start.
bool plainLead(const std::string &alt, std::string &lead) {
    lead.clear();
    if (alt.empty() || alt[0] != '^') return false;
    for (size_t i = 1; i < alt.size() && !isSpecial(alt[i]); i++) {
        if (i + 1 < alt.size() && isRepeat(alt[i + 1])) break;
        lead += alt[i];
    }
    return true;
}

bool compile(alternative &a) {
    if (a.compiled) return true;
    if (regcomp(&a.re, a.text.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
    a.compiled = true;
    return true;
}

std::unordered_map<std::string, std::unique_ptr<splitExpression>> &cache() {
    static std::unordered_map<std::string, std::unique_ptr<splitExpression>> c;
    return c;
}

// The split form of the expression, made on first use after every
// alternative was compiled once to prove it good; null when one does not
// compile.
const splitExpression *lookup(const char *expression) {
    auto it = cache().find(expression);
    if (it != cache().end()) return it->second.get();
    auto entry = std::make_unique<splitExpression>();
    for (std::string &text : topLevelAlternatives(expression)) {
        auto alt = std::make_unique<alternative>();
        alt->text = std::move(text);
        if (!compile(*alt)) return nullptr;
        regfree(&alt->re);
        alt->compiled = false;
        std::string lead;
        size_t at = entry->alts.size();
        if (plainLead(alt->text, lead))
            entry->byLead[lead].push_back(at);
        else
            entry->unanchored.push_back(at);
        entry->alts.push_back(std::move(alt));
    }
    const splitExpression *made = entry.get();
    cache().emplace(expression, std::move(entry));
    return made;
}

bool matches(alternative &a, const char *name) { return compile(a) && regexec(&a.re, name, 0, nullptr, 0) == 0; }

}  // namespace

char *posixRegComp(const char *expression) {
    if (!expression || !lookup(expression)) return nullptr;
    return strdup(expression);
}

int posixRegExec(const char *handle, const char *name) {
    if (!handle || !name) return 0;
    const splitExpression *e = lookup(handle);
    if (!e) return 0;
    for (size_t i : e->unanchored)
        if (matches(*e->alts[i], name)) return 1;
    size_t len = strlen(name);
    std::string lead;
    for (size_t n = 0; n <= len; n++) {
        if (n > 0) lead += name[n - 1];
        auto it = e->byLead.find(lead);
        if (it == e->byLead.end()) continue;
        for (size_t i : it->second)
            if (matches(*e->alts[i], name)) return 1;
    }
    return 0;
}

void installPosixRegexHooks(void) {
    setRegCompFunc(posixRegComp);
    setRegExecFunc(posixRegExec);
}

void clearPosixRegexCache(void) { cache().clear(); }
