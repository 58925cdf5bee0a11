// Reading rules of the event record bodies; see
// batch/events/event_read_rules.h.
#include "batch/events/event_read_rules.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void eventAppendErr_(eventParseCtx *ctx, const char *fmt, ...) {
    size_t used = strnlen(ctx->errMsg, sizeof ctx->errMsg);
    if (used + 1 >= sizeof ctx->errMsg) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(ctx->errMsg + used, sizeof ctx->errMsg - used, fmt, ap);
    va_end(ap);
}

namespace {

// Blanks, a sign and digits: the digits' start, or null when none follows.
const char *digitsAt(const char *p, const char *end, bool *neg) {
    while (p < end && isspace(static_cast<unsigned char>(*p))) p++;
    *neg = false;
    if (p < end && (*p == '-' || *p == '+')) *neg = *p++ == '-';
    return p < end && isdigit(static_cast<unsigned char>(*p)) ? p : nullptr;
}

}  // namespace

size_t eventScanInt_(const char *p, const char *end, int32_t *out) {
    bool neg;
    const char *s = digitsAt(p, end, &neg);
    if (s == nullptr) return 0;
    long long v = 0;
    while (s < end && isdigit(static_cast<unsigned char>(*s))) {
        if (v < (1LL << 40)) v = v * 10 + (*s - '0');
        s++;
    }
    if (neg) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = static_cast<int32_t>(v);
    return static_cast<size_t>(s - p);
}

size_t eventScanInt64_(const char *p, const char *end, int64_t *out) {
    bool neg;
    const char *s = digitsAt(p, end, &neg);
    if (s == nullptr) return 0;
    unsigned long long v = 0;
    const unsigned long long limit = neg ? static_cast<unsigned long long>(INT64_MAX) + 1 : INT64_MAX;
    while (s < end && isdigit(static_cast<unsigned char>(*s))) {
        unsigned d = static_cast<unsigned>(*s - '0');
        v = v > (limit - d) / 10 ? limit : v * 10 + d;
        s++;
    }
    *out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return static_cast<size_t>(s - p);
}

size_t eventScanFloat_(const char *p, const char *end, float *out) {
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

bool eventReadNums_(EventCursor_ *c, int32_t *const *fields, int n, const char *tail) {
    const char *p = c->pos;
    for (int i = 0; i < n; i++) {
        size_t took = eventScanInt_(p, c->end, fields[i]);
        if (took == 0) {
            eventAppendErr_(c->ctx, "%s offset[%d:%d]%s", "", c->column(), i + 1, tail);
            return false;
        }
        p += took;
    }
    c->advance(static_cast<size_t>(p - c->pos) + 1);
    return true;
}

bool eventReadInts_(EventCursor_ *c, int32_t *const *fields, int n, const char *names) {
    std::string tail = std::string(": ") + names;
    return eventReadNums_(c, fields, n, tail.c_str());
}

bool eventReadQStr_(EventCursor_ *c, std::string *out, const char *name) {
    out->clear();
    if (c->pos >= c->end) {
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column(), name);
        return false;
    }
    const char *q = static_cast<const char *>(memchr(c->pos, '"', static_cast<size_t>(c->end - c->pos)));
    const char *p = q != nullptr ? q + 1 : c->end;
    bool closed = false;
    for (; p < c->end; p++) {
        if (*p == '"') {
            if (p + 1 < c->end && p[1] == '"') {
                *out += '"';
                p++;
                continue;
            }
            closed = true;
            break;
        }
        *out += *p;
    }
    if (!closed) {
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column(), name);
        out->clear();
        return false;
    }
    // Past the closing quote and the blank after it.
    c->advance(static_cast<size_t>(p - c->pos) + 2);
    return true;
}

bool eventReadStr_(EventCursor_ *c, char *dest, size_t cap, size_t minLen, const char *name) {
    std::string text;
    const char *at = c->pos;
    if (!eventReadQStr_(c, &text, name)) {
        dest[0] = '\0';
        return false;
    }
    if (text.size() + 1 > cap || text.size() < minLen) {
        c->pos = at;
        eventAppendErr_(c->ctx, "%s offset[%d:1]: %s", "", c->column(), name);
        dest[0] = '\0';
        return false;
    }
    memcpy(dest, text.c_str(), text.size() + 1);
    return true;
}

bool eventAtLeast_(float v, double x) {
    double d = v;
    return d > x || std::fabs(d - x) <= 0.00001 * std::fabs(d);
}

bool eventAfter_(float v, double x) {
    double d = v;
    return d > x && std::fabs(d - x) > 0.00001 * std::fabs(d);
}
