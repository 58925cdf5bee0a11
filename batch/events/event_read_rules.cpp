// Reading rules of the event record bodies; see
// batch/events/event_read_rules.h.
#include "batch/events/event_read_rules.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/runtime/num_scan.h"
#include "base/wire/user_identity.h"
#include "batch/core/submit_ext.h"
#include "batch/events/event_text_blocks.h"
#include "batch/events/host_list.h"
#include "batch/extras/affinity_copy.h"
#include "batch/extras/affinity_string.h"

void eventAppendErr_(eventParseCtx *ctx, const char *fmt, ...) {
    size_t used = strnlen(ctx->errMsg, sizeof ctx->errMsg);
    if (used + 1 >= sizeof ctx->errMsg) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(ctx->errMsg + used, sizeof ctx->errMsg - used, fmt, ap);
    va_end(ap);
}

namespace {

// Whether the eight bytes at p are all decimal digits, and their value.
// Little-endian hosts only (the first byte is the lowest).
bool eightDigits(const char *p, uint64_t *w) {
    memcpy(w, p, sizeof *w);
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL, kZeros = 0x3030303030303030ULL;
    // '0' to '9' are 0x30 to 0x39: 0x3 above, and still so with 6 added.
    return (*w & kHigh) == kZeros && ((*w + 0x0606060606060606ULL) & kHigh) == kZeros;
}
uint32_t eightValue(uint64_t w) {
    w -= 0x3030303030303030ULL;
    w = w * 10 + (w >> 8);  // pairs of digits
    w = (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return static_cast<uint32_t>(w);
}

// How many of the eight bytes at p are decimal digits before the first
// other byte (8 when all are), with the bytes in *w. Little-endian hosts
// only.
size_t digitsIn8(const char *p, uint64_t *w) {
    memcpy(w, p, sizeof *w);
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    const uint64_t x = *w ^ (kOnes * '0');  // a digit becomes its value
    // The top bit of each byte that is no digit: one above 0x7F, or whose
    // low seven bits reach 10 (0x76 added carries no byte into the next).
    const uint64_t other = (((x & (kOnes * 0x7F)) + kOnes * 0x76) | x) & (kOnes * 0x80);
    return other == 0 ? 8 : static_cast<size_t>(__builtin_ctzll(other) >> 3);
}
// The value of the first n (1 to 7) digits of the eight bytes w.
uint32_t leadingValue(uint64_t w, size_t n) {
    // The digits moved to the top, after as many leading zeros.
    const uint64_t shifted = w << (8 * (8 - n));
    const uint64_t zeros = 0x3030303030303030ULL >> (8 * n);
    return eightValue(shifted | zeros);
}

// Blanks, a sign and digits: the digits' start, or null when none follows.
const char *digitsAt(const char *p, const char *end, bool *neg) {
    while (p < end && eventIsSpace_(static_cast<unsigned char>(*p))) p++;
    *neg = false;
    if (p < end && (*p == '-' || *p == '+')) *neg = *p++ == '-';
    return p < end && static_cast<unsigned char>(*p - '0') < 10 ? p : nullptr;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__SSE2__)
// The number of decimal digits the sixteen bytes begin with (16 when all
// are).
inline unsigned digitRun16(__m128i raw) {
    const __m128i bytes = _mm_sub_epi8(raw, _mm_set1_epi8('0'));
    const unsigned digits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(9)), bytes)));
    return static_cast<unsigned>(__builtin_ctz(~digits));
}
inline unsigned digitRun16(const char *p) {
    return digitRun16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}
#endif

}  // namespace

size_t eventScanIntFrom_(const char *p, const char *end, int32_t *out) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__SSE2__)
    // Mostly a blank (or none) and fewer than ten digits: their count found
    // in one sixteen-byte compare, their value below any clamp.
    const char *one = p + (p < end && *p == ' ');
    if (end - one >= 16) {
        const unsigned n = digitRun16(one);
        if (n >= 1 && n <= 9) {
            uint64_t w;
            memcpy(&w, one, sizeof w);
            const uint32_t v = n < 8    ? leadingValue(w, n)
                               : n == 8 ? eightValue(w)
                                        : eightValue(w) * 10 + static_cast<uint32_t>(one[8] - '0');
            *out = static_cast<int32_t>(v);
            return static_cast<size_t>(one + n - p);
        }
    }
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__SSE2__)
    if (end - one >= 8 && end - one < 16) {
        // Near the end of the line (mostly a last number of fewer than
        // eight digits): the line's last sixteen bytes, moved down to start
        // at the number, zeros (no digits) past the end.
        const ptrdiff_t left = end - one;
        uint64_t w, w2;
        memcpy(&w, one, sizeof w);
        memcpy(&w2, end - 8, sizeof w2);
        w2 = left > 8 ? w2 >> (8 * (16 - left)) : 0;
        const unsigned n = digitRun16(_mm_set_epi64x(static_cast<long long>(w2), static_cast<long long>(w)));
        if (n >= 1 && n <= 9) {
            const uint32_t v = n < 8    ? leadingValue(w, n)
                               : n == 8 ? eightValue(w)
                                        : eightValue(w) * 10 + static_cast<uint32_t>(one[8] - '0');
            *out = static_cast<int32_t>(v);
            return static_cast<size_t>(one + n - p);
        }
    }
