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

bool isDigit(char ch) { return static_cast<unsigned char>(ch - '0') < 10; }

// White space, then a sign: where the digits start, or null when none does.
inline const char *digitsAt(const char *p, const char *end, bool *neg) {
    while (p < end && eventIsSpace_(static_cast<unsigned char>(*p))) p++;
    *neg = false;
    if (p < end && (*p == '-' || *p == '+')) *neg = *p++ == '-';
    return p < end && isDigit(*p) ? p : nullptr;
}

}  // namespace

size_t eventScanIntFrom_(const char *p, const char *end, int32_t *out) {
    bool neg;
    const char *s = digitsAt(p, end, &neg);
    if (s == nullptr) return 0;
    // Past 2^40 the value is clamped below anyway: it grows no further.
    long long v = 0;
    for (; s < end && isDigit(*s); s++)
        if (v < (1LL << 40)) v = v * 10 + (*s - '0');
    if (neg) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = static_cast<int32_t>(v);
    return static_cast<size_t>(s - p);
}

size_t eventScanTime_(const char *p, const char *end, int32_t *out) { return eventScanIntFrom_(p, end, out); }

size_t eventScanInt64_(const char *p, const char *end, int64_t *out) {
    // Mostly a blank (or none) and fewer than nineteen digits (a job id, a
    // size), which cannot pass the 64-bit range.
    const char *one = p < end && *p == ' ' ? p + 1 : p;
    if (one < end && isDigit(*one)) {
        const char *d = one;
        const char *most = end - d > 18 ? d + 18 : end;
        unsigned long long v = 0;
        for (; d < most && isDigit(*d); d++) v = v * 10 + static_cast<unsigned>(*d - '0');
        if (d == end || !isDigit(*d)) {
            *out = static_cast<int64_t>(v);
            return static_cast<size_t>(d - p);
        }
    }
    bool neg;
    const char *s = digitsAt(p, end, &neg);
    if (s == nullptr) return 0;
    // Eighteen digits cannot pass the 64-bit range; past them a value is
    // clamped to its end.
    unsigned long long v = 0;
    const char *unchecked = end - s > 18 ? s + 18 : end;
    for (; s < unchecked && isDigit(*s); s++) v = v * 10 + static_cast<unsigned>(*s - '0');
    const unsigned long long limit = neg ? static_cast<unsigned long long>(INT64_MAX) + 1 : INT64_MAX;
    for (; s < end && isDigit(*s); s++) {
        const unsigned d = static_cast<unsigned>(*s - '0');
        v = v > (limit - d) / 10 ? limit : v * 10 + d;
    }
    *out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return static_cast<size_t>(s - p);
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

// The quoted string at the cursor: its raw text (doubled quotes as written)
// from *from to *to and the number of doubled quotes in *doubled; the cursor
// moves past the closing quote and the blank after it. False, with the
// cursor unmoved, when the opening or the closing quote is missing.
bool quoted(EventCursor_ *c, const char **from, const char **to, size_t *doubled) {
    const char *q = c->pos < c->end && *c->pos == '"' ? c->pos : eventQuoteIn_(c->pos, c->end);
    if (q == nullptr) return false;
    const char *p = q + 1;
    *doubled = 0;
    for (;;) {
        const char *close = eventQuoteIn_(p, c->end);
        if (close == nullptr) return false;
        if (close + 1 < c->end && close[1] == '"') {
            ++*doubled;
            p = close + 2;
            continue;
        }
        *from = q + 1;
        *to = close;
        // Past the closing quote and the blank after it.
        c->advance(static_cast<size_t>(close - c->pos) + 2);
        return true;
    }
}

// The text of a quoted string found by quoted() into `dest`, which holds
// its to - from - doubled characters and the terminating NUL.
// The bytes asked for a text of n characters: a short one gets a short
// text's block.
constexpr size_t kShortText = kEventShortText_;

// A quoted text at the cursor of fewer than kShortText characters, without
// a doubled quote: where it stands in the line.
struct ShortText {
    const char *from;  // its first character
    const char *end;   // the end of the line
    size_t len;
    // Copies the text and its NUL into `dest`, which holds kShortText
    // bytes: in one fixed run where the line holds it (the bytes past the
    // text go along unused).
    void copyTo(char *dest) const {
        if (static_cast<size_t>(end - from) >= kShortText)
            memcpy(dest, from, kShortText);
        else
            memcpy(dest, from, len);
        dest[len] = '\0';
    }
};

// True when the cursor stands on such a text (which is then in *t); else
// the text is read the long way, which gives the same text. The cursor does
// not move; the text, its quotes and the blank after them are t->len + 3
// characters (the blank may be past the end).
inline bool shortText(const EventCursor_ *c, ShortText *t) {
    if (c->pos >= c->end || *c->pos != '"') return false;
    const char *from = c->pos + 1;
    const size_t room = static_cast<size_t>(c->end - from);
    const char *close = eventQuoteIn_(from, from + (room < kShortText ? room : kShortText));
    if (close == nullptr || (close + 1 < c->end && close[1] == '"')) return false;
    *t = {from, c->end, static_cast<size_t>(close - from)};
    return true;
}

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

namespace {

// A quoted string field that is not kept: the checks and texts of
// eventReadField_. 0 or 46.
int skipFieldFailed(EventCursor_ *c, const char *name) {
    int column = c->pos >= c->end ? c->column() - 1 : c->column();
    eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", column, name);
    return VQBE_BAD_EVENT;
}
int skipField(EventCursor_ *c, const char *name) {
    // Mostly the text starts at the cursor and holds no doubled quote.
    if (c->pos < c->end && *c->pos == '"') {
        const char *close = eventQuoteIn_(c->pos + 1, c->end);
        if (close != nullptr && (close + 1 == c->end || close[1] != '"')) {
            c->advance(static_cast<size_t>(close - c->pos) + 2);
            return 0;
        }
    }
    const char *from, *to;
    size_t doubled;
    if (c->pos >= c->end || !quoted(c, &from, &to, &doubled)) return skipFieldFailed(c, name);
    return 0;
}

}  // namespace

int eventSkipFixed_(EventCursor_ *c, size_t cap, size_t minLen, const char *name) {
    // Mostly a text of a fitting length that starts at the cursor and holds
    // no doubled quote.
    if (c->pos < c->end && *c->pos == '"') {
        const char *close = eventQuoteIn_(c->pos + 1, c->end);
        const size_t size = close != nullptr ? static_cast<size_t>(close - (c->pos + 1)) : 0;
        if (close != nullptr && (close + 1 == c->end || close[1] != '"') && size >= minLen && size < cap) {
            c->advance(static_cast<size_t>(close - c->pos) + 2);
            return 0;
        }
    }
    const char *from, *to;
    size_t doubled;
    if (c->pos >= c->end || !quoted(c, &from, &to, &doubled)) return skipFieldFailed(c, name);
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

int eventReadDupText_(EventCursor_ *c, char **field, const char *name) {
    // Mostly a short text, copied in fixed runs into the block a short text
    // gets.
    ShortText t;
    if (!shortText(c, &t)) return readDupLong(c, field, name);
    char *copy = eventTextBlock_(c->ctx->textBlocks, field, kShortText);
    if (copy == nullptr) return VQBE_EVENT_NOMEM;
    t.copyTo(copy);
    if (*field != nullptr) free(*field);
    *field = copy;
    c->advance(t.len + 3);
    return 0;
}

int eventReadFixed_(EventCursor_ *c, char *dest, size_t cap, size_t minLen, const char *name) {
    // Mostly a short text of a fitting length.
    ShortText t;
    if (shortText(c, &t)) {
        const size_t n = t.len;
        if (n >= minLen && n < cap) {
            // Mostly fewer than sixteen characters, copied in two runs of
            // eight or four (overlapping) rather than by a call.
            if (n >= 8 && n <= 16) {
                memcpy(dest, t.from, 8);
                memcpy(dest + n - 8, t.from + n - 8, 8);
            } else if (n >= 4 && n < 8) {
                memcpy(dest, t.from, 4);
                memcpy(dest + n - 4, t.from + n - 4, 4);
            } else {
                memcpy(dest, t.from, n);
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
    for (; i < *count; i++) {
        // Mostly a short name, copied in fixed runs.
        ShortText t;
        if (shortText(c, &t)) {
            char *name = eventTextEntry_(c->ctx->textBlocks, list, i, kShortText);
            if (name == nullptr) {
                *count = i;
                return VQBE_EVENT_NOMEM;
            }
            t.copyTo(name);
            (*arr)[i] = name;
            if (!*starred && hasStar(t.from, t.from + t.len)) *starred = true;
            c->advance(t.len + 3);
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
        if (int rc = skipField(c, "networkID[i]")) return rc;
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

int EventBodyReader_::skip(const char *name) { return skipField(&c, name); }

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
