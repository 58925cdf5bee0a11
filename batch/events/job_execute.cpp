// Job start-accept and execute record bodies; see batch/events/job_execute.h.
#include "batch/events/job_execute.h"

#include <climits>

#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"

namespace {

// Reads, writes, frees and deep-copies the bodies of the start-accept and execute records. Both
// readers take a fixed group of three numbers first, then step through fields whose presence
// depends on the record's version, and end with the shared cluster and next-status steps. The
// writers put the same sequence without version tests. The free and copy functions work from
// matching lists of the owned texts, so a new text field has to be added to both.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kWriteFail = 54;

struct Reader : EventBodyReader_ {
    // Stores the default before the version test, so a record older than 9.11 gets -1 and success
    // without the cursor moving.
    int nextStatus(int32_t *v) {
        *v = -1;
        return atLeast(9.11) ? num(v, " nextStatusNo") : 0;
    }
};

}  // namespace

int readJobStartAcceptCtx_(const char *text, const char *end, jobStartAcceptLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    // The three brace levels stand for Reader, its base and the cursor inside the base.
    Reader r{{{text, end, ctx}}};
    int32_t *g[] = {&b->jobId, &b->jobPid, &b->jobPGid};
    if (!eventReadInts_(&r.c, g, 3, "First 3 fields: jobId jobPid jobPGid")) return kBad;
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    EVENT_STEP(r.clusters(&b->srcCluster, &b->srcJobId, &b->dstCluster, &b->dstJobId));
    return r.nextStatus(&b->nextStatusNo);
}

int readJobExecuteCtx_(const char *text, const char *end, jobExecuteLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    int32_t *g[] = {&b->jobId, &b->execUid, &b->jobPGid};
    if (!eventReadInts_(&r.c, g, 3, "First 3 fields: jobId execUid jobPGid")) return kBad;
    // On the line the working directory comes before the home directory, the reverse of their
    // order in the struct.
    EVENT_STEP(eventReadDup_(&r.c, &b->execCwd, "execCwd"));
    EVENT_STEP(eventReadDup_(&r.c, &b->execHome, "execHome"));
    EVENT_STEP(eventReadDup_(&r.c, &b->execUsername, "execUsername"));
    b->jobPid = 0;
    // The two tests differ at exactly 3.0: such a record carries jobPid but no idx, so jobPid is
    // read and idx stays 0.
    if (r.atLeast(3.0)) EVENT_STEP(r.num(&b->jobPid, ": jobPid"));
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    // additionalInfo and SLAscaledRunLimit start at 6.0, execRusage and position only after it,
    // and duration4PreemptBackfill after 6.1. A 6.0 record thus ends with the run limit, and a 6.1
    // record ends with position.
    EVENT_STEP(r.strIf(r.atLeast(6.0), &b->additionalInfo, "additionalInfo"));
    b->SLAscaledRunLimit = -1;
    if (r.atLeast(6.0)) EVENT_STEP(r.num(&b->SLAscaledRunLimit, ": SLAscaledRunLimit"));
    EVENT_STEP(r.strIf(r.after(6.0), &b->execRusage, "execRusage"));
    b->position = 0;
    if (r.after(6.0)) EVENT_STEP(r.num(&b->position, ": position"));
    // The largest int is the default, so an older record gives the greatest duration the field can
    // hold rather than 0.
    b->duration4PreemptBackfill = INT_MAX;
    if (r.after(6.1)) EVENT_STEP(r.num(&b->duration4PreemptBackfill, ": duration4PreemptBackfill"));
    EVENT_STEP(r.clusters(&b->srcCluster, &b->srcJobId, &b->dstCluster, &b->dstJobId));
    // outdir arrived with the clusters but stands behind them, so this step must follow the
    // clusters call.
    EVENT_STEP(r.strIf(r.atLeast(9.1), &b->outdir, "outdir"));
    return r.nextStatus(&b->nextStatusNo);
}

int readJobStartAccept(const char *text, jobStartAcceptLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobStartAcceptCtx_);
}
int readJobExecute(const char *text, jobExecuteLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobExecuteCtx_);
}

int writeJobStartAccept(FILE *fp, const jobStartAcceptLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d", b->jobId, b->jobPid, b->jobPGid, b->idx);
    w.q(b->srcCluster);
    w.fmt(" %lld", static_cast<long long>(b->srcJobId));
    w.q(b->dstCluster);
    // The 64-bit ids are cast to long long to match %lld on every platform, whatever type int64_t
    // stands for.
    w.fmt(" %lld %d\n", static_cast<long long>(b->dstJobId), b->nextStatusNo);
    return w.ok ? 0 : kWriteFail;
}

int writeJobExecute(FILE *fp, const jobExecuteLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d", b->jobId, b->execUid, b->jobPGid);
    w.q(b->execCwd);
    w.q(b->execHome);
    w.q(b->execUsername);
    // These two are written together although the reader tests a different version for each; the
    // newest layout has both.
    w.fmt(" %d %d", b->jobPid, b->idx);
    w.q(b->additionalInfo);
    w.fmt(" %d", b->SLAscaledRunLimit);
    w.q(b->execRusage);
    w.fmt(" %d %d", b->position, b->duration4PreemptBackfill);
    w.q(b->srcCluster);
    w.fmt(" %lld", static_cast<long long>(b->srcJobId));
    w.q(b->dstCluster);
    w.fmt(" %lld", static_cast<long long>(b->dstJobId));
    w.q(b->outdir);
    w.fmt(" %d\n", b->nextStatusNo);
    return w.ok ? 0 : kWriteFail;
}

void free_jobStartAcceptLog(jobStartAcceptLog *b) {
    if (b != nullptr) eventFreeTexts_({&b->srcCluster, &b->dstCluster});
}
void free_jobExecuteLog(jobExecuteLog *b) {
    // These are the eight texts the execute body owns. One left out here would leak, and one left
    // out of the copy below would be shared by two bodies.
    if (b != nullptr)
        eventFreeTexts_({&b->execHome, &b->execCwd, &b->execUsername, &b->additionalInfo, &b->execRusage,
                         &b->srcCluster, &b->dstCluster, &b->outdir});
}
bool dup_jobStartAcceptLog_(jobStartAcceptLog *b) { return eventDupTexts_({&b->srcCluster, &b->dstCluster}); }
bool dup_jobExecuteLog_(jobExecuteLog *b) {
    return eventDupTexts_({&b->execHome, &b->execCwd, &b->execUsername, &b->additionalInfo, &b->execRusage,
                           &b->srcCluster, &b->dstCluster, &b->outdir});
}