#endif
    if (one < end && end - one < 16) {
        // Near the end of the line: mostly fewer than ten digits that end
        // it or that a blank follows, taken one by one.
        const char *d = one;
        const char *most = end - one > 9 ? one + 9 : end;
        uint32_t v = 0;
        while (d < most && static_cast<unsigned char>(*d - '0') < 10)
            v = v * 10 + static_cast<uint32_t>(*d++ - '0');
        if (d != one && (d == end || static_cast<unsigned char>(*d - '0') >= 10)) {
            *out = static_cast<int32_t>(v);
            return static_cast<size_t>(d - p);
        }
    }
    const char *s = p;
    while (s < end && eventIsSpace_(static_cast<unsigned char>(*s))) s++;
    bool neg = false;
    if (s < end && (*s == '-' || *s == '+')) neg = *s++ == '-';
    long long v;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (end - s >= 8) {
        // Up to eight digits at once: most numbers end within them.
        uint64_t w;
        const size_t n = digitsIn8(s, &w);
        if (n == 0) return 0;
        v = n == 8 ? eightValue(w) : leadingValue(w, n);
        s += n;
        if (n < 8) {
            *out = static_cast<int32_t>(neg ? -v : v);
            return static_cast<size_t>(s - p);
        }
    } else
#endif
    {
        if (s >= end || static_cast<unsigned char>(*s - '0') >= 10) return 0;
        v = *s++ - '0';
    }
    while (s < end && static_cast<unsigned char>(*s - '0') < 10) {
        if (v < (1LL << 40)) v = v * 10 + (*s - '0');
        s++;
    }
    if (neg) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = static_cast<int32_t>(v);
    return static_cast<size_t>(s - p);
}

size_t eventScanTime_(const char *p, const char *end, int32_t *out) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__SSE2__)
    // Mostly ten digits, the first no zero, found in one sixteen-byte
    // compare.
    if (end - p >= 16 && digitRun16(p) == 10 && p[0] != '0') {
        uint64_t w;
        memcpy(&w, p, sizeof w);
        const long long v = eightValue(w) * 100LL + (p[8] - '0') * 10 + (p[9] - '0');
        *out = v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
        return 10;
    }
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t w;
    if (end - p >= 10 && static_cast<unsigned char>(p[0] - '1') < 9 &&
        static_cast<unsigned char>(p[9] - '0') < 10 &&
        (end - p == 10 || static_cast<unsigned char>(p[10] - '0') >= 10) && eightDigits(p + 1, &w)) {
        const long long v = (p[0] - '0') * 1000000000LL + eightValue(w) * 10LL + (p[9] - '0');
        *out = v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
        return 10;
    }
#endif
    return eventScanIntFrom_(p, end, out);
}

namespace {

// eventScanInt64_ for the numbers it does not take itself (a blank or none
// and one digit, or fewer than sixteen digits seen in one compare).
[[gnu::noinline]] size_t scanInt64(const char *p, const char *end, int64_t *out) {
    const char *one = p < end && *p == ' ' ? p + 1 : p;
    if (one < end && end - one < 16) {
        // Near the end of the line: mostly fewer than sixteen digits that
        // end it or that a blank follows, taken one by one.
        const char *d = one;
        unsigned long long v = 0;
        while (d < end && static_cast<unsigned char>(*d - '0') < 10)
            v = v * 10 + static_cast<unsigned>(*d++ - '0');
        if (d != one) {
            *out = static_cast<int64_t>(v);
            return static_cast<size_t>(d - p);
        }
    }
    bool neg;
    const char *s = digitsAt(p, end, &neg);
    if (s == nullptr) return 0;
    unsigned long long v = 0;
    // Eighteen digits cannot pass the limit: only the longer numbers are
    // checked digit by digit.
    const char *plain = end - s > 18 ? s + 18 : end;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t w;
    if (end - s >= 8) {
        // Mostly a number of at most fifteen digits, taken eight at a time.
        const size_t n = digitsIn8(s, &w);
        if (n < 8) {
            v = leadingValue(w, n);
            *out = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
            return static_cast<size_t>(s + n - p);
        }
        // The digits after the first eight: eight bytes at once, or one by
        // one near the end of the line (fewer than eight are left there).
        const char *t = s + 8;
        size_t m = 0;
        if (end - t >= 8) {
            uint64_t w2;
            m = digitsIn8(t, &w2);
            static constexpr unsigned long long kScale[] = {1,     10,     100,     1000,
                                                            10000, 100000, 1000000, 10000000};
            if (m < 8) v = eightValue(w) * kScale[m] + (m > 0 ? leadingValue(w2, m) : 0);
        } else {
            v = eightValue(w);
            while (t + m < end && static_cast<unsigned char>(t[m] - '0') < 10)
                v = v * 10 + static_cast<unsigned>(t[m++] - '0');
        }
        if (m < 8) {
            *out = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
            return static_cast<size_t>(t + m - p);
        }
        v = 0;
    }
    while (plain - s >= 8 && eightDigits(s, &w)) {
        v = v * 100000000 + eightValue(w);
        s += 8;
    }
#endif
    for (; s < plain && static_cast<unsigned char>(*s - '0') < 10; s++)
        v = v * 10 + static_cast<unsigned>(*s - '0');
    const unsigned long long limit = neg ? static_cast<unsigned long long>(INT64_MAX) + 1 : INT64_MAX;
    while (s < end && static_cast<unsigned char>(*s - '0') < 10) {
        unsigned d = static_cast<unsigned>(*s - '0');
        v = v > (limit - d) / 10 ? limit : v * 10 + d;
        s++;
    }
    *out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return static_cast<size_t>(s - p);
}

}  // namespace

