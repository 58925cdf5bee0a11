// Forced-start record body; see batch/events/job_force.h.
#include "batch/events/job_force.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/host_list.h"

namespace {

// Turns the forced-start body into its text line and back, and releases or copies what the body
// owns. The reader walks one cursor from left to right, so the order of its steps is the line
// layout, and the writer puts the fields out in that same order. A new field therefore needs a
// matching step at the same place in both.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kLibCall = 53;
constexpr int kWriteFail = 54;

// The forced-start text: a text that does not read, or is too long, is
// refused without a word added to the parse-error text.
int readForceText(EventCursor_ *c, char **field) {
    // Remembers how long the error text is, so that the cut after the read drops whatever
    // eventReadQStr_ appended. A text of 512 characters still passes, one of 513 is refused.
    const size_t said = strnlen(c->ctx->errMsg, sizeof c->ctx->errMsg);
    std::string &s = eventScratch_();
    const bool read = eventReadQStr_(c, &s, "forceText");
    c->ctx->errMsg[said] = '\0';
    if (!read || s.size() > EVENT_FORCE_TEXT_MAX) return kBad;
    // Copied before the old text is freed, so that running out of memory leaves the field as it
    // was.
    char *copy = strdup(s.c_str());
    if (copy == nullptr) return kNoMem;
    free(*field);
    *field = copy;
    return 0;
}

}  // namespace

int readJobForceCtx_(const char *text, const char *end, jobForceLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    int32_t *g[] = {&b->jobId, &b->userId, &b->idx, &b->options, &b->numExecHosts};
    if (!eventReadInts_(&r.c, g, 5, "First 5 fields: jobId userId idx options numExecHosts")) return kBad;
    EVENT_STEP(r.hostList(&b->numExecHosts, &b->execHosts, "execHosts"));
    if (r.after(4.0)) {
        EVENT_STEP(eventReadFixed_(&r.c, b->userName, EVENT_USER_LEN, 1, "userName"));
    } else if (!eventUserOfId_(b->userId, b->userName, EVENT_USER_LEN)) {
        b->userName[0] = '\0';
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), "readJobForce",
                  "getVQDUserByUid_");
        return kLibCall;
    }
    if (r.after(4.2))
        EVENT_STEP(readForceText(&r.c, &b->forceText));
    else
        EVENT_STEP(r.empty(&b->forceText));
    // Set ahead of the version check, so that an older record returns with these values.
    b->rmtJobCtrlStage = -1;
    b->numRmtCtrlResult = 0;
    if (!r.atLeast(9.1)) return 0;
    EVENT_STEP(r.num(&b->rmtJobCtrlStage, ": rmtJobCtrlStage"));
    EVENT_STEP(r.num(&b->numRmtCtrlResult, ": numRmtCtrl"));
    return eventReadRmtCtrlList_(&r.c, &b->numRmtCtrlResult, &b->rmtCtrlResult);
}

int readJobForce(const char *text, jobForceLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobForceCtx_);
}

int writeJobForce(FILE *fp, const jobForceLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d", b->jobId, b->userId, b->idx, b->options);
    // The reader takes numExecHosts as its fifth number; here it goes to the host list writer
    // along with the names. That call writes to fp directly, hence the test of w.ok first.
    if (w.ok) w.put(writeHostList(fp, b->numExecHosts, b->execHosts));
    w.q(b->userName);
    w.q(b->forceText);
    w.fmt(" %d", b->rmtJobCtrlStage);
    eventWriteRmtCtrlList_(w, b->numRmtCtrlResult, b->rmtCtrlResult);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

void free_jobForceLog(jobForceLog *b) {
    if (b == nullptr) return;
    eventFreeNameList_(&b->numExecHosts, &b->execHosts);
    eventFreeTexts_({&b->forceText});
    eventFreeRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult);
}

bool dup_jobForceLog_(jobForceLog *b) {
    bool ok = eventDupNameList_(&b->numExecHosts, &b->execHosts, true);
    // The helper stands left of && so that it runs even after an earlier failure. Skipping it
    // would leave this body sharing pointers with its source, and both releases would free them.
    ok = eventDupTexts_({&b->forceText}) && ok;
    return eventCopyRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult) && ok;
}
