// Calendar record bodies; see batch/events/calendar_log.h.
#include "batch/events/calendar_log.h"

#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"

int readCalNewCtx_(const char *text, const char *end, calNewLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    int32_t *g[] = {&b->userId, &b->options};
    if (!eventReadInts_(&c, g, 2, "First 2 fields: userId options")) return VQBE_BAD_EVENT;
    EVENT_STEP(eventReadDup_(&c, &b->name, "name"));
    EVENT_STEP(eventReadDup_(&c, &b->desc, "desc"));
    return eventReadDup_(&c, &b->calExpr, "calExpr");
}

int readCalNew(const char *text, calNewLog *body) { return eventReadWithModuleCtx_(text, body, readCalNewCtx_); }

int writeCalNew(FILE *fp, const calNewLog *b) {
    if (fp == nullptr || b == nullptr) return 54;
    EventWriter_ w{fp};
    w.fmt(" %d %d", b->userId, b->options);
    w.q(b->name);
    w.q(b->desc);
    w.q(b->calExpr);
    w.fmt("\n");
    return w.ok ? 0 : 54;
}

void free_calNewLog(calNewLog *b) {
    if (b != nullptr) eventFreeTexts_({&b->name, &b->desc, &b->calExpr});
}
