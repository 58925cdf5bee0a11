// Job group record bodies; see batch/events/job_group.h.
#include "batch/events/job_group.h"

#include <climits>

#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"

namespace {

// Reads, writes, releases and copies the three job group bodies. Each reader builds a cursor over
// the text and takes the fields strictly in line order, and its writer puts them out in the same
// order, which is not the order of the struct members. The writers collect failures in the
// EventWriter_ and report them once at the end. The release and the copy of a body name the same
// owned strings, so the two lists must change together.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kWriteFail = 54;

// Adds no data and no constructor, so that it stays an aggregate and the readers can fill it with
// nested braces.
struct Reader : EventBodyReader_ {
    int str(char **field, const char *name) { return eventReadDup_(&c, field, name); }
    int user(char *field) { return eventReadFixed_(&c, field, EVENT_USER_LEN, 1, "userName"); }
};

}  // namespace

int readGrpAddCtx_(const char *text, const char *end, grpAddLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    // The outer braces are for Reader, the middle ones for its EventBodyReader_ base and the inner
    // ones for the cursor.
    Reader r{{{text, end, ctx}}};
    // The number is read into 32 bits and widened afterwards, because time_t may be a wider type
    // than the int32_t the integer reader stores through.
    int32_t submit = 0;
    int32_t *g[] = {&b->userId, &submit, &b->delOptions};
    if (!eventReadInts_(&r.c, g, 3, "First 3 fields: userId submitTime delOptions")) return kBad;
    b->submitTime = submit;
    EVENT_STEP(r.str(&b->groupSpec, "groupSpec"));
    EVENT_STEP(r.str(&b->descSpec, "descSpec"));
    EVENT_STEP(r.user(b->userName));
    EVENT_STEP(r.str(&b->depCond, "depCond"));
    EVENT_STEP(r.str(&b->timeEvent, "timeEvent"));
    // From here on each default is stored before its version test, so a record without the field
    // keeps it. The bounds differ: after() leaves out the version named, atLeast() includes it. A
    // 7.01 record thus supplies fromTarnwell, delOptions2 and sla, but keeps INT_MAX for maxJLimit
    // and 1 for grpAttr.
    b->fromTarnwell = 0;
    if (r.after(3.1)) EVENT_STEP(r.num(&b->fromTarnwell, ": fromTarnwell"));
    b->delOptions2 = 0;
    if (r.atLeast(4.0)) EVENT_STEP(r.num(&b->delOptions2, ": delOptions2"));
    EVENT_STEP(r.strIf(r.atLeast(7.0), &b->sla, "sla"));
    b->maxJLimit = INT_MAX;
    if (r.after(7.01)) EVENT_STEP(r.num(&b->maxJLimit, ": maxJLimit"));
    b->grpAttr = 1;
    if (r.after(7.02)) {
        // The last field fails without an offset text.
        size_t took = eventScanInt_(r.c.pos, r.c.end, &b->grpAttr);
        if (took == 0) return kBad;
        // Moves past the number and the one character behind it.
        r.c.advance(took + 1);
    }
    return 0;
}

int readGrpCtrlCtx_(const char *text, const char *end, grpCtrlLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    int32_t *g[] = {&b->userId, &b->options, &b->ctrlOp};
    if (!eventReadInts_(&r.c, g, 3, "First 3 fields: userId options ctrlOp")) return kBad;
    EVENT_STEP(r.str(&b->groupSpec, "groupSpec"));
    return r.user(b->userName);
}

int readGrpStatusCtx_(const char *text, const char *end, grpStatusLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    // Here the group comes before the numbers, the reverse of the other two bodies.
    EVENT_STEP(r.str(&b->groupSpec, "groupSpec"));
    int32_t *g[] = {&b->status, &b->oldStatus};
    return eventReadInts_(&r.c, g, 2, "status oldStatus") ? 0 : kBad;
}

int readGrpAdd(const char *text, grpAddLog *body) { return eventReadWithModuleCtx_(text, body, readGrpAddCtx_); }
int readGrpCtrl(const char *text, grpCtrlLog *body) {
    return eventReadWithModuleCtx_(text, body, readGrpCtrlCtx_);
}
int readGrpStatus(const char *text, grpStatusLog *body) {
    return eventReadWithModuleCtx_(text, body, readGrpStatusCtx_);
}

int writeGrpAdd(FILE *fp, const grpAddLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    // The cast makes the argument fit %d where time_t is wider than int.
    w.fmt(" %d %d %d", b->userId, static_cast<int>(b->submitTime), b->delOptions);
    w.q(b->groupSpec);
    w.q(b->descSpec);
    w.q(b->userName);
    w.q(b->depCond);
    w.q(b->timeEvent);
    w.fmt(" %d %d", b->fromTarnwell, b->delOptions2);
    w.q(b->sla);
    w.fmt(" %d %d\n", b->maxJLimit, b->grpAttr);
    return w.ok ? 0 : kWriteFail;
}

int writeGrpCtrl(FILE *fp, const grpCtrlLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d", b->userId, b->options, b->ctrlOp);
    w.q(b->groupSpec);
    w.q(b->userName);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

int writeGrpStatus(FILE *fp, const grpStatusLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.q(b->groupSpec);
    w.fmt(" %d %d\n", b->status, b->oldStatus);
    return w.ok ? 0 : kWriteFail;
}

// userName is an array inside the body and needs no release. An owned string missing from this
// list would leak; one missing from dup_grpAddLog_ would be shared by two bodies and freed twice.
void free_grpAddLog(grpAddLog *b) {
    if (b != nullptr) eventFreeTexts_({&b->depCond, &b->timeEvent, &b->groupSpec, &b->descSpec, &b->sla});
}
void free_grpCtrlLog(grpCtrlLog *b) {
    if (b != nullptr) eventFreeTexts_({&b->groupSpec});
}
void free_grpStatusLog(grpStatusLog *b) {
    if (b != nullptr) eventFreeTexts_({&b->groupSpec});
}
bool dup_grpAddLog_(grpAddLog *b) {
    return eventDupTexts_({&b->depCond, &b->timeEvent, &b->groupSpec, &b->descSpec, &b->sla});
}
bool dup_grpCtrlLog_(grpCtrlLog *b) { return eventDupTexts_({&b->groupSpec}); }
bool dup_grpStatusLog_(grpStatusLog *b) { return eventDupTexts_({&b->groupSpec}); }