size_t eventScanInt64_(const char *p, const char *end, int64_t *out) {
    // Mostly a blank (or none) and one digit (an id of no other cluster)
    // that a blank or the end follows, or fewer than sixteen digits (a job
    // id of another cluster, a size), whose count is found in one
    // sixteen-byte compare as scanInt64 finds it; these without a call, so
    // that nothing needs to be kept across one.
    const char *one = p < end && *p == ' ' ? p + 1 : p;
    if (one < end && static_cast<unsigned char>(*one - '0') < 10 && (one + 1 == end || one[1] == ' ')) {
        *out = *one - '0';
        return static_cast<size_t>(one + 1 - p);
    }
    // Else often two digits (a size) that a blank follows.
    if (end - one >= 3 && static_cast<unsigned char>(one[0] - '0') < 10 &&
        static_cast<unsigned char>(one[1] - '0') < 10 && one[2] == ' ') {
        *out = (one[0] - '0') * 10 + (one[1] - '0');
        return static_cast<size_t>(one + 2 - p);
    }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__SSE2__)
    if (end - one >= 8) {
        uint64_t w, w2;
        memcpy(&w, one, sizeof w);
        const ptrdiff_t left = end - one;
        if (left >= 16) {
            memcpy(&w2, one + 8, sizeof w2);
        } else {
            memcpy(&w2, end - 8, sizeof w2);
            w2 = left > 8 ? w2 >> (8 * (16 - left)) : 0;
        }
        const unsigned n = digitRun16(_mm_set_epi64x(static_cast<long long>(w2), static_cast<long long>(w)));
        if (n >= 1 && n <= 15) {
            static constexpr unsigned long long kScale[] = {1,     10,     100,     1000,
                                                            10000, 100000, 1000000, 10000000};
            const unsigned long long v =
                n < 8 ? leadingValue(w, n)
                      : eightValue(w) * kScale[n - 8] + (n > 8 ? leadingValue(w2, n - 8) : 0);
            *out = static_cast<int64_t>(v);
            return static_cast<size_t>(one + n - p);
        }
    }
#endif
    return scanInt64(p, end, out);
}

namespace {

// The values "a.b" reads as, at 10 * a + b: i / 10 is rounded once to a
// double and again to a float, which gives the float nearest to it, as
// strtof does (no such value lies near the middle of two floats).
struct Tenths {
    float v[100];
    constexpr Tenths() : v() {
        for (int i = 0; i < 100; i++) v[i] = static_cast<float>(i / 10.0);
    }
};
constexpr Tenths kTenths;

}  // namespace

size_t eventScanFloat_(const char *p, const char *end, float *out) {
    // Mostly a blank (or none), a digit, a point and a digit (a host factor
    // as "%3.1f" writes it) that a blank or the end follows.
    const char *s = p < end && *p == ' ' ? p + 1 : p;
    if (end - s >= 3 && static_cast<unsigned char>(s[0] - '0') < 10 && s[1] == '.' &&
        static_cast<unsigned char>(s[2] - '0') < 10 && (end - s == 3 || s[3] == ' ')) {
        *out = kTenths.v[(s[0] - '0') * 10 + (s[2] - '0')];
        return static_cast<size_t>(s + 3 - p);
    }
    // A plain number that ends within the 63 characters strtof is given
    // below reads the same in place.
    float plain;
    size_t took = scanPlainFloat_(p, end, &plain);
    if (took != 0 && took < 63) {
        *out = plain;
        return took;
    }
    char buf[64];
    size_t n = static_cast<size_t>(end - p) < sizeof buf - 1 ? static_cast<size_t>(end - p) : sizeof buf - 1;
    memcpy(buf, p, n);
    buf[n] = '\0';
    char *stop = nullptr;
    float v = strtof(buf, &stop);
    if (stop == buf) return 0;
    *out = v;
    return static_cast<size_t>(stop - buf);
}

size_t eventJudgeFloat_(const char *p, const char *end) {
    // A plain number within the 63 characters strtof is given is taken
    // whole, whatever its value.
    size_t took = scanPlainNumber_(p, end);
    if (took != 0 && took < 63) return took;
    float unkept;
    return eventScanFloat_(p, end, &unkept);
}

