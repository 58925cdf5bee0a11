#include "batchconf/usershosts/posix_regex_hooks.h"

#include <regex.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "batchconf/usershosts/host_patterns.h"

namespace {

struct compiled {
    regex_t re{};
    bool ok = false;
    ~compiled() {
        if (ok) regfree(&re);
    }
};

std::unordered_map<std::string, std::unique_ptr<compiled>> &cache() {
    static std::unordered_map<std::string, std::unique_ptr<compiled>> c;
    return c;
}

// The compiled form of the expression, compiling it on first use; null when
// it does not compile.
const regex_t *lookup(const char *expression) {
    auto it = cache().find(expression);
    if (it != cache().end()) return &it->second->re;
    auto entry = std::make_unique<compiled>();
    if (regcomp(&entry->re, expression, REG_EXTENDED | REG_NOSUB) != 0) return nullptr;
    entry->ok = true;
    const regex_t *re = &entry->re;
    cache().emplace(expression, std::move(entry));
    return re;
}

}  // namespace

char *posixRegComp(const char *expression) {
    if (!expression || !lookup(expression)) return nullptr;
    return strdup(expression);
}

int posixRegExec(const char *handle, const char *name) {
    if (!handle || !name) return 0;
    const regex_t *re = lookup(handle);
    return re && regexec(re, name, 0, nullptr, 0) == 0 ? 1 : 0;
}

void installPosixRegexHooks(void) {
    setRegCompFunc(posixRegComp);
    setRegExecFunc(posixRegExec);
}

void clearPosixRegexCache(void) { cache().clear(); }
