/*
 * Checks and converts numbers held in text, copies, joins and formats strings within given buffer
 * sizes, and splits option texts into tokens and value pairs. The checkers answer 1 or 0, while
 * my_atoi, my_atof and getValPair mark a missing or refused number with kInfinitInt or
 * kInfinitFloat. Conversions through the C library detect overflow by errno, so a stale ERANGE is
 * cleared before each one. getNextToken keeps its result in one static buffer, which getValPair
 * then cuts up in place; a token must therefore be used or copied before the next call of either.
 */
#include "base/runtime/str_util.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

#include "base/runtime/num_scan.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

namespace {

// Numbers returned for "not given" / failed conversions.
constexpr int kInfinitInt = 2147483647;
// This is 2 to the power 31, one more than kInfinitInt, because a float cannot hold 2147483647
// exactly.
constexpr float kInfinitFloat = 2147483648.0f;

// Bound on the texts the tokenisers and the port-range reader accept.
constexpr size_t kTokenBufSize = 512;

// One instance serves the whole process, so threads that tokenise at the same time would overwrite
// each other's token.
struct StrUtilState {
    char token[kTokenBufSize];  // last token of getNextToken
};
StrUtilState g_state;

// A range error left over from an earlier call must not be taken for one of
// the coming conversion.
void clearStaleRange()
{
    // Only ERANGE is reset; another error number the caller may still want to read stays.
    if (errno == ERANGE)
        errno = 0;
}

}  // namespace

size_t vq_strlen(const char *s) { return s == nullptr ? 0 : std::strlen(s); }

int isdigitstr_(const char *s)
{
    if (s == nullptr || *s == '\0')
        return 0;
    for (; *s != '\0'; ++s) {
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            return 0;
    }
    return 1;
}

// Accepts digits with at most one point. Signs, exponents and blanks are refused, but nothing
// demands a digit, so the empty text and "." give 1.
int isfloatstr_(const char *s)
{
    if (s == nullptr)
        return 0;
    int dots = 0;
    for (; *s != '\0'; ++s) {
        if (*s == '.') {
            if (++dots > 1)
                return 0;
        } else if (!std::isdigit(static_cast<unsigned char>(*s))) {
            return 0;
        }
    }
    return 1;
}

// strtol skips leading blanks and takes a sign, so " -5" passes, while "5 " fails because the end
// pointer must reach the terminator. The two lowest int values, -2147483648 and -2147483647, are
// refused; my_atoi applies the same limits.
int isint_(const char *s)
{
    if (s == nullptr || *s == '\0')
        return 0;
    clearStaleRange();
    char *end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || errno == ERANGE)
        return 0;
    return (v >= -2147483646L && v <= 2147483647L) ? 1 : 0;
}

// With digits alone admitted, strtoll can fail only by overflow: 9223372036854775807 passes, and
// one more sets ERANGE and gives 0.
int islongint_(const char *s)
{
    if (!isdigitstr_(s))
        return 0;
    clearStaleRange();
    const long long v = std::strtoll(s, nullptr, 10);
    if (errno == ERANGE)
        return 0;
    return v > -9223372036854775807LL ? 1 : 0;
}

int isanumber_(const char *s)
{
    if (s == nullptr || *s == '\0')
        return 0;
    clearStaleRange();
    char *end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s || *end != '\0' || errno == ERANGE)
        return 0;
    // The limit is that of float although the text is read as double, so 1e39 is refused. Infinity
    // fails the comparison, and so does NaN, for which each comparison is false.
    const double fmax = FLT_MAX;
    return (v > -fmax && v <= fmax) ? 1 : 0;
}

// Text after the number is ignored, so "12ab" gives 12. A result of 0 may mean the value zero or a
// failure; callers that must tell them apart have to check the text first.
int64_t atoi64_(const char *s)
{
    if (s == nullptr || *s == '\0')
        return 0;
    clearStaleRange();
    char *end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s || errno == ERANGE || v <= -9223372036854775807LL)
        return 0;
    return v;
}

