// Small text helpers of host and value names; see base/conf/name_text.h.
#include "base/conf/name_text.h"

#include <cstring>

#include "base/conf/reader_buffers.h"
#include "base/runtime/str_util.h"

namespace {
// Belongs to this module: the next call with a bracketed name frees it through freshBuf, so a
// pointer returned earlier goes stale then.
char *g_brackets;  // stripBlanksBetweenBrackets's result
}  // namespace

char *reverse_strstr(const char *text, const char *pattern) {
    if (text == nullptr || pattern == nullptr) {
        return nullptr;
    }
    const char *last = nullptr;
    const char *p = text;
    const char *hit;
    while ((hit = std::strstr(p, pattern)) != nullptr) {
        last = hit;
        // An empty pattern also matches at the terminator; without this stop the next search would
        // start beyond the text.
        if (*hit == '\0') {
            break;
        }
        // Steps by one character, not by the pattern's length, so overlapping hits count: "aa" in
        // "aaa" is found at 0, then at 1, and 1 is returned.
        p = hit + 1;
    }
    return const_cast<char *>(last);
}

char *stripBlanksBetweenBrackets(const char *name) {
    if (name == nullptr) {
        return nullptr;
    }
    if (std::strchr(name, '[') == nullptr) {
        return putstr_(name);
    }
    char *out = readerBuffers::freshBuf(g_brackets, std::strlen(name) + 1);
    if (out == nullptr) {
        return nullptr;
    }
    size_t n = 0;
    bool inBrackets = false;
    for (const char *p = name; *p != '\0'; ++p) {
        if (*p == '[') {
            inBrackets = true;
        } else if (*p == ']') {
            inBrackets = false;
        } else if (*p == ' ' && inBrackets) {
            continue;
        }
        out[n++] = *p;
    }
    out[n] = '\0';
    return out;
}

void wipeNameBuffers_(void) {
    if (g_brackets != nullptr) explicit_bzero(g_brackets, std::strlen(g_brackets));
}