namespace {

// eventReadGroup_ whose failure text ends in `sep` and `tail`.
int readGroup(EventCursor_ *c, int32_t *const *fields, int n, int wide, int64_t *wideOut, const char *sep,
              const char *tail) {
    const char *p = c->pos;
    for (int i = 0; i < n; i++) {
        size_t took = i == wide ? eventScanInt64_(p, c->end, wideOut) : eventScanInt_(p, c->end, fields[i]);
        if (took == 0) {
            eventAppendErr_(c->ctx, "%s offset[%d:%d]%s%s", "", c->column(), i + 1, sep, tail);
            return VQBE_BAD_EVENT;
        }
        p += took;
    }
    c->advance(static_cast<size_t>(p - c->pos) + 1);
    return 0;
}

}  // namespace

int eventGroupFailed_(EventCursor_ *c, int failed, const char *tail) {
    eventAppendErr_(c->ctx, "%s offset[%d:%d]%s", "", c->column(), failed + 1, tail);
    return VQBE_BAD_EVENT;
}

int eventReadGroup_(EventCursor_ *c, int32_t *const *fields, int n, int wide, int64_t *wideOut,
                    const char *tail) {
    return readGroup(c, fields, n, wide, wideOut, "", tail);
}

bool eventReadNums_(EventCursor_ *c, int32_t *const *fields, int n, const char *tail) {
    return readGroup(c, fields, n, -1, nullptr, "", tail) == 0;
}

bool eventReadInts_(EventCursor_ *c, int32_t *const *fields, int n, const char *names) {
    return readGroup(c, fields, n, -1, nullptr, ": ", names) == 0;
}

namespace {

// The quoted string at the cursor; see eventQuoted_.
inline bool quoted(EventCursor_ *c, const char **from, const char **to, size_t *doubled) {
    return eventQuoted_(c, from, to, doubled);
}

// The text of a quoted string found by quoted() into `dest`, which holds
// its to - from - doubled characters and the terminating NUL.
// The bytes asked for a text of n characters: a short one gets as many as
// an EventShortText_ stores, so that it is copied in fixed runs (and the
// blocks handed from record to record fit any short text).
constexpr size_t kShortText = EventShortText_::kBytes;
inline size_t textRoom(size_t n) { return n < kShortText ? kShortText : n + 1; }
// Copies the n characters at `from`, of a line that goes on to `end`, into
// `dest` (textRoom(n) bytes) and ends them.
inline void copyText(char *dest, const char *from, const char *end, size_t n) {
    if (n < 16 && end - from >= 16)
        memcpy(dest, from, 16);
    else
        memcpy(dest, from, n);
    dest[n] = '\0';
}

void unquoteInto(const char *from, const char *to, size_t doubled, char *dest) {
    if (doubled == 0) {
        memcpy(dest, from, static_cast<size_t>(to - from));
        dest[to - from] = '\0';
        return;
    }
    char *d = dest;
    for (const char *p = from; p < to; p++) {
        *d++ = *p;
        if (*p == '"') p++;
    }
    *d = '\0';
}

// The same into *out.
void textOf(const char *from, const char *to, size_t doubled, std::string *out) {
    out->resize(static_cast<size_t>(to - from) - doubled);
    unquoteInto(from, to, doubled, out->data());
}

// The quoted string at the cursor for a field named `name`; see quoted().
// A line that has already ended is reported at the column before the
// cursor, a string without its quotes at the cursor. 0 or 46.
int fieldAt(EventCursor_ *c, const char **from, const char **to, size_t *doubled, const char *name) {
    if (c->pos >= c->end) {
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column() - 1, name);
        return VQBE_BAD_EVENT;
    }
    if (!quoted(c, from, to, doubled)) {
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column(), name);
        return VQBE_BAD_EVENT;
    }
    return 0;
}

// The quoted string at the cursor into *out, as quoted() moves.
bool unquote(EventCursor_ *c, std::string *out) {
    const char *from, *to;
    size_t doubled;
    if (!quoted(c, &from, &to, &doubled)) {
        out->clear();
        return false;
    }
    textOf(from, to, doubled, out);
    return true;
}

}  // namespace

bool eventReadQStr_(EventCursor_ *c, std::string *out, const char *name) {
    if (c->pos >= c->end || !unquote(c, out)) {
        out->clear();
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column(), name);
        return false;
    }
    return true;
}

bool eventReadStr_(EventCursor_ *c, char *dest, size_t cap, size_t minLen, const char *name) {
    const char *at = c->pos;
    const char *from, *to;
    size_t doubled;
    dest[0] = '\0';
    if (c->pos >= c->end || !quoted(c, &from, &to, &doubled)) {
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column(), name);
        return false;
    }
    const size_t size = static_cast<size_t>(to - from) - doubled;
    if (size + 1 > cap || size < minLen) {
        c->pos = at;
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column(), name);
        return false;
    }
    unquoteInto(from, to, doubled, dest);
    return true;
}

std::string &eventScratch_() {
    static thread_local std::string scratch;
    return scratch;
}

int eventReadField_(EventCursor_ *c, std::string *out, const char *name) {
    if (c->pos >= c->end) {
        out->clear();
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column() - 1, name);
        return VQBE_BAD_EVENT;
    }
    return eventReadQStr_(c, out, name) ? 0 : VQBE_BAD_EVENT;
}

