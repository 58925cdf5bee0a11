// The reading rules shared by the event record body readers: a cursor over
// the record line, number groups converted in one pass, quoted strings, the
// offset texts appended to the parse-error text, and the two version tests.
#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/byte_scan.h"

#include "batch/events/event_parse.h"
#include "batch/events/event_text_blocks.h"

// The read position in a record line.
struct EventCursor_ {
    const char *pos;
    const char *end;
    eventParseCtx *ctx;

    // 1-based column of the cursor in the whole record line.
    int column() const { return static_cast<int>(pos - ctx->lineStart) + 1; }
    // Moves on by n characters, never past the end of the line.
    void advance(size_t n) { pos = static_cast<size_t>(end - pos) > n ? pos + n : end; }
};

// Copies one error text into another (both EVENT_ERRMSG_LEN bytes).
inline void eventCopyErr_(char *to, const char *from) {
    memcpy(to, from, EVENT_ERRMSG_LEN);
    to[EVENT_ERRMSG_LEN - 1] = '\0';
}

// Appends a formatted text to the context's error text, cut at its end.
void eventAppendErr_(eventParseCtx *ctx, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// One "%d" conversion: blanks, an optional sign, digits; values beyond 32
// bits are clamped. The number of characters taken, 0 when nothing converts.
size_t eventScanIntFrom_(const char *p, const char *end, int32_t *out);
inline size_t eventScanInt_(const char *p, const char *end, int32_t *out) {
    // Mostly one digit, after a blank or none (the blank before a field is
    // mostly passed with the field before), that a blank or the end
    // follows.
    const char *s = p + (p < end && *p == ' ');
    if (s < end) {
        const unsigned digit = static_cast<unsigned char>(*s) - static_cast<unsigned>('0');
        if (digit < 10 && (s + 1 == end || s[1] == ' ')) {
            *out = static_cast<int32_t>(digit);
            return static_cast<size_t>(s + 1 - p);
        }
        // Else often -1 the same way.
        if (*s == '-' && end - s >= 2 && static_cast<unsigned char>(s[1] - '0') < 10 &&
            (s + 2 == end || s[2] == ' ')) {
            *out = '0' - s[1];
            return static_cast<size_t>(s + 2 - p);
        }
    }
    return eventScanIntFrom_(p, end, out);
}
// The same for a record's TIME.
size_t eventScanTime_(const char *p, const char *end, int32_t *out);
// The same for one "%lld" conversion.
size_t eventScanInt64_(const char *p, const char *end, int64_t *out);
// One "%f" conversion (at most 63 characters of it).
size_t eventScanFloat_(const char *p, const char *end, float *out);
// The characters eventScanFloat_ takes, without the value (for a body that
// is only judged).
size_t eventJudgeFloat_(const char *p, const char *end);

inline size_t eventScanOne_(const char *p, const char *end, int32_t *out) {
    return eventScanInt_(p, end, out);
}
inline size_t eventScanOne_(const char *p, const char *end, float *out) {
    return eventScanFloat_(p, end, out);
}

// Two numbers of a mixed group (" %d %f", " %f %d", " %d %d") read as one
// scan where the cursor stands; the cursor does not move. The characters
// taken, or 0 after appending "%s offset[<column>:<failed value>]: <names>".
template <class A, class B>
size_t eventScanPair_(const EventCursor_ &c, A *a, B *b, const char *names) {
    size_t took = eventScanOne_(c.pos, c.end, a);
    size_t took2 = took != 0 ? eventScanOne_(c.pos + took, c.end, b) : 0;
    if (took2 == 0) {
        eventAppendErr_(c.ctx, "%s offset[%d:%d]: %s", "", c.column(), took == 0 ? 1 : 2, names);
        return 0;
    }
    return took + took2;
}

// A group of n decimal numbers read as one scan. On failure appends
// "%s offset[<column>:<failed value, 1-based>]<tail>" and returns false.
bool eventReadNums_(EventCursor_ *c, int32_t *const *fields, int n, const char *tail);
// eventReadGroup_ for a group whose size and 64-bit member are fixed where
// it is read: the scans laid out inline, with the same results, cursor
// moves and failure texts.
int eventGroupFailed_(EventCursor_ *c, int failed, const char *tail);
template <int N, int Wide = -1>
[[gnu::always_inline]] inline int eventReadGroupOf_(EventCursor_ *c, int32_t *const (&fields)[N],
                                                    int64_t *wideOut, const char *tail) {
    const char *p = c->pos;
#pragma GCC unroll 16
    for (int i = 0; i < N; i++) {
        const size_t took =
            i == Wide ? eventScanInt64_(p, c->end, wideOut) : eventScanInt_(p, c->end, fields[i]);
        if (took == 0) return eventGroupFailed_(c, i, tail);
        p += took;
    }
    c->advance(static_cast<size_t>(p - c->pos) + 1);
    return 0;
}
// eventReadNums_ with the tail ": <names>".
bool eventReadInts_(EventCursor_ *c, int32_t *const *fields, int n, const char *names);

// A group of n numbers read as one scan: " %d" each, but the one at index
// `wide` (-1 for none), which is a 64-bit " %lld" stored in *wideOut and
// whose field entry is not used. 0, or 46 after appending
// "%s offset[<column>:<failed value, 1-based>]<tail>".
int eventReadGroup_(EventCursor_ *c, int32_t *const *fields, int n, int wide, int64_t *wideOut,
                    const char *tail);

// A quoted string (a doubled quote stands for one) into *out; the cursor
// moves past the closing quote and one separator. A line that has ended, or
// a string without its quotes, appends "%s offset[<column>:1]: <name>" and
// gives false.
bool eventReadQStr_(EventCursor_ *c, std::string *out, const char *name);
// The same into a field of `cap` bytes holding minLen to cap - 1 characters.
bool eventReadStr_(EventCursor_ *c, char *dest, size_t cap, size_t minLen, const char *name);

// The record version is at least x (equal within a relative tolerance of
// 0.00001, or greater), or after x (greater and not equal).
constexpr double eventAbs_(double d) { return d < 0 ? -d : d; }
[[gnu::always_inline]] constexpr bool eventAtLeast_(float v, double x) {
    double d = v;
    return d > x || eventAbs_(d - x) <= 0.00001 * eventAbs_(d);
}
[[gnu::always_inline]] constexpr bool eventAfter_(float v, double x) {
    double d = v;
    return d > x && eventAbs_(d - x) > 0.00001 * eventAbs_(d);
}

// eventAtLeast_ and eventAfter_ for a version fixed where the reader is
// written, as the body readers name it.
struct EventAtLeast_ {
    double x;
    constexpr EventAtLeast_(double x) : x(x) {}
    [[gnu::always_inline]] bool holds(float v) const { return eventAtLeast_(v, x); }
};
struct EventAfter_ {
    double x;
    constexpr EventAfter_(double x) : x(x) {}
    [[gnu::always_inline]] bool holds(float v) const { return eventAfter_(v, x); }
};

// The reused text string fields are unquoted into: one per thread, so that
// reading a body allocates nothing but what the body keeps.
std::string &eventScratch_();

// A quoted string field into *out. A line that has already ended is
// reported as "%s offset[<0-based column>:1]: <name>", a string without its
// quotes at the 1-based column. 0 or 46.
int eventReadField_(EventCursor_ *c, std::string *out, const char *name);
// The first double quote in [p, end), or null: sixteen bytes at a time,
// as most texts of a record are too short for memchr to pay.
inline const char *eventQuoteIn_(const char *p, const char *end) {
    for (; end - p >= 16; p += 16)
        if (const uint32_t quotes = byteScan::equal16(p, '"')) return p + __builtin_ctz(quotes);
    for (; p < end; p++)
        if (*p == '"') return p;
    return nullptr;
}

// The bytes a short text's block has: most texts of a record (host names,
// empty texts, commands, short messages) are shorter than that, so that the
// blocks handed from record to record fit any of them.
constexpr size_t kEventShortText_ = 32;

// A quoted string field that is not kept, into a fixed field holding
// minLen to cap - 1 characters: the checks, texts and cursor moves of
// eventReadFixed_. 0 or 46.
int eventSkipFixed_(EventCursor_ *c, size_t cap, size_t minLen, const char *name);
// A quoted string field duplicated into *field (what was there is freed),
// the cursor past it and the blank after it: 0, 46 or 55.
int eventReadDupText_(EventCursor_ *c, char **field, const char *name);
inline int eventReadDup_(EventCursor_ *c, char **field, const char *name) {
    // Mostly an empty text that a blank follows (a field the record leaves
    // empty): the block a short text gets, ended at once, without a call.
    if (c->end - c->pos >= 3 && c->pos[0] == '"' && c->pos[1] == '"' && c->pos[2] == ' ') {
        char *copy = eventTextBlock_(c->ctx->textBlocks, field, kEventShortText_);
        if (copy == nullptr) return VQBE_EVENT_NOMEM;
        copy[0] = '\0';
        if (*field != nullptr) free(*field);
        *field = copy;
        c->pos += 3;
        return 0;
    }
    return eventReadDupText_(c, field, name);
}
// The same into a fixed field holding minLen to cap - 1 characters; a text
// out of these bounds is reported at the column just past it. 0 or 46.
int eventReadFixed_(EventCursor_ *c, char *dest, size_t cap, size_t minLen, const char *name);
// After a count of entries: whether that many entries of at least two
// characters each can still follow on the line.
bool eventCountFits_(const EventCursor_ *c, int32_t count);
// The empty text of a field an older record does not carry (what was there
// is freed): 0 or 55.
int eventEmptyText_(char **field);

// Gives up with a reading step's result when it is not 0.
#define EVENT_STEP(expr)                  \
    do {                                  \
        if (int rc_ = (expr)) return rc_; \
    } while (0)

// A new zeroed array for the `count` entries that follow on the line: 0
// with nothing made for a count of 0 or less; 46 (with "%s offset[<column>:1]
// <tail>" appended) when the line cannot hold that many entries of two
// characters each; 55. The count is 0 when the array is not made.
template <typename T>
int eventAllocEntries_(EventCursor_ *c, int32_t *count, T **arr, const char *tail) {
    if (*count <= 0) return 0;
    if (!eventCountFits_(c, *count)) {
        eventAppendErr_(c->ctx, "%s offset[%d:1]%s", "", c->column(), tail);
        *count = 0;
        return VQBE_BAD_EVENT;
    }
    *arr = static_cast<T *>(calloc(static_cast<size_t>(*count), sizeof(T)));
    if (*arr == nullptr) {
        *count = 0;
        return VQBE_EVENT_NOMEM;
    }
    return 0;
}
// `count` quoted names into a new array (*arr). A count the line cannot
// hold appends "%s offset[<column>:1]: <entry>[0]" and gives 46 with the
// count 0; a name that fails appends "<entry>[<i>]" and cuts the count to
// the names held. 0, 46 or 55 (count 0 when the array cannot be made).
int eventReadNames_(EventCursor_ *c, int32_t *count, char ***arr, const char *entry);
// A network count (" num_network") and that many entries, each a quoted
// networkID ("networkID[i]") and " num_window". A count of 0 or less reads
// no entries and stays as read. 0, 46 or 55; the count is 0 when the array
// is not made.
int eventReadNetworks_(EventCursor_ *c, int32_t *count, jobNetwork **arr);
// The user name of an old record's user id (the password database is read
// under a lock). True when found.
bool eventUserOfId_(int32_t uid, char *name, int size);

// The output of a body writer; the first failed write ends it.
struct EventWriter_ {
    FILE *fp;
    bool ok = true;

    void put(int rc) {
        if (rc < 0) ok = false;
    }
    template <typename... A>
    void fmt(const char *f, A... args) {
        if (ok) put(fprintf(fp, f, args...));
    }
    // A quoted string; null is written as "".
    void q(const char *s) {
        if (ok) put(addQStr(fp, s));
    }
};

// Runs a body reader of the form reader(text, end, body, ctx) with the
// module-wide version and error text, as the readers that take only the
// body text do.
template <typename Body, typename Reader>
int eventReadWithModuleCtx_(const char *text, Body *body, Reader reader) {
    eventParseCtx ctx{};
    ctx.version = version;
    ctx.lineStart = text;
    eventCopyErr_(ctx.errMsg, vqbEventErrMsg);
    int rc = reader(text, text + strlen(text), body, &ctx);
    eventCopyErr_(vqbEventErrMsg, ctx.errMsg);
    return rc;
}

struct AffinityJobData;
struct submit_ext;

// eventReadNames_ for a body that is only checked: the same checks, results
// and error texts, but nothing is made. When `expanded` is given it receives
// the number of names the list stands for once its "n*name" entries are
// expanded (at most HOST_LIST_EXPAND_MAX + 1, which it also is for names
// that would pass HOST_LIST_EXPAND_BYTES_MAX bytes; a name holding a '*' is
// unquoted into the scratch text to be sized).
int eventSkipNames_(EventCursor_ *c, int32_t *count, const char *entry, long long *expanded);
// eventReadNetworks_ for a body that is only checked.
int eventSkipNetworks_(EventCursor_ *c, int32_t *count);

// What the body readers share: the cursor, the version tests and the
// single-field reads. Every read gives 0 or the batch error (46, 55).
struct EventBodyReader_ {
    EventCursor_ c;
    // Set by the readers that can judge a body without keeping it (see
    // eventParseCtx::checkOnly): the reads below then keep nothing and leave
    // the fields they are given alone.
    bool check = false;

    bool atLeast(EventAtLeast_ v) const { return v.holds(c.ctx->version); }
    bool after(EventAfter_ v) const { return v.holds(c.ctx->version); }
    // One " %d" number; a failure appends "%s offset[<column>:1]<tail>".
    [[gnu::always_inline]] int num(int32_t *v, const char *tail) {
        size_t took = eventScanInt_(c.pos, c.end, v);
        if (took == 0) return numFailed(tail);
        c.advance(took + 1);
        return 0;
    }
    int numFailed(const char *tail);
    // One " %lld" number, the same way.
    [[gnu::always_inline]] int num64(int64_t *v, const char *tail) {
        size_t took = eventScanInt64_(c.pos, c.end, v);
        if (took == 0) return numFailed(tail);
        c.advance(took + 1);
        return 0;
    }
    // A quoted string duplicated into *field (eventReadDup_).
    [[gnu::always_inline]] int dup(char **field, const char *name) {
        if (!check) return eventReadDup_(&c, field, name);
        // Mostly an empty text that a blank follows.
        if (c.end - c.pos >= 3 && c.pos[0] == '"' && c.pos[1] == '"' && c.pos[2] == ' ') {
            c.pos += 3;
            return 0;
        }
        return skip(name);
    }
    // eventSkipField_ where the cursor stands.
    int skip(const char *name);
    // A quoted string into a fixed field (eventReadFixed_).
    [[gnu::always_inline]] int fixedText(char *dest, size_t cap, size_t minLen, const char *name) {
        return check ? eventSkipFixed_(&c, cap, minLen, name) : eventReadFixed_(&c, dest, cap, minLen, name);
    }
    // Two numbers of a mixed group (eventScanPair_); when only checking, a
    // decimal fraction is judged without being converted.
    template <class A, class B>
    size_t pair(A *a, B *b, const char *names) {
        if (!check) return eventScanPair_(c, a, b, names);
        size_t took = judgeOne(c.pos, a);
        size_t took2 = took != 0 ? judgeOne(c.pos + took, b) : 0;
        if (took2 == 0) {
            eventAppendErr_(c.ctx, "%s offset[%d:%d]: %s", "", c.column(), took == 0 ? 1 : 2, names);
            return 0;
        }
        return took + took2;
    }
    size_t judgeOne(const char *p, int32_t *v) { return eventScanInt_(p, c.end, v); }
    size_t judgeOne(const char *p, float *) { return eventJudgeFloat_(p, c.end); }
    // A quoted string when `present`, else the empty text, into *field.
    [[gnu::always_inline]] int strIf(bool present, char **field, const char *name) {
        return present ? dup(field, name) : empty(field);
    }
    // The empty text of a field the record does not carry (eventEmptyText_).
    int empty(char **field) { return check ? 0 : emptyText(field); }
    int emptyText(char **field) {
        if (*field != nullptr) free(*field);
        // As large as a short text's, so that the block fits any short text
        // when it is handed on.
        *field = eventTextBlock_(c.ctx->textBlocks, field, kEventShortText_);
        if (*field == nullptr) return VQBE_EVENT_NOMEM;
        **field = '\0';
        return 0;
    }
    // `count` quoted names into a new array (eventReadNames_).
    int names(int32_t *count, char ***arr, const char *entry);
    // An execution host list: the names, then their "n*name" entries
    // expanded for the record's version (uncompressHostListV_): 0, 46, 35,
    // 55.
    int hostList(int32_t *count, char ***arr, const char *entry);
    // A submitExt count and that many key and quoted value pairs, added to
    // *ext (nothing is kept when only checking). A count of 0 or less reads
    // nothing; one the rest of the line cannot hold appends
    // "%s offset[<column>:1] submitExt". 0 or the batch error.
    int submitExt(submit_ext **ext);
    // The source and destination of a job between clusters, carried from
    // 9.1: srcCluster, srcJobId, dstCluster, dstJobId; before that the texts
    // are empty and the ids 0. Both ids are 0 until read.
    int clusters(char **src, int64_t *srcId, char **dst, int64_t *dstId);
    // A network list (eventReadNetworks_).
    int networks(int32_t *count, jobNetwork **arr);
    // A new zeroed array for `count` entries (eventAllocEntries_); when only
    // checking, the count is judged and nothing is made.
    template <typename T>
    int entries(int32_t *count, T **arr, const char *tail) {
        if (!check) return eventAllocEntries_(&c, count, arr, tail);
        if (*count > 0 && !eventCountFits_(&c, *count)) {
            eventAppendErr_(c.ctx, "%s offset[%d:1]%s", "", c.column(), tail);
            *count = 0;
            return VQBE_BAD_EVENT;
        }
        return 0;
    }
    // The quoted affinity text ("affinity"): no tree when empty; a text that
    // does not parse gives 46 (the parser logs why).
    int affinity(AffinityJobData **tree);
};

// Writes a network list: the count (a count of 0 or less as it stands, 0
// for a positive count without an array), then each entry.
void eventWriteNetworks_(EventWriter_ &w, int32_t count, const jobNetwork *arr);
// Writes the four cluster fields that clusters() reads.
void eventWriteClusters_(EventWriter_ &w, const char *src, int64_t srcId, const char *dst, int64_t dstId);
// Writes a submitExt count and its key and quoted value pairs (0 for none).
void eventWriteSubmitExt_(EventWriter_ &w, const submit_ext *ext);
// Writes the quoted affinity text ("" without a tree). False when the tree
// does not print.
bool eventWriteAffinity_(EventWriter_ &w, const AffinityJobData *tree);
// Releases a network list and an affinity tree and leaves them absent.
void eventFreeNetworks_(int32_t *count, jobNetwork **arr);
void eventFreeAffinity_(AffinityJobData **tree);
