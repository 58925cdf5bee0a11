// Cluster control and master daemon record bodies; see
// batch/events/cluster_ctrl.h.
#include "batch/events/cluster_ctrl.h"

#include <syslog.h>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/event_record.h"

namespace {

constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;
constexpr int kLibCall = 53;

int done(const EventWriter_ &w) { return w.ok ? 0 : kWriteFail; }

// The user name of a record older than 4.1, from its user id; the failed
// look-up is logged under the reader's name.
int userOfId(int32_t userId, char *userName, const char *reader) {
    if (eventUserOfId_(userId, userName, EVENT_USER_LEN)) return 0;
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), reader, "getVQDUserByUid_");
    return kLibCall;
}

// The fields the three control bodies end with: the user name (after 4.0;
// before, the name of the user id) and the message (from 6.0, else empty).
int readUserAndMessage(EventCursor_ *c, int32_t userId, char *userName, char *message, const char *reader) {
    if (eventAfter_(c->ctx->version, 4.0)) {
        if (!eventReadStr_(c, userName, EVENT_USER_LEN, 1, "userName")) return kBad;
    } else if (int rc = userOfId(userId, userName, reader)) {
        return rc;
    }
    message[0] = '\0';
    if (eventAtLeast_(c->ctx->version, 6.0) && !eventReadStr_(c, message, EVENT_MSG_LEN, 0, "message")) return kBad;
    return 0;
}

// QUEUE_CTRL and HOST_CTRL share their layout but for the name field.
int readCtrl(EventCursor_ *c, int32_t *opCode, char *name, size_t nameCap, size_t nameMin, const char *nameField,
             int32_t *userId, char *userName, char *message, const char *reader) {
    int32_t *op[] = {opCode};
    if (!eventReadInts_(c, op, 1, "opCode")) return kBad;
    if (!eventReadStr_(c, name, nameCap, nameMin, nameField)) return kBad;
    *userId = -1;
    if (eventAtLeast_(c->ctx->version, 2.2)) {
        int32_t *uid[] = {userId};
        if (!eventReadInts_(c, uid, 1, "userId")) return kBad;
    }
    return readUserAndMessage(c, *userId, userName, message, reader);
}

}  // namespace

int readQueueCtrlCtx_(const char *text, const char *end, queueCtrlLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    return readCtrl(&c, &b->opCode, b->queue, EVENT_QUEUE_LEN, 1, "queue", &b->userId, b->userName, b->message,
                    "readQueueCtrl");
}

int readHostCtrlCtx_(const char *text, const char *end, hostCtrlLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    return readCtrl(&c, &b->opCode, b->host, EVENT_HOST_LEN, 0, "host", &b->userId, b->userName, b->message,
                    "readHostCtrl");
}

int readHgHostCtrlCtx_(const char *text, const char *end, hgHostCtrlLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    int32_t *op[] = {&b->opCode};
    if (!eventReadInts_(&c, op, 1, "opCode")) return kBad;
    if (!eventReadStr_(&c, b->host, EVENT_HOST_LEN, 0, "host")) return kBad;
    if (!eventReadStr_(&c, b->grpname, EVENT_HOST_LEN, 0, "grpname")) return kBad;
    int32_t *uid[] = {&b->userId};
    if (!eventReadInts_(&c, uid, 1, "userId")) return kBad;
    return readUserAndMessage(&c, b->userId, b->userName, b->message, "readHostCtrl");
}

int readHbdDieCtx_(const char *text, const char *end, hbdDieLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    if (!eventReadStr_(&c, b->master, EVENT_HOST_LEN, 0, "master")) return kBad;
    int32_t *g[] = {&b->numRemoveJobs, &b->exitCode};
    if (!eventReadInts_(&c, g, 2, "numRemoveJobs exitCode")) return kBad;
    b->message[0] = '\0';
    if (eventAtLeast_(ctx->version, 6.0) && !eventReadStr_(&c, b->message, EVENT_MSG_LEN, 0, "message"))
        return kBad;
    return 0;
}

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

int readQueueCtrl(const char *text, queueCtrlLog *body) {
    return eventReadWithModuleCtx_(text, body, readQueueCtrlCtx_);
}
int readHostCtrl(const char *text, hostCtrlLog *body) {
    return eventReadWithModuleCtx_(text, body, readHostCtrlCtx_);
}
int readHgHostCtrl(const char *text, hgHostCtrlLog *body) {
    return eventReadWithModuleCtx_(text, body, readHgHostCtrlCtx_);
}
int readHbdDie(const char *text, hbdDieLog *body) { return eventReadWithModuleCtx_(text, body, readHbdDieCtx_); }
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