int eventSkipFieldFailed_(EventCursor_ *c, const char *name) {
    int column = c->pos >= c->end ? c->column() - 1 : c->column();
    eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", column, name);
    return VQBE_BAD_EVENT;
}

int eventSkipFixedAt_(EventCursor_ *c, size_t cap, size_t minLen, const char *name) {
    const char *from, *to;
    size_t doubled;
    if (c->pos >= c->end || !quoted(c, &from, &to, &doubled)) return eventSkipFieldFailed_(c, name);
    size_t size = static_cast<size_t>(to - from) - doubled;
    if (size < minLen || size + 1 > cap) {
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column(), name);
        return VQBE_BAD_EVENT;
    }
    return 0;
}

namespace {

// eventReadDup_ for a text that is not short.
[[gnu::noinline]] int readDupLong(EventCursor_ *c, char **field, const char *name) {
    // Mostly the string starts at the cursor and holds no doubled quote.
    if (c->pos < c->end && *c->pos == '"') {
        const char *close = eventQuoteIn_(c->pos + 1, c->end);
        if (close != nullptr && (close + 1 == c->end || close[1] != '"')) {
            const size_t n = static_cast<size_t>(close - (c->pos + 1));
            char *copy = eventTextBlock_(c->ctx->textBlocks, field, textRoom(n));
            if (copy == nullptr) return VQBE_EVENT_NOMEM;
            copyText(copy, c->pos + 1, c->end, n);
            if (*field != nullptr) free(*field);
            *field = copy;
            c->advance(static_cast<size_t>(close - c->pos) + 2);
            return 0;
        }
    }
    const char *from, *to;
    size_t doubled;
    if (int rc = fieldAt(c, &from, &to, &doubled, name)) return rc;
    char *copy = eventTextBlock_(c->ctx->textBlocks, field, static_cast<size_t>(to - from) - doubled + 1);
    if (copy == nullptr) return VQBE_EVENT_NOMEM;
    unquoteInto(from, to, doubled, copy);
    free(*field);
    *field = copy;
    return 0;
}

}  // namespace

namespace {

#if defined(__SSE2__)
// A quoted text well within the line: its closing quote in the sixteen or
// 32 bytes after the opening one, the byte after it on the line too and no
// second quote (a doubled one) there. Its bytes are kept as loaded.
struct InLineText {
    __m128i lo, hi;
    unsigned len;
    // The text and its NUL into a block of at least 32 bytes.
    [[gnu::always_inline]] void copyTo(char *copy) const {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(copy), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(copy + 16), hi);
        copy[len] = '\0';
    }
};
[[gnu::always_inline]] inline bool inLineText(const char *pos, const char *end, InLineText *t) {
    const ptrdiff_t room = end - pos;
    if (room <= 17 || *pos != '"') return false;
    const __m128i quote = _mm_set1_epi8('"');
    t->lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pos + 1));
    t->hi = _mm_setzero_si128();
    unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(t->lo, quote)));
    if (quotes == 0 && room > 33) {
        t->hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pos + 17));
        quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(t->hi, quote))) << 16;
    }
    if (quotes == 0) return false;
    t->len = static_cast<unsigned>(__builtin_ctz(quotes));
    return pos[t->len + 2] != '"';
}
#endif

// eventReadDupText_ but for its first case.
[[gnu::noinline]] int readDupShort(EventCursor_ *c, char **field, const char *name) {
#if defined(__SSE2__)
    {
        const char *const pos = c->pos;
        InLineText t;
        if (inLineText(pos, c->end, &t)) {
            char *copy = eventTextBlock_(c->ctx->textBlocks, field, kShortText);
            if (copy == nullptr) return VQBE_EVENT_NOMEM;
            t.copyTo(copy);
            if (*field != nullptr) free(*field);
            *field = copy;
            c->pos = pos + t.len + 3;
            return 0;
        }
    }
#endif
    // Else mostly a short text near the end of the line, copied in fixed
    // runs.
    EventShortText_ t;
    if (!eventShortText_(c, &t)) return readDupLong(c, field, name);
    char *copy = eventTextBlock_(c->ctx->textBlocks, field, kShortText);
    if (copy == nullptr) return VQBE_EVENT_NOMEM;
    t.copyTo(copy);
    if (*field != nullptr) free(*field);
    *field = copy;
    c->advance(static_cast<size_t>(t.len) + 3);
    return 0;
}

}  // namespace

int eventReadDupText_(EventCursor_ *c, char **field, const char *name) {
#if defined(__SSE2__)
    // Mostly a short text well within the line: its closing quote in the
    // sixteen or 32 bytes after the opening one, the byte after it on the
    // line too, into the spare block the same field had, the field empty
    // (the blocks taken back). Done without a call, so that nothing needs
    // to be kept across one; any other text is read by readDupShort, from
    // the start.
    const char *const pos = c->pos;
    InLineText t;
    if (*field == nullptr && inLineText(pos, c->end, &t)) {
        if (char *copy = eventTextSpare_(c->ctx->textBlocks, field, kShortText)) {
            t.copyTo(copy);
            *field = copy;
            c->pos = pos + t.len + 3;
            return 0;
        }
    }
#endif
    return readDupShort(c, field, name);
}

