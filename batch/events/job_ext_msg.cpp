// Job message and attached data record bodies; see batch/events/job_ext_msg.h.
#include "batch/events/job_ext_msg.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/events/event_read_rules.h"

namespace {

// Reads and writes the two records that share jobExternalMsgLog: a posted message and its attached
// data. Each reader takes a leading group of numbers with one 64-bit size among them, then the
// texts. The message reader goes on through version-dependent fields and looks the user name up by
// id for older records. Each record fills only its own part of the struct, and the rest keeps what
// the caller put there.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kLibCall = 53;
constexpr int kWriteFail = 54;

}  // namespace

int readJobExternalMsgCtx_(const char *text, const char *end, jobExternalMsgLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    int32_t post = 0;
    // The null slot, index 4, marks where the 64-bit dataSize stands among the 32-bit fields; the
    // template arguments 7 and 4 must agree with this array.
    int32_t *const g[] = {&b->jobId, &b->idx, &b->msgIdx, &b->userId, nullptr, &post, &b->dataStatus};
    if (int rc = eventReadGroupOf_<7, 4>(
            &c, g, &b->dataSize, ": First 7 fields: jobId idx msgIdx userId dataSize postTime dataStatus"))
        return rc;
    b->postTime = post;
    if (int rc = eventReadDup_(&c, &b->desc, "desc")) return rc;
    if (EventAfter_(4.0).holds(ctx->version)) {
        if (int rc = eventReadFixed_(&c, b->userName, sizeof b->userName, 1, "userName")) return rc;
        // This test sits inside the branch for names on the line; for versions below 9.1 options
        // is left as it was.
        if (EventAtLeast_(9.1).holds(ctx->version)) {
            size_t took = eventScanInt_(c.pos, c.end, &b->options);
            if (took == 0) {
                eventAppendErr_(ctx, "%s offset[%d:1]: %s", "", c.column(), "options");
                return kBad;
            }
            // The extra 1 steps over the blank behind the number: a two-character number moves the
            // cursor by 3.
            c.advance(took + 1);
        }
    } else if (!eventUserOfId_(b->userId, b->userName, sizeof b->userName)) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), "readJobExternalMsg",
                  "getVQDUserByUid_");
        return kLibCall;
    }
    b->nextStatusNo = -1;
    if (EventAtLeast_(9.11).holds(ctx->version)) {
        // The reader works on a copy of the cursor, so c does not move. That is enough for the
        // last field; one added after it would have to read on from r.c.
        EventBodyReader_ r{c};
        if (int rc = r.num(&b->nextStatusNo, " nextStatusNo")) return rc;
    }
    return 0;
}

int readJobAttaDataCtx_(const char *text, const char *end, jobExternalMsgLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    // Here the 64-bit dataSize stands at index 3, which the call repeats next to the group's
    // length of 5.
    int32_t *g[] = {&b->jobId, &b->idx, &b->msgIdx, nullptr, &b->dataStatus};
    if (int rc = eventReadGroup_(&c, g, 5, 3, &b->dataSize,
                                 ": First 5 fields: jobId idx msgIdx dataSize dataStatus"))
        return rc;
    return eventReadDup_(&c, &b->fileName, "fileName");
}

int readJobExternalMsg(const char *text, jobExternalMsgLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobExternalMsgCtx_);
}

int readJobAttaData(const char *text, jobExternalMsgLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobAttaDataCtx_);
}

int writeJobExternalMsg(FILE *fp, const jobExternalMsgLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    // The size needs %lld and its cast, while the time goes out as an int, matching the 32-bit
    // local it is read through.
    w.fmt(" %d %d %d %d %lld %d %d", b->jobId, b->idx, b->msgIdx, b->userId,
          static_cast<long long>(b->dataSize), static_cast<int>(b->postTime), b->dataStatus);
    w.q(b->desc);
    w.q(b->userName);
    w.fmt(" %d %d\n", b->options, b->nextStatusNo);
    return w.ok ? 0 : kWriteFail;
}

int writeJobAttaData(FILE *fp, const jobExternalMsgLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %lld %d", b->jobId, b->idx, b->msgIdx, static_cast<long long>(b->dataSize),
          b->dataStatus);
    w.q(b->fileName);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}