namespace {

// Plain texts of digits, as nearly every number of a configuration file is,
// convert without the C library's general readers; anything else (blanks,
// signs, exponents, long texts) is left to them. Both give the same value.

// Up to nine digits and nothing else: their value, which an int holds.
bool plainInt(const char *s, long *out)
{
    long v = 0;
    int n = 0;
    for (; s[n] != '\0'; ++n) {
        // Characters below '0' wrap round to large unsigned values, so the single test d > 9
        // refuses them too. A tenth digit is refused before it is added, which keeps v at
        // 999999999 or less.
        const unsigned d = static_cast<unsigned char>(s[n]) - '0';
        if (d > 9 || n == 9)
            return false;
        v = v * 10 + static_cast<long>(d);
    }
    *out = v;
    return n > 0;
}

// A number of the plain form taking the whole text, read as strtod reads
// it. A point is strtod's only when the locale's is '.'.
bool plainDecimal(const char *s, size_t n, double *out)
{
    if (std::memchr(s, '.', n) != nullptr) {
        const char *point = nl_langinfo(RADIXCHAR);
        if (point == nullptr || point[0] != '.' || point[1] != '\0')
            return false;
    }
    return scanPlainDouble_(s, s + n, out) == n;
}

}  // namespace

// my_atoi and my_atof check and convert in one pass (they run for every
// column of every line a configuration file has).
int my_atoi(const char *s, int upper, int lower)
{
    if (s == nullptr || *s == '\0')
        return kInfinitInt;
    clearStaleRange();
    long plain = 0;
    if (plainInt(s, &plain))
        return plain <= lower || plain >= upper ? kInfinitInt : static_cast<int>(plain);
    char *end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || errno == ERANGE || v < -2147483646L || v > 2147483647L)
        return kInfinitInt;
    // Both bounds are exclusive: with lower 0 and upper 10, the values 1 to 9 pass. As v must be
    // below upper, an accepted value can never equal kInfinitInt.
    if (v <= lower || v >= upper)
        return kInfinitInt;
    return static_cast<int>(v);
}

// The float of d when it lies strictly between lower and upper, else
// kInfinitFloat.
static float floatWithin(double d, float upper, float lower)
{
    // The bounds are tested after narrowing, on the value the caller gets: with upper 16777216,
    // the text 16777215.9 rounds to 16777216 as a float and is refused. The negated condition also
    // turns NaN away.
    const float v = static_cast<float>(d);
    if (!(v > lower && v < upper))
        return kInfinitFloat;
    return v;
}

float my_atof(const char *s, float upper, float lower)
{
    if (s == nullptr || *s == '\0')
        return kInfinitFloat;
    clearStaleRange();
    double d = 0;
    if (!plainDecimal(s, std::strlen(s), &d)) {
        char *end = nullptr;
        d = std::strtod(s, &end);
        const double fmax = FLT_MAX;
        if (end == s || *end != '\0' || errno == ERANGE || !(d > -fmax && d <= fmax))
            return kInfinitFloat;
    }
    return floatWithin(d, upper, lower);
}

// The span needs no terminator, so a column can be read in place from a longer line. When no
// memory is left for the copy, the result is kInfinitFloat, as for a bad number.
float my_atofSpan_(const char *s, size_t n, float upper, float lower)
{
    if (s == nullptr || n == 0)
        return kInfinitFloat;
    double d = 0;
    if (!plainDecimal(s, n, &d)) {
        // The other forms are read the C library's way, from a copy.
        char small[128];
        char *copy = n < sizeof small ? small : static_cast<char *>(std::malloc(n + 1));
        if (copy == nullptr)
            return kInfinitFloat;
        std::memcpy(copy, s, n);
        copy[n] = '\0';
        const float v = my_atof(copy, upper, lower);
        if (copy != small)
            std::free(copy);
        return v;
    }
    // Leaves errno as my_atof would, with no old ERANGE remaining.
    clearStaleRange();
    return floatWithin(d, upper, lower);
}

// Reads "low-high": for "5000-6000" the first four bytes go to lowText and the rest after the dash
// is the high end. Both halves are checked before either output is written, so on refused input
// the caller's values stay. The length test at the top also guarantees that the low half fits
// lowText.
void parseTiosPortRange(const char *s, unsigned short *low, unsigned short *high)
{
    if (s == nullptr || low == nullptr || high == nullptr || strnlen(s, kTokenBufSize) >= kTokenBufSize)
        return;
    const char *dash = twc_strchr(s, '-');
    if (dash == nullptr)
        return;
    char lowText[kTokenBufSize];
    const size_t n = static_cast<size_t>(dash - s);
    std::memcpy(lowText, s, n);
    lowText[n] = '\0';
    const char *highText = dash + 1;
    if (!isint_(lowText) || !isint_(highText))
        return;
    *low = static_cast<unsigned short>(std::atoi(lowText));
    *high = static_cast<unsigned short>(std::atoi(highText));
}