int eventReadFixed_(EventCursor_ *c, char *dest, size_t cap, size_t minLen, const char *name) {
    // Mostly a short text of a fitting length.
    EventShortText_ t;
    if (eventShortText_(c, &t)) {
        const size_t n = static_cast<size_t>(t.len);
        if (n >= minLen && n < cap) {
            // Mostly fewer than sixteen characters, copied in two runs of
            // eight or four (overlapping) rather than by a call.
            if (n >= 8 && n <= 16) {
                memcpy(dest, t.bytes.c, 8);
                memcpy(dest + n - 8, t.bytes.c + n - 8, 8);
            } else if (n >= 4 && n < 8) {
                memcpy(dest, t.bytes.c, 4);
                memcpy(dest + n - 4, t.bytes.c + n - 4, 4);
            } else {
                memcpy(dest, t.bytes.c, n);
            }
            dest[n] = '\0';
            c->advance(n + 3);
            return 0;
        }
    }
    const char *from, *to;
    size_t doubled;
    dest[0] = '\0';
    if (int rc = fieldAt(c, &from, &to, &doubled, name)) return rc;
    const size_t size = static_cast<size_t>(to - from) - doubled;
    if (size < minLen || size + 1 > cap) {
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column(), name);
        return VQBE_BAD_EVENT;
    }
    unquoteInto(from, to, doubled, dest);
    return 0;
}

int eventEmptyText_(char **field) {
    free(*field);
    *field = static_cast<char *>(malloc(1));
    if (*field == nullptr) return VQBE_EVENT_NOMEM;
    **field = '\0';
    return 0;
}

bool eventCountFits_(const EventCursor_ *c, int32_t count) { return count <= (c->end - c->pos) / 2 + 1; }

namespace {

// Whether [from, to) holds a '*': a host name is mostly too short for
// memchr to pay.
inline bool hasStar(const char *from, const char *to) {
    if (to - from > 32) return memchr(from, '*', static_cast<size_t>(to - from)) != nullptr;
    for (const char *p = from; p < to; p++)
        if (*p == '*') return true;
    return false;
}

// The count check of a name list: a count the line cannot hold appends
// "%s offset[<column>:1]: <entry>[0]" and gives 46 with the count 0.
int namesFit(EventCursor_ *c, int32_t *count, const char *entry) {
    if (*count <= 0 || eventCountFits_(c, *count)) return 0;
    eventAppendErr_(c->ctx, "%s offset[%d:1]: %s[0]", "", c->column(), entry);
    *count = 0;
    return VQBE_BAD_EVENT;
}

// Name i of a list: [*from, *to) with *doubled doubled quotes, the cursor
// past it. A name that does not read appends
// "%s offset[<column>:1]: <entry>[<i>]", cuts the count to i and gives false.
inline bool nextName(EventCursor_ *c, const char **from, const char **to, size_t *doubled, const char *entry,
                     int32_t i, int32_t *count) {
    // Mostly the name starts at the cursor and holds no doubled quote.
    const char *close = c->pos < c->end && *c->pos == '"' ? eventQuoteIn_(c->pos + 1, c->end) : nullptr;
    if (close != nullptr && (close + 1 == c->end || close[1] != '"')) {
        *from = c->pos + 1;
        *to = close;
        c->advance(static_cast<size_t>(close - c->pos) + 2);
        return true;
    }
    if (c->pos < c->end && quoted(c, from, to, doubled)) return true;
    eventAppendErr_(c->ctx, "%s offset[%d:1]: %s[%d]", "", c->column(), entry, i);
    *count = i;
    return false;
}

}  // namespace

namespace {

// eventReadNames_, telling in *starred whether a name read holds a '*'.
[[gnu::always_inline]] inline int readNames(EventCursor_ *c, int32_t *count, char ***arr, const char *entry,
                                            bool *starred) {
    *starred = false;
    if (int rc = namesFit(c, count, entry)) return rc;
    if (*count <= 0) return 0;
    int list = -1;
    if ((*arr = eventTextList_(c->ctx->textBlocks, arr, count, static_cast<size_t>(*count), &list)) ==
        nullptr) {
        *count = 0;
        return VQBE_EVENT_NOMEM;
    }
    int32_t i = 0;
#if defined(__SSE2__)
    {
        // Mostly short names well within the line, each with its quotes in
        // the seventeen bytes from the cursor, into the spare blocks the
        // names of the list before had: taken with the cursor, the count
        // and the array held here (the names written could be any of
        // them to the compiler).
        const char *pos = c->pos;
        const char *const end = c->end;
        char **const array = *arr;
        const int32_t n = *count;
        eventTextBlocks_ *const blocks = c->ctx->textBlocks;
        const __m128i quote = _mm_set1_epi8('"'), star = _mm_set1_epi8('*');
        unsigned stars = 0;
        for (; i < n && end - pos >= 18 && *pos == '"'; i++) {
            const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pos + 1));
            const unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, quote)));
            if (quotes == 0) break;
            const unsigned len = static_cast<unsigned>(__builtin_ctz(quotes));
            if (pos[len + 2] == '"') break;  // a doubled quote
            char *name = eventTextSpareEntry_(blocks, list, i, kShortText);
            if (name == nullptr) break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(name), text);
            name[len] = '\0';
            array[i] = name;
            stars |=
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, star))) & (quotes - 1) & ~quotes;
            pos += len + 3;
        }
        c->pos = pos;
        if (stars != 0) *starred = true;
    }
