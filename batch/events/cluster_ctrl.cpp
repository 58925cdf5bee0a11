// Cluster control and master daemon record bodies; see
// batch/events/cluster_ctrl.h.
#include "batch/events/cluster_ctrl.h"

#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/event_record.h"

namespace {

constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;

int done(const EventWriter_ &w) { return w.ok ? 0 : kWriteFail; }

}  // namespace

int readUnfulfillCtx_(const char *text, const char *end, unfulfillLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    int32_t period = 0;
    int32_t *g[] = {&b->jobId, &b->notSwitched, &b->sig, &b->sig1, &b->sig1Flags, &period, &b->notModified};
    if (!eventReadInts_(&r.c, g, 7, "First 7 fields: jobId notSwitched sig sig1 sig1Flags chkPeriod notModified"))
        return kBad;
    b->chkPeriod = period;
    b->idx = 0;
    return r.after(3.0) ? r.num(&b->idx, ": idx") : 0;
}

int readLoadIndexCtx_(const char *text, const char *end, loadIndexLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    EVENT_STEP(r.num(&b->nIdx, ": nIdx"));
    if (b->nIdx < 0) {
        b->nIdx = 0;
        return kNoMem;
    }
    EVENT_STEP(eventAllocEntries_(&r.c, &b->nIdx, &b->name, ": name[i]"));
    for (int32_t i = 0; i < b->nIdx; i++) EVENT_STEP(eventReadDup_(&r.c, &b->name[i], "name[i]"));
    return 0;
}

int readUnfulfill(const char *text, unfulfillLog *body) {
    return eventReadWithModuleCtx_(text, body, readUnfulfillCtx_);
}
int readLoadIndex(const char *text, loadIndexLog *body) {
    return eventReadWithModuleCtx_(text, body, readLoadIndexCtx_);
}

int writeQueueCtrl(FILE *fp, const queueCtrlLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d", b->opCode);
    w.q(b->queue);
    w.fmt(" %d", b->userId);
    w.q(b->userName);
    w.q(b->message);
    w.fmt("\n");
    return done(w);
}

int writeHostCtrl(FILE *fp, const hostCtrlLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d", b->opCode);
    w.q(b->host);
    w.fmt(" %d", b->userId);
    w.q(b->userName);
    w.q(b->message);
    w.fmt("\n");
    return done(w);
}

int writeHgHostCtrl(FILE *fp, const hgHostCtrlLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d", b->opCode);
    w.q(b->host);
    w.q(b->grpname);
    w.fmt(" %d", b->userId);
    w.q(b->userName);
    w.q(b->message);
    w.fmt("\n");
    return done(w);
}

int writeHbdDie(FILE *fp, const hbdDieLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.q(b->master);
    w.fmt(" %d %d", b->numRemoveJobs, b->exitCode);
    w.q(b->message);
    w.fmt("\n");
    return done(w);
}

int writeUnfulfill(FILE *fp, const unfulfillLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    return fprintf(fp, " %d %d %d %d %d %d %d %d\n", b->jobId, b->notSwitched, b->sig, b->sig1, b->sig1Flags,
                   static_cast<int>(b->chkPeriod), b->notModified, b->idx) < 0
               ? kWriteFail
               : 0;
}

int writeLoadIndex(FILE *fp, const loadIndexLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    const int32_t n = b->name != nullptr && b->nIdx > 0 ? b->nIdx : 0;
    w.fmt(" %d", n);
    for (int32_t i = 0; i < n; i++) w.q(b->name[i]);
    w.fmt("\n");
    return done(w);
}

void free_loadIndexLog(loadIndexLog *b) {
    if (b != nullptr) eventFreeNameList_(&b->nIdx, &b->name);
}

bool dup_loadIndexLog_(loadIndexLog *b) { return eventDupNameList_(&b->nIdx, &b->name); }