// A null text yields an allocated empty string, so a null result means only that memory ran out.
// The caller frees the copy.
char *putstr_(const char *s)
{
    const size_t n = vq_strlen(s);
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy == nullptr) {
        vqerrno = 23;
        return nullptr;
    }
    if (n > 0)
        std::memcpy(copy, s, n);
    copy[n] = '\0';
    return copy;
}

void strToLower_(char *s)
{
    if (s == nullptr)
        return;
    for (; *s != '\0'; ++s)
        *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

// dst needs room for the length of src plus the terminator; it may be src itself, since each byte
// is read before it is written. The result is 0 even when a null argument leaves dst untouched.
int upperStr(const char *src, char *dst)
{
    if (src == nullptr || dst == nullptr)
        return 0;
    for (; *src != '\0'; ++src, ++dst)
        *dst = static_cast<char>(std::toupper(static_cast<unsigned char>(*src)));
    *dst = '\0';
    return 0;
}

// Text that does not fit is cut, not dropped: with size 6, "abc" plus "def" leaves "abcde" and
// returns -1. A buffer without a terminator inside size is left untouched.
int vq_strcat(char *buf, int size, const char *src)
{
    if (buf == nullptr || src == nullptr || size <= 0)
        return -1;
    const size_t cap = static_cast<size_t>(size);
    const size_t len = strnlen(buf, cap);
    if (len == cap)
        return -1;
    for (size_t i = len; i < cap; ++i, ++src) {
        buf[i] = *src;
        if (*src == '\0')
            return 0;
    }
    buf[cap - 1] = '\0';
    return -1;
}

// str must be a malloc block or null. It may move, so the caller goes on with the returned pointer
// only; if realloc fails, that is the old block with its text unchanged.
char *vq_appendstring(char *str, const char *add)
{
    if (add == nullptr)
        return str;
    if (str == nullptr)
        return strdup(add);
    const size_t a = std::strlen(str);
    const size_t b = std::strlen(add);
    char *grown = static_cast<char *>(std::realloc(str, a + b + 2));
    if (grown == nullptr)
        return str;
    std::memcpy(grown + a, add, b + 1);
    return grown;
}

int sstrncpy(char *dst, const char *src, unsigned int size)
{
    if (dst == nullptr || src == nullptr || size == 0)
        return -1;
    std::strncpy(dst, src, size);
    // strncpy pads a short text with zeros up to size, so a last byte other than zero means src
    // did not fit. With size 4, "abc" passes while "abcd" empties dst and gives -1.
    if (dst[size - 1] != '\0') {
        dst[0] = '\0';
        return -1;
    }
    return 0;
}

// Cuts a long text without telling the caller: n counts the terminator, so n = 4 turns "abcdef"
// into "abc". At most n - 1 bytes of src are examined, so it need not be terminated beyond them.
char *mystrncpy(char *dst, const char *src, int n)
{
    if (dst == nullptr || n <= 0)
        return dst;
    const size_t max = static_cast<size_t>(n) - 1;
    const size_t len = src == nullptr ? 0 : strnlen(src, max);
    if (len > 0)
        std::memcpy(dst, src, len);
    dst[len] = '\0';
    return dst;
}

// The terminator must lie within the first max bytes: "abc" gives 3 for max 4, but -1 for max 3.
int sstrnlen(const char *s, int max)
{
    if (s == nullptr || max <= 0)
        return -1;
    const size_t n = strnlen(s, static_cast<size_t>(max));
    return n < static_cast<size_t>(max) ? static_cast<int>(n) : -1;
}

int ssnprintf(char *buf, int size, const char *fmt, ...)
{
    if (buf == nullptr || size < 1)
        return -1;
    if (fmt == nullptr) {
        buf[0] = '\0';
        return -1;
    }
    va_list ap;
    va_start(ap, fmt);
    const int r = std::vsnprintf(buf, static_cast<size_t>(size), fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the full text needs without its terminator, so r equal to size
    // is already one byte too many. The cut text is discarded, unlike in snprintfcat, which keeps
    // what fitted.
    if (r < 0 || r >= size) {
        buf[0] = '\0';
        return -1;
    }
    return 0;
}

int snprintfcat(char *buf, int size, const char *fmt, ...)
{
    if (buf == nullptr || size < 1 || fmt == nullptr)
        return -1;
    const size_t cap = static_cast<size_t>(size);
    const size_t len = strnlen(buf, cap);
    if (len == cap)
        return -1;
    va_list ap;
    va_start(ap, fmt);
    const int r = std::vsnprintf(buf + len, cap - len, fmt, ap);
    va_end(ap);
    if (r < 0) {
        buf[len] = '\0';
        return -1;
    }
    return static_cast<size_t>(r) < cap - len ? 0 : -1;
}

// n is an upper limit; a null entry ends the list earlier.
int repeatedName(const char *name, char **list, int n)
{
    if (name == nullptr || list == nullptr)
        return 0;
    for (int i = 0; i < n; ++i) {
        if (list[i] == nullptr)
            return 0;
        if (std::strcmp(name, list[i]) == 0)
            return 1;
    }
    return 0;
}

// Skips one leading separator and returns the text up to the next ':' or '='. From ":2=3:4" it
// returns "2" and leaves the cursor at "=3:4", whose '=' the next call skips. A blank is skipped
// at the start but does not end a token. The size limit applies to the whole remaining text, and
// when that is too long the result is null with the cursor unmoved.
char *getNextToken(char **cursor)
{
    if (cursor == nullptr || *cursor == nullptr || **cursor == '\0')
        return nullptr;
    char *p = *cursor;
    if (*p == ':' || *p == '=' || *p == ' ')
        ++p;
    const size_t rest = strnlen(p, kTokenBufSize);
    if (rest == 0 || rest >= kTokenBufSize)
        return nullptr;
    char *tok = g_state.token;
    std::memcpy(tok, p, rest + 1);
    // Cutting at ':' and then at '=' leaves the part before whichever comes first.
    if (char *cut = twc_strchr(tok, ':'))
        *cut = '\0';
    if (char *cut = twc_strchr(tok, '='))
        *cut = '\0';
    *cursor = p + std::strlen(tok);
    return tok;
}

// Reads one token as "a,b" or "a/b", where either side may be missing: "5," sets first to 5 and
// leaves second at kInfinitInt. No token, or an empty one, gives 0 with both at kInfinitInt; a
// lone separator or a side that is not an int gives -1. The cursor has moved past the token even
// then.
int getValPair(char **cursor, int *first, int *second)
{
    int a = kInfinitInt;
    int b = kInfinitInt;
    if (first != nullptr)
        *first = a;
    if (second != nullptr)
        *second = b;
    char *tok = getNextToken(cursor);
    if (tok == nullptr || *tok == '\0')
        return 0;
    const char *left = tok;
    const char *right = nullptr;
    if (char *sep = std::strpbrk(tok, ",/")) {
        *sep = '\0';
        right = sep + 1;
        if (*right == '\0')
            right = nullptr;
        if (*left == '\0')
            left = nullptr;
    }
    if (left == nullptr && right == nullptr)
        return -1;
    if ((left != nullptr && !isint_(left)) || (right != nullptr && !isint_(right)))
        return -1;
    if (left != nullptr)
        a = std::atoi(left);
    if (right != nullptr)
        b = std::atoi(right);
    if (first != nullptr)
        *first = a;
    if (second != nullptr)
        *second = b;
    return 0;
}

void *myrealloc(void *block, size_t size)
{
    return block == nullptr ? std::malloc(size) : std::realloc(block, size);
}

// A count of 0 gives null without allocating, so null is not by itself a sign of exhausted memory.
void *safe_calloc(unsigned int count, unsigned int size)
{
    return count == 0 ? nullptr : std::calloc(count, size);
}

// A null value sets the variable to an empty text; it does not remove it. A missing name changes
// nothing and still counts as success.
int putEnv(const char *name, const char *value)
{
    if (name == nullptr || *name == '\0')
        return 0;
    return setenv(name, value == nullptr ? "" : value, 1);
}

void flattenLogText(char *text) {
    if (text == nullptr) return;
    size_t len = strlen(text);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r')) --len;
    // Only breaks inside the text become blanks; those at the end lie beyond len and stay, so
    // "a\nb\n" becomes "a b\n". Each character is replaced singly, which keeps the length.
    for (size_t i = 0; i < len; ++i)
        if (text[i] == '\n' || text[i] == '\r') text[i] = ' ';
}
