// Job signal and message record bodies; see batch/events/job_signal.h.
#include "batch/events/job_signal.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"

namespace {

// Reads and writes the signal and message records that are addressed to a job. Each reader takes
// its leading numbers as one group, then the strings, and then the fields that depend on the
// record version, giving idx a default before its version test. The writers put out every field
// regardless of version. The free and dup functions at the end list the same owned strings, and a
// new string field has to be added to both.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kLibCall = 53;
constexpr int kWriteFail = 54;

}  // namespace

int readJobSignalCtx_(const char *text, const char *end, jobSignalLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    // On the line jobId comes before userId, the reverse of the struct.
    int32_t *g[] = {&b->jobId, &b->userId, &b->runCount};
    if (!eventReadInts_(&r.c, g, 3, "First 3 fields: jobId userId runCount")) return kBad;
    EVENT_STEP(eventReadDup_(&r.c, &b->signalSymbol, "signalSymbol"));
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    // The test is strict: a record of version 4.0 itself still has no name on the line and takes
    // one of the branches below.
    if (r.after(4.0)) {
        EVENT_STEP(eventReadFixed_(&r.c, b->userName, EVENT_USER_LEN, 1, "userName"));
    } else if (b->userId == -1) {
        // User id -1 is not looked up. The text needs 8 bytes with its terminator.
        strcpy(b->userName, "unknown");
    } else if (!eventUserOfId_(b->userId, b->userName, EVENT_USER_LEN)) {
        // Leaves an empty string, not whatever the failed lookup put there.
        b->userName[0] = '\0';
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), "readJobSignal",
                  "getVQDUserByUid_");
        return kLibCall;
    }
    // Called without a version test here, since the step has to set the four fields for old
    // records too.
    return r.clusters(&b->srcCluster, &b->srcJobId, &b->dstCluster, &b->dstJobId);
}

int readJobSignal(const char *text, jobSignalLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobSignalCtx_);
}

int readJobMsgCtx_(const char *text, const char *end, jobMsgLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    int32_t *g[] = {&b->userId, &b->jobId, &b->msgId, &b->type};
    if (!eventReadInts_(&r.c, g, 4, "First 4 fields: userId jobId msgId type")) return kBad;
    EVENT_STEP(eventReadDup_(&r.c, &b->src, "src"));
    EVENT_STEP(eventReadDup_(&r.c, &b->dest, "dest"));
    EVENT_STEP(eventReadDup_(&r.c, &b->msg, "msg"));
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    return 0;
}

int readJobMsg(const char *text, jobMsgLog *body) { return eventReadWithModuleCtx_(text, body, readJobMsgCtx_); }

// An acknowledgement has the same layout as the message, so both directions reuse the message
// functions.
int readJobMsgAck(const char *text, jobMsgLog *body) { return readJobMsg(text, body); }

int writeJobSignal(FILE *fp, const jobSignalLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d", b->jobId, b->userId, b->runCount);
    w.q(b->signalSymbol);
    w.fmt(" %d", b->idx);
    w.q(b->userName);
    w.q(b->srcCluster);
    w.fmt(" %lld", static_cast<long long>(b->srcJobId));
    w.q(b->dstCluster);
    // The newline is part of the last format, so ok covers the complete line.
    w.fmt(" %lld\n", static_cast<long long>(b->dstJobId));
    return w.ok ? 0 : kWriteFail;
}

int writeJobMsg(FILE *fp, const jobMsgLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d", b->userId, b->jobId, b->msgId, b->type);
    w.q(b->src);
    w.q(b->dest);
    w.q(b->msg);
    w.fmt(" %d\n", b->idx);
    return w.ok ? 0 : kWriteFail;
}

int writeJobMsgAck(FILE *fp, const jobMsgLog *body) { return writeJobMsg(fp, body); }

void free_jobSignalLog(jobSignalLog *b) {
    // userName is an array inside the struct and is therefore not in the list.
    if (b != nullptr) eventFreeTexts_({&b->signalSymbol, &b->srcCluster, &b->dstCluster});
}

void free_jobMsgLog(jobMsgLog *b) {
    if (b != nullptr) eventFreeTexts_({&b->src, &b->dest, &b->msg});
}

// Meant for a body copied by plain assignment, whose pointers are still shared with the source.
bool dup_jobSignalLog_(jobSignalLog *b) { return eventDupTexts_({&b->signalSymbol, &b->srcCluster, &b->dstCluster}); }

bool dup_jobMsgLog_(jobMsgLog *b) { return eventDupTexts_({&b->src, &b->dest, &b->msg}); }
