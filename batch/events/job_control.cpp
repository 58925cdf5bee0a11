// Migration, requeue, clean, exception and checkpoint record bodies; see
// batch/events/job_control.h.
#include "batch/events/job_control.h"

#include <syslog.h>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"

namespace {

// Turns the text bodies of five job control records into structs and back, and frees or
// deep-copies the two that own memory. A context reader moves one cursor over the text in the
// order the fields stand on the line, reads a version-dependent field only when its version test
// passes and stores a default otherwise. The plain readers pass their context reader to
// eventReadWithModuleCtx_. Each writer puts its fields in the order the reader takes them from a
// newest-layout record, so a change of order or type on one side needs the same change on the
// other.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kLibCall = 53;
constexpr int kWriteFail = 54;

}  // namespace

int readmigCtx_(const char *text, const char *end, migLog *b, eventParseCtx *ctx) {
    // A context without a line start gets its error columns counted from the start of the body.
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    int32_t *g[] = {&b->jobId, &b->numAskedHosts};
    if (!eventReadInts_(&r.c, g, 2, "First 2 fields: jobId numAskedHosts")) return kBad;
    // The count goes back to 0 before the return, so a later free or copy never meets a negative
    // count without names.
    if (b->numAskedHosts < 0) {
        b->numAskedHosts = 0;
        return kNoMem;
    }
    EVENT_STEP(eventReadNames_(&r.c, &b->numAskedHosts, &b->askedHosts, "askedHosts"));
    // userId has to be settled before the user name step, because the lookup for older records
    // uses it as the key. A version 2.0 record has no userId, so the lookup runs with -1.
    b->userId = -1;
    if (r.atLeast(2.2)) EVENT_STEP(r.num(&b->userId, ": userId"));
    b->idx = 0;
    // The test is strict: a version 3.0 record has no idx on the line and keeps 0, and reading one
    // would swallow the field behind it.
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    if (r.after(4.0)) {
        EVENT_STEP(eventReadFixed_(&r.c, b->userName, EVENT_USER_LEN, 1, "userName"));
    } else if (!eventUserOfId_(b->userId, b->userName, EVENT_USER_LEN)) {
        // This return comes before sig1Flags, acAction and the clusters are set, so those keep
        // what the body held on entry.
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), "readmig", "getVQDUserByUid_");
        return kLibCall;
    }
    b->sig1Flags = 0;
    b->acAction = -1;
    if (r.atLeast(8.0)) {
        EVENT_STEP(r.num(&b->sig1Flags, ": signal related 1 field: sig1Flags"));
        EVENT_STEP(r.num(&b->acAction, ": signal related 1 field: acAction"));
    }
    // Called without a version test here, so that the cluster names are also set for records too
    // old to carry them.
    return r.clusters(&b->srcCluster, &b->srcJobId, &b->dstCluster, &b->dstJobId);
}

int readJobRequeueCtx_(const char *text, const char *end, jobRequeueLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    EVENT_STEP(r.num(&b->jobId, ": jobId"));
    b->idx = 0;
    return r.after(3.0) ? r.num(&b->idx, ": idx") : 0;
}

int readJobCleanCtx_(const char *text, const char *end, jobCleanLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    // Both numbers are required whatever the version; idx has no default here, unlike in the
    // requeue record.
    int32_t *g[] = {&b->jobId, &b->idx};
    return eventReadInts_(&c, g, 2, "jobId idx") ? 0 : kBad;
}

int readJobExceptionCtx_(const char *text, const char *end, jobExceptionLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    // The group reader fills 32-bit slots, while time_t may be wider, so the time goes through a
    // local and is widened afterwards.
    int32_t when = 0;
    int32_t *g[] = {&b->jobId, &b->exceptMask, &b->actMask, &when, &b->exceptInfo, &b->idx};
    if (!eventReadInts_(&c, g, 6, "6 fields: jobId execptMask actMask timeEvent exceptInfo idx")) return kBad;
    b->timeEvent = when;
    return 0;
}