#endif
    for (; i < *count; i++) {
        // Mostly a short name, copied in fixed runs.
        EventShortText_ t;
        if (eventShortText_(c, &t)) {
            char *name = eventTextEntry_(c->ctx->textBlocks, list, i, kShortText);
            if (name == nullptr) {
                *count = i;
                return VQBE_EVENT_NOMEM;
            }
            t.copyTo(name);
            (*arr)[i] = name;
            if (t.hasStar()) *starred = true;
            c->advance(static_cast<size_t>(t.len) + 3);
            continue;
        }
        const char *from, *to;
        size_t doubled = 0;
        if (!nextName(c, &from, &to, &doubled, entry, i, count)) return VQBE_BAD_EVENT;
        const size_t n = static_cast<size_t>(to - from) - doubled;
        char *name = eventTextEntry_(c->ctx->textBlocks, list, i, doubled == 0 ? textRoom(n) : n + 1);
        if (name == nullptr) {
            *count = i;
            return VQBE_EVENT_NOMEM;
        }
        if (doubled == 0)
            copyText(name, from, c->end, n);
        else
            unquoteInto(from, to, doubled, name);
        (*arr)[i] = name;
        if (!*starred && hasStar(from, to)) *starred = true;
    }
    return 0;
}

}  // namespace

int eventReadNames_(EventCursor_ *c, int32_t *count, char ***arr, const char *entry) {
    bool starred;
    return readNames(c, count, arr, entry, &starred);
}

int eventSkipNames_(EventCursor_ *c, int32_t *count, const char *entry, long long *expanded) {
    if (expanded != nullptr) *expanded = 0;
    if (int rc = namesFit(c, count, entry)) return rc;
    std::string &s = eventScratch_();
    hostListExpansion_ size{0, 0};
    bool fits = true;
    for (int32_t i = 0; i < *count; i++) {
        const char *from, *to;
        size_t doubled = 0;
        if (!nextName(c, &from, &to, &doubled, entry, i, count)) return VQBE_BAD_EVENT;
        if (expanded == nullptr || !fits) continue;
        // Each name is sized as a kept copy would hold it (up to its first
        // NUL); one with a '*' may stand for many.
        if (doubled == 0 && !hasStar(from, to)) {
            fits = hostListExpansionAdd_(&size, 1, strnlen(from, static_cast<size_t>(to - from)));
            continue;
        }
        textOf(from, to, doubled, &s);
        fits = hostListExpansionAddEntry_(&size, s.c_str());
    }
    if (expanded != nullptr) *expanded = fits ? size.names : HOST_LIST_EXPAND_MAX + 1;
    return 0;
}

int eventSkipNetworks_(EventCursor_ *c, int32_t *count) {
    int32_t *n[] = {count};
    if (!eventReadNums_(c, n, 1, " num_network")) return VQBE_BAD_EVENT;
    if (*count > 0 && !eventCountFits_(c, *count)) {
        eventAppendErr_(c->ctx, "%s offset[%d:1]%s", "", c->column(), ": networkID[i]");
        *count = 0;
        return VQBE_BAD_EVENT;
    }
    for (int32_t i = 0; i < *count; i++) {
        if (int rc = eventSkipField_(c, "networkID[i]")) return rc;
        int32_t windows = 0;
        int32_t *w[] = {&windows};
        if (!eventReadNums_(c, w, 1, " num_window")) return VQBE_BAD_EVENT;
    }
    return 0;
}

int eventReadNetworks_(EventCursor_ *c, int32_t *count, jobNetwork **arr) {
    int32_t *n[] = {count};
    if (!eventReadNums_(c, n, 1, " num_network")) return VQBE_BAD_EVENT;
    if (int rc = eventAllocEntries_(c, count, arr, ": networkID[i]")) return rc;
    for (int32_t i = 0; i < *count; i++) {
        if (int rc = eventReadDup_(c, &(*arr)[i].networkID, "networkID[i]")) return rc;
        int32_t *w[] = {&(*arr)[i].num_window};
        if (!eventReadNums_(c, w, 1, " num_window")) return VQBE_BAD_EVENT;
    }
    return 0;
}

bool eventUserOfId_(int32_t uid, char *name, int size) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    return getVQDUserByUid_(static_cast<uid_t>(uid), name, size) == 0;
}

int EventBodyReader_::numFailed(const char *tail) {
    eventAppendErr_(c.ctx, "%s offset[%d:%d]%s", "", c.column(), 1, tail);
    return VQBE_BAD_EVENT;
}

