// Plain decimal numbers; see base/runtime/num_scan.h.
#include "base/runtime/num_scan.h"

#include <charconv>
#include <system_error>

namespace {

inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The plain number at p: its first character (after the white space and a
// '+', which from_chars does not take) in *from and its end in *to; false
// when the text there is not of the plain form.
bool plainToken(const char *p, const char *end, const char **from, const char **to) {
    const char *s = p;
    while (s < end && isSpace(*s)) s++;
    *from = s;
    if (s < end && (*s == '+' || *s == '-')) {
        if (*s == '+') *from = s + 1;
        s++;
    }
    size_t digits = 0;
    while (s < end && isDigit(*s)) s++, digits++;
    if (s < end && *s == '.') {
        s++;
        while (s < end && isDigit(*s)) s++, digits++;
    }
    if (digits == 0) return false;
    if (s < end && (*s == 'e' || *s == 'E')) {
        s++;
        if (s < end && (*s == '+' || *s == '-')) s++;
        if (s == end || !isDigit(*s)) return false;
        while (s < end && isDigit(*s)) s++;
    }
    if (s < end && !isSpace(*s)) return false;
    *to = s;
    return true;
}

template <typename T>
size_t scanPlain(const char *p, const char *end, T *out) {
    const char *from, *to;
    if (!plainToken(p, end, &from, &to)) return 0;
    T v;
    auto [stop, ec] = std::from_chars(from, to, v, std::chars_format::general);
    if (ec != std::errc() || stop != to) return 0;
    *out = v;
    return static_cast<size_t>(to - p);
}

}  // namespace

size_t scanPlainDouble_(const char *p, const char *end, double *out) { return scanPlain(p, end, out); }

size_t scanPlainNumber_(const char *p, const char *end) {
    const char *from, *to;
    return plainToken(p, end, &from, &to) ? static_cast<size_t>(to - p) : 0;
}

size_t scanPlainFloat_(const char *p, const char *end, float *out) { return scanPlain(p, end, out); }