int readChkpntCtx_(const char *text, const char *end, chkpntLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    // Read through a 32-bit local for the same reason as the exception time, since period is a
    // time_t.
    int32_t period = 0;
    int32_t *g[] = {&b->jobId, &period, &b->pid, &b->ok, &b->flags};
    if (!eventReadInts_(&r.c, g, 5, "First 5 fields: jobId period pid ok flags")) return kBad;
    b->period = period;
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    return r.clusters(&b->srcCluster, &b->srcJobId, &b->dstCluster, &b->dstJobId);
}

int readmig(const char *text, migLog *body) { return eventReadWithModuleCtx_(text, body, readmigCtx_); }
int readJobRequeue(const char *text, jobRequeueLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobRequeueCtx_);
}
int readJobClean(const char *text, jobCleanLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobCleanCtx_);
}
int readJobException(const char *text, jobExceptionLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobExceptionCtx_);
}
int readChkpnt(const char *text, chkpntLog *body) { return eventReadWithModuleCtx_(text, body, readChkpntCtx_); }

int writeMig(FILE *fp, const migLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    // A null array or a negative count is written as 0. With a count of 3 and no names behind it,
    // a reader would take the following numbers for host names.
    const int32_t n = b->askedHosts != nullptr && b->numAskedHosts > 0 ? b->numAskedHosts : 0;
    w.fmt(" %d %d", b->jobId, n);
    for (int32_t i = 0; i < n; i++) w.q(b->askedHosts[i]);
    w.fmt(" %d %d", b->userId, b->idx);
    w.q(b->userName);
    w.fmt(" %d %d", b->sig1Flags, b->acAction);
    eventWriteClusters_(w, b->srcCluster, b->srcJobId, b->dstCluster, b->dstJobId);
    w.fmt("\n");
    // The writer's ok flag is tested once, after the line end, and stands for all the writes
    // above.
    return w.ok ? 0 : kWriteFail;
}

int writeJobRequeue(FILE *fp, const jobRequeueLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    // A result of 0 means the stream took the text; with buffering, a full disk may show only at a
    // later flush or close.
    return fprintf(fp, " %d %d\n", b->jobId, b->idx) < 0 ? kWriteFail : 0;
}

int writeJobClean(FILE *fp, const jobCleanLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    return fprintf(fp, " %d %d\n", b->jobId, b->idx) < 0 ? kWriteFail : 0;
}

int writeJobException(FILE *fp, const jobExceptionLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    // The cast makes the argument match %d, as a 64-bit time_t passed there would be undefined
    // behaviour.
    return fprintf(fp, " %d %d %d %d %d %d\n", b->jobId, b->exceptMask, b->actMask, static_cast<int>(b->timeEvent),
                   b->exceptInfo, b->idx) < 0
               ? kWriteFail
               : 0;
}

int writeChkpnt(FILE *fp, const chkpntLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d %d %d", b->jobId, static_cast<int>(b->period), b->pid, b->ok, b->flags, b->idx);
    eventWriteClusters_(w, b->srcCluster, b->srcJobId, b->dstCluster, b->dstJobId);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

// Releases what the body owns but not the body itself, which stays with the caller.
void free_migLog(migLog *b) {
    if (b == nullptr) return;
    eventFreeNameList_(&b->numAskedHosts, &b->askedHosts);
    eventFreeTexts_({&b->srcCluster, &b->dstCluster});
}

void free_chkpntLog(chkpntLog *b) {
    if (b != nullptr) eventFreeTexts_({&b->srcCluster, &b->dstCluster});
}

bool dup_migLog_(migLog *b) {
    bool ok = eventDupNameList_(&b->numAskedHosts, &b->askedHosts);
    // The texts are copied before ok is looked at, so a failed host list does not skip them.
    // Otherwise the cluster pointers would still be shared with the source body, and freeing both
    // bodies would free them twice.
    return eventDupTexts_({&b->srcCluster, &b->dstCluster}) && ok;
}

bool dup_chkpntLog_(chkpntLog *b) { return eventDupTexts_({&b->srcCluster, &b->dstCluster}); }