int EventBodyReader_::skip(const char *name) { return eventSkipField_(&c, name); }

int EventBodyReader_::names(int32_t *count, char ***arr, const char *entry) {
    if (check) return eventSkipNames_(&c, count, entry, nullptr);
    return eventReadNames_(&c, count, arr, entry);
}

int EventBodyReader_::hostList(int32_t *count, char ***arr, const char *entry) {
    constexpr int kBadArg = 35;
    if (!check) {
        bool starred;
        if (int rc = readNames(&c, count, arr, entry, &starred)) return rc;
        // A list without "n*name" entries expands to itself.
        if (!starred && *count > 0) return 0;
        int n = *count;
        int rc = uncompressHostListV_(&n, arr, c.ctx->version);
        *count = n;
        return rc;
    }
    // What the expansion would refuse, without making the list.
    long long total = 0;
    if (int rc = eventSkipNames_(&c, count, entry, &total)) return rc;
    if (*count < 0) return kBadArg;
    if (*count == 0 || !after(5.1)) return 0;
    return total > HOST_LIST_EXPAND_MAX ? kBadArg : 0;
}

int EventBodyReader_::submitExt(submit_ext **ext) {
    int32_t pairs = 0;
    EVENT_STEP(num(&pairs, " submitExt"));
    if (pairs <= 0) return 0;
    if (!eventCountFits_(&c, pairs)) {
        eventAppendErr_(c.ctx, "%s offset[%d:%d] submitExt", "", c.column(), 1);
        return VQBE_BAD_EVENT;
    }
    std::string &value = eventScratch_();
    for (int32_t i = 0; i < pairs; i++) {
        int32_t key = 0;
        EVENT_STEP(num(&key, " key"));
        EVENT_STEP(eventReadField_(&c, &value, "value"));
        if (!check) add_pair2submit_ext(ext, key, value.c_str());
    }
    return 0;
}

int EventBodyReader_::clusters(char **src, int64_t *srcId, char **dst, int64_t *dstId) {
    const bool v91 = atLeast(9.1);
    *srcId = *dstId = 0;
    EVENT_STEP(strIf(v91, src, "srcCluster"));
    if (v91) EVENT_STEP(num64(srcId, " srcJobId"));
    EVENT_STEP(strIf(v91, dst, "dstCluster"));
    if (v91) EVENT_STEP(num64(dstId, " dstJobId"));
    return 0;
}

int EventBodyReader_::networks(int32_t *count, jobNetwork **arr) {
    return check ? eventSkipNetworks_(&c, count) : eventReadNetworks_(&c, count, arr);
}

int EventBodyReader_::affinity(AffinityJobData **tree) {
    // Mostly an empty text: no tree.
    if (c.end - c.pos >= 2 && c.pos[0] == '"' && c.pos[1] == '"' && (c.end - c.pos == 2 || c.pos[2] != '"')) {
        c.advance(3);
        return 0;
    }
    std::string &s = eventScratch_();
    if (int rc = eventReadField_(&c, &s, "affinity")) return rc;
    if (s.empty()) return 0;
    AffinityJobData *made = parseAffinityAllocField(s.data());
    if (made == nullptr) return VQBE_BAD_EVENT;
    if (check)
        eventFreeAffinity_(&made);
    else
        *tree = made;
    return 0;
}

void eventWriteClusters_(EventWriter_ &w, const char *src, int64_t srcId, const char *dst, int64_t dstId) {
    w.q(src);
    w.fmt(" %lld", static_cast<long long>(srcId));
    w.q(dst);
    w.fmt(" %lld", static_cast<long long>(dstId));
}

void eventWriteSubmitExt_(EventWriter_ &w, const submit_ext *ext) {
    w.fmt(" %d", ext != nullptr ? ext->count : 0);
    for (int32_t i = 0; ext != nullptr && i < ext->count; i++) {
        w.fmt(" %d", ext->keys[i]);
        w.q(ext->values[i]);
    }
}

void eventWriteNetworks_(EventWriter_ &w, int32_t count, const jobNetwork *arr) {
    // A negative count is written as it stands, with no entries.
    const int32_t n = count > 0 && arr == nullptr ? 0 : count;
    w.fmt(" %d", n);
    for (int i = 0; i < n; i++) {
        w.q(arr[i].networkID);
        w.fmt(" %d", arr[i].num_window);
    }
}

bool eventWriteAffinity_(EventWriter_ &w, const AffinityJobData *tree) {
    if (tree == nullptr) {
        w.q("");
        return true;
    }
    if (!w.ok) return true;
    char *text = convertAffinityAlloc2Str(tree);
    if (text == nullptr) return false;
    w.q(text);
    free(text);
    return true;
}

void eventFreeNetworks_(int32_t *count, jobNetwork **arr) {
    for (int i = 0; *arr != nullptr && i < *count; i++) free((*arr)[i].networkID);
    free(*arr);
    *arr = nullptr;
    *count = 0;
}

void eventFreeAffinity_(AffinityJobData **tree) {
    if (*tree == nullptr) return;
    freeupAffinityJobData(*tree);
    free(*tree);
    *tree = nullptr;
}
