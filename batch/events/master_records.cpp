// Master start, log switch and job attribute record bodies; see
// batch/events/master_records.h.
#include "batch/events/master_records.h"

#include "batch/events/event_read_rules.h"

namespace {

// Reads and writes three small record bodies with fixed-size fields. The context readers do the
// parsing, moving through the text in field order; the plain readers pass them to a shared helper
// that runs them. The writers put the same fields out in the same order, so a reader and its
// writer must change together.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kWriteFail = 54;

}  // namespace

int readHbdStartCtx_(const char *text, const char *end, hbdStartLog *b, eventParseCtx *ctx) {
    // Without a line start, the columns in error texts are counted from the start of the body.
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    EVENT_STEP(eventReadFixed_(&c, b->master, sizeof b->master, 0, "master"));
    EVENT_STEP(eventReadFixed_(&c, b->cluster, sizeof b->cluster, 0, "cluster"));
    // The pointers follow the order of the numbers on the line, and the names in the text follow
    // the pointers.
    int32_t *g[] = {&b->numHosts, &b->numQueues};
    return eventReadInts_(&c, g, 2, "numHosts numQueues") ? 0 : kBad;
}

int readLogSwitchCtx_(const char *text, const char *end, logSwitchLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    return r.num(&b->lastJobId, ": lastJobId");
}

int readJobAttrSetCtx_(const char *text, const char *end, jobAttrSetLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    int32_t *g[] = {&b->jobId, &b->idx, &b->uid, &b->port};
    return eventReadInts_(&c, g, 4, "jobId idx uid port") ? 0 : kBad;
}

int readHbdStart(const char *text, hbdStartLog *body) {
    return eventReadWithModuleCtx_(text, body, readHbdStartCtx_);
}

int readLogSwitch(const char *text, logSwitchLog *body) {
    return eventReadWithModuleCtx_(text, body, readLogSwitchCtx_);
}

int readJobAttrSet(const char *text, jobAttrSetLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobAttrSetCtx_);
}

int writeHbdStart(FILE *fp, const hbdStartLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.q(b->master);
    w.q(b->cluster);
    w.fmt(" %d %d\n", b->numHosts, b->numQueues);
    return w.ok ? 0 : kWriteFail;
}

int writeLogSwitch(FILE *fp, const logSwitchLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    // The blank before the line end is part of the format: a lastJobId of 1042 gives " 1042 " and
    // the line end.
    w.fmt(" %d \n", b->lastJobId);
    return w.ok ? 0 : kWriteFail;
}

int writeJobAttrSet(FILE *fp, const jobAttrSetLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d \n", b->jobId, b->idx, b->uid, b->port);
    return w.ok ? 0 : kWriteFail;
}
