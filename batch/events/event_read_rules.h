// The reading rules shared by the event record body readers: a cursor over
// the record line, number groups converted in one pass, quoted strings, the
// offset texts appended to the parse-error text, and the two version tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "batch/events/event_record.h"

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

// Appends a formatted text to the context's error text, cut at its end.
void eventAppendErr_(eventParseCtx *ctx, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// One "%d" conversion: blanks, an optional sign, digits; values beyond 32
// bits are clamped. The number of characters taken, 0 when nothing converts.
size_t eventScanInt_(const char *p, const char *end, int32_t *out);
// The same for one "%lld" conversion.
size_t eventScanInt64_(const char *p, const char *end, int64_t *out);
// One "%f" conversion (at most 63 characters of it).
size_t eventScanFloat_(const char *p, const char *end, float *out);

// A group of n decimal numbers read as one scan. On failure appends
// "%s offset[<column>:<failed value, 1-based>]<tail>" and returns false.
bool eventReadNums_(EventCursor_ *c, int32_t *const *fields, int n, const char *tail);
// eventReadNums_ with the tail ": <names>".
bool eventReadInts_(EventCursor_ *c, int32_t *const *fields, int n, const char *names);

// A quoted string (a doubled quote stands for one) into *out; the cursor
// moves past the closing quote and one separator. A line that has ended, or
// a string without its quotes, appends "%s offset[<column>:1]: <name>" and
// gives false.
bool eventReadQStr_(EventCursor_ *c, std::string *out, const char *name);
// The same into a field of `cap` bytes holding minLen to cap - 1 characters.
bool eventReadStr_(EventCursor_ *c, char *dest, size_t cap, size_t minLen, const char *name);

// The record version is at least x (equal within a relative tolerance of
// 0.00001, or greater), or after x (greater and not equal).
bool eventAtLeast_(float v, double x);
bool eventAfter_(float v, double x);
