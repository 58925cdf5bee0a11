#include "batch/submit/extsched_words.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>

#include "base/runtime/str_util.h"

namespace extsched_ {

std::string strip(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && isWhite(s[b])) b++;
    while (e > b && isWhite(s[e - 1])) e--;
    return s.substr(b, e - b);
}

std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(sep, from);
        if (at == std::string::npos) {
            parts.push_back(s.substr(from));
            return parts;
        }
        parts.push_back(s.substr(from, at - from));
        from = at + 1;
    }
}

bool sectionStarts(const std::string &s, size_t pos) {
    if (pos == 0) return true;
    size_t i = pos - 1;
    while (i > 0 && isWhite(s[i])) i--;
    return s[i] == ';' || (i == 0 && isWhite(s[i]));
}

bool sameWord(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

void setText(char (&buf)[512], const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
}

bool readDigits(const std::string &s, int64_t *v) {
    if (!islongint_(s.c_str())) return false;
    int64_t n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    *v = n;
    return true;
}

}  // namespace extsched_
