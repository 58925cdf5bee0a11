// CPUPROFILE_STATUS record body; see batch/events/cpu_profile.h.
#include "batch/events/cpu_profile.h"

#include "batch/events/event_read_rules.h"

namespace {

constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kWriteFail = 54;

}  // namespace

int readCpuProfileStatusCtx_(const char *text, const char *end, cpuProfileStatusLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    // The minimum length of 1 refuses an empty partition name.
    EVENT_STEP(eventReadFixed_(&c, b->servicePartition, sizeof b->servicePartition, 1, "servicePartition"));
    // Order of the line, not of the struct: lent comes before borrowed.
    int32_t *counts[] = {&b->slotsRequired, &b->slotsAllocated, &b->slotsLent, &b->slotsBorrowed};
    // A separate pointer scans the counts, so the cursor stays at the first one and the error
    // column below points there.
    const char *p = c.pos;
    int got = 0;
    for (int32_t *v : counts) {
        size_t took = eventScanInt_(p, c.end, v);
        if (took == 0) break;
        p += took;
        got++;
    }
    // A lone count of 5 gives 5 required, 5 allocated, 0 lent and 0 borrowed. Two or three counts
    // fit neither form; after two, the error names field 3.
    if (got == 1) {  // the older form
        b->slotsAllocated = b->slotsRequired;
        b->slotsLent = b->slotsBorrowed = 0;
    } else if (got != 4) {
        eventAppendErr_(ctx, "%s offset[%d:%d]: slotsRequired slotsAllocated slotsLent slotsBorrowed", "",
                        c.column(), got + 1);
        return kBad;
    }
    return 0;
}

int readCpuProfileStatus(const char *text, cpuProfileStatusLog *body) {
    return eventReadWithModuleCtx_(text, body, readCpuProfileStatusCtx_);
}

int writeCpuProfileStatus(FILE *fp, const cpuProfileStatusLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.q(b->servicePartition);
    // All four counts are always written, so the reader never takes the line for the older form.
    w.fmt(" %d %d %d %d\n", b->slotsRequired, b->slotsAllocated, b->slotsLent, b->slotsBorrowed);
    return w.ok ? 0 : kWriteFail;
}
