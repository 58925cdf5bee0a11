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

// The largest integer part-and-fraction a type holds exactly, and the
// powers of ten it holds exactly.
template <typename T>
struct Exact;
template <>
struct Exact<float> {
    static constexpr unsigned long long kMantissa = 1ULL << 24;
    static constexpr int kPowers = 11;
};
template <>
struct Exact<double> {
    static constexpr unsigned long long kMantissa = 1ULL << 53;
    static constexpr int kPowers = 23;
};

// A short number without an exponent ("1.0", "-25.75") as one division of
// two values the type holds exactly, which rounds as a full conversion
// does. False for the other forms.
template <typename T>
constexpr T kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

template <typename T>
bool shortDecimal(const char *from, const char *to, T *out) {
    const char *s = from;
    const bool neg = s < to && *s == '-';
    if (neg) s++;
    if (to - s > 17) return false;
    unsigned long long m = 0;
    int fraction = -1;  // digits after the point, once it is met
    for (; s < to; s++) {
        if (*s == '.') {
            fraction = 0;
            continue;
        }
        if (!isDigit(*s)) return false;  // an exponent
        m = m * 10 + static_cast<unsigned>(*s - '0');
        if (fraction >= 0) fraction++;
    }
    if (fraction < 0) fraction = 0;
    if (m > Exact<T>::kMantissa || fraction >= Exact<T>::kPowers) return false;
    T v = static_cast<T>(m) / kPow10<T>[fraction];
    *out = neg ? -v : v;
    return true;
}

// plainToken and shortDecimal in one pass, for the short form only (no
// exponent); false leaves the number to them.
template <typename T>
bool shortForm(const char *p, const char *end, T *out, size_t *took) {
    const char *s = p;
    while (s < end && isSpace(*s)) s++;
    bool neg = false;
    if (s < end && (*s == '+' || *s == '-')) neg = *s++ == '-';
    const char *from = s;  // past the sign
    unsigned long long m = 0;  // wraps only for texts too long to be taken
    unsigned d;
    while (s < end && (d = static_cast<unsigned char>(*s) - static_cast<unsigned>('0')) < 10) {
        m = m * 10 + d;
        s++;
    }
    long fraction = 0;  // digits after the point
    if (s < end && *s == '.') {
        const char *point = ++s;
        while (s < end && (d = static_cast<unsigned char>(*s) - static_cast<unsigned>('0')) < 10) {
            m = m * 10 + d;
            s++;
        }
        fraction = s - point;
        if (s - from == 1) return false;  // the point alone
    } else if (s == from) {
        return false;  // no digit
    }
    if (s - from > 17 || (s < end && !isSpace(*s))) return false;
    if (m > Exact<T>::kMantissa || fraction >= Exact<T>::kPowers) return false;
    T v = static_cast<T>(m) / kPow10<T>[fraction];
    *out = neg ? -v : v;
    *took = static_cast<size_t>(s - p);
    return true;
}

template <typename T>
size_t scanPlain(const char *p, const char *end, T *out) {
    size_t took;
    if (shortForm(p, end, out, &took)) return took;
    const char *from, *to;
    if (!plainToken(p, end, &from, &to)) return 0;
    if (shortDecimal(from, to, out)) return static_cast<size_t>(to - p);
    T v;
    auto [stop, ec] = std::from_chars(from, to, v, std::chars_format::general);
    if (ec != std::errc() || stop != to) return 0;
    *out = v;
    return static_cast<size_t>(to - p);
}

}  // namespace

size_t scanPlainDouble_(const char *p, const char *end, double *out) { return scanPlain(p, end, out); }

namespace {

// scanPlainNumber_: mostly digits with or without a fraction, that white
// space or the end follows, taken in one pass.
[[gnu::always_inline]] inline size_t plainNumber(const char *p, const char *end) {
    // Mostly a blank and one digit, or -1, that a blank follows.
    if (end - p >= 4 && p[0] == ' ') {
        if (isDigit(p[1]) && p[2] == ' ') return 2;
        if (p[1] == '-' && isDigit(p[2]) && p[3] == ' ') return 3;
    }
    const char *s = p;
    while (s < end && isSpace(*s)) s++;
    if (s < end && (*s == '+' || *s == '-')) s++;
    const char *run = s;
    while (s < end && isDigit(*s)) s++;
    size_t digits = static_cast<size_t>(s - run);
    if (s < end && *s == '.') {
        run = ++s;
        while (s < end && isDigit(*s)) s++;
        digits += static_cast<size_t>(s - run);
    }
    if (digits != 0 && (s == end || isSpace(*s))) return static_cast<size_t>(s - p);
    // An exponent, or no number.
    const char *from, *to;
    return plainToken(p, end, &from, &to) ? static_cast<size_t>(to - p) : 0;
}

}  // namespace

size_t scanPlainNumber_(const char *p, const char *end) { return plainNumber(p, end); }

size_t scanPlainNumbers_(const char *p, const char *end, int count) {
    const char *s = p;
    for (int i = 0; i < count; i++) {
        const size_t took = plainNumber(s, end);
        if (took == 0) return 0;
        s += took;
    }
    return static_cast<size_t>(s - p);
}

size_t scanPlainFloat_(const char *p, const char *end, float *out) { return scanPlain(p, end, out); }
