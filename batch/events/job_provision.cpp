// Provisioning record bodies; see batch/events/job_provision.h.
#include "batch/events/job_provision.h"

#include <cstdlib>
#include <cstring>

#include "batch/core/batch_errno.h"
#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/host_list.h"

namespace {

// Reads, writes, frees and duplicates the bodies of provisioning start and end records. Both begin
// with the ids and the request id, followed by flags that decide what comes later on the line. The
// start record can embed a whole job start body, which is left to that body's own reader and
// writer; the end record carries two host lists. Readers and writers must keep the same field
// order, as the fields have no names on the line.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kWriteFail = 54;

// A host list of a positive count; one of 0 or less is not on the line and
// stays absent.
int readHosts(EventBodyReader_ &r, int32_t *count, char ***arr, const char *name) {
    if (*count <= 0) return 0;
    return r.hostList(count, arr, name);
}

// Frees the names of a list and the array, keeping its count.
void freeNames(int32_t count, char ***arr) {
    // The count says how many names are released, so it must still match the array when this is
    // called.
    if (*arr != nullptr) freeHostList(count, *arr);
    *arr = nullptr;
}

}  // namespace

int readJobProvisionStartCtx_(const char *text, const char *end, jobProvisionStartLog *b, eventParseCtx *ctx,
                              int *startResult) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    int32_t *ids[] = {&b->jobId, &b->idx};
    if (!eventReadInts_(&r.c, ids, 2, "jodId idx")) return kBad;
    EVENT_STEP(eventReadDup_(&r.c, &b->provision_reqid, "provision_reqid"));
    // These two must be read before the rest: one says whether start data follows, the other
    // whether a migration host does.
    int32_t *flags[] = {&b->provisionFlags, &b->hasJobStartLog};
    if (!eventReadInts_(&r.c, flags, 2, "provisionFlags, hasJobStartLog")) return kBad;
    if (b->hasJobStartLog != 0) {
        size_t took = 0;
        // The nested reader gets a bare position and does not move this cursor. It reports the
        // length it used in took, and without the advance below the migration host would be read
        // from the start data.
        int rc = readJobStartAt_(r.c.pos, r.c.end, &b->jobStartLog, ctx, &took);
        // Stored before the test, so the caller learns of a failure as well as a success.
        if (startResult != nullptr) *startResult = rc;
        if (rc != 0) return rc;
        r.c.advance(took);
    }
    // Both conditions are needed: flags 0x81 in a 9.1 record mean a host is on the line, the same
    // flags in a 9.0 record do not.
    if (r.atLeast(9.1) && (b->provisionFlags & PROVISION_LIVE_MIGRATE) != 0)
        EVENT_STEP(eventReadDup_(&r.c, &b->liveMigrateHost, "liveMigrateHost"));
    return 0;
}

int readJobProvisionStart(const char *text, jobProvisionStartLog *body) {
    eventParseCtx ctx{};
    ctx.version = version;
    ctx.lineStart = text;
    // Earlier error text is carried into the context, so new messages are added to it, and the
    // whole is copied back whatever the result.
    eventCopyErr_(ctx.errMsg, vqbEventErrMsg);
    // Here -1 means the start data was not reached, and vqberrno then keeps its value. A result of
    // 0 is stored like any other.
    int startResult = -1;
    int rc = readJobProvisionStartCtx_(text, text + strlen(text), body, &ctx, &startResult);
    if (startResult != -1) vqberrno = startResult;
    eventCopyErr_(vqbEventErrMsg, ctx.errMsg);
    return rc;
}

int readJobProvisionEndCtx_(const char *text, const char *end, jobProvisionEndLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    int32_t *ids[] = {&b->jobId, &b->idx};
    if (!eventReadInts_(&r.c, ids, 2, "jodId idx")) return kBad;
    EVENT_STEP(eventReadDup_(&r.c, &b->provision_reqid, "provision_reqid"));
    int32_t *g[] = {&b->provisionFlags, &b->state, &b->numExecHosts};
    if (!eventReadInts_(&r.c, g, 3, "provisionFlags, state, numExecHosts")) return kBad;
    EVENT_STEP(readHosts(r, &b->numExecHosts, &b->execHosts, "execHosts"));
    // This count follows the execution host names, so it cannot be read with the group above. When
    // numExecHosts is 0 no names are expected and it comes directly after that 0.
    EVENT_STEP(r.num(&b->numHosts, ": numHosts"));
    EVENT_STEP(readHosts(r, &b->numHosts, &b->hosts, "hosts"));
    // Read whatever the record's version.
    if ((b->provisionFlags & PROVISION_LIVE_MIGRATE) != 0)
        EVENT_STEP(eventReadDup_(&r.c, &b->liveMigrateHost, "liveMigrateHost"));
    return 0;
}

int readJobProvisionEnd(const char *text, jobProvisionEndLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobProvisionEndCtx_);
}

int writeJobProvisionStart(FILE *fp, const jobProvisionStartLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d", b->jobId, b->idx);
    w.q(b->provision_reqid);
    w.fmt(" %d %d", b->provisionFlags, b->hasJobStartLog);
    // The start data goes straight to fp and not through w, so an earlier failure has to be caught
    // before it.
    if (!w.ok) return kWriteFail;
    if (b->hasJobStartLog != 0) {
        int rc = writeJobStartBody(fp, &b->jobStartLog, 0);
        // Set on success too, which resets vqberrno to 0.
        vqberrno = rc;
        if (rc != 0) return rc;
    }
    if ((b->provisionFlags & PROVISION_LIVE_MIGRATE) != 0) w.q(b->liveMigrateHost);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

int writeJobProvisionEnd(FILE *fp, const jobProvisionEndLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d", b->jobId, b->idx);
    w.q(b->provision_reqid);
    w.fmt(" %d %d", b->provisionFlags, b->state);
    // The counts are missing from the line above because writeHostList is given each one with its
    // names. After a failed write the lists are skipped.
    if (w.ok) w.put(writeHostList(fp, b->numExecHosts, b->execHosts));
    if (w.ok) w.put(writeHostList(fp, b->numHosts, b->hosts));
    if ((b->provisionFlags & PROVISION_LIVE_MIGRATE) != 0) w.q(b->liveMigrateHost);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

void free_jobProvisionStartLog(jobProvisionStartLog *b) {
    if (b == nullptr) return;
    // The start data is a member and not a separate allocation, so only what it owns is released.
    free_jobStartLog(&b->jobStartLog);
    eventFreeTexts_({&b->provision_reqid, &b->liveMigrateHost});
}

void free_jobProvisionEndLog(jobProvisionEndLog *b) {
    if (b == nullptr) return;
    freeNames(b->numExecHosts, &b->execHosts);
    freeNames(b->numHosts, &b->hosts);
    eventFreeTexts_({&b->provision_reqid, &b->liveMigrateHost});
}

bool dup_jobProvisionStartLog_(jobProvisionStartLog *b) {
    return eventDupTexts_({&b->provision_reqid, &b->liveMigrateHost});
}

bool dup_jobProvisionEndLog_(jobProvisionEndLog *b) {
    bool ok = eventDupTexts_({&b->provision_reqid, &b->liveMigrateHost});
    // The call stands before "&& ok" so that it runs even after an earlier failure. If it were
    // skipped, the list would still point at the source's names, and releasing both bodies would
    // free them twice.
    ok = eventDupNameList_(&b->numExecHosts, &b->execHosts, true) && ok;
    return eventDupNameList_(&b->numHosts, &b->hosts, true) && ok;
}

int vqb_writeJobProvisionStart(FILE *fp, const jobProvisionStartLog *body) {
    return writeJobProvisionStart(fp, body);
}

int vqb_readJobProvisionStart(const char *text, jobProvisionStartLog *body) {
    return readJobProvisionStart(text, body);
}

int vqb_writeJobProvisionEnd(FILE *fp, const jobProvisionEndLog *body) { return writeJobProvisionEnd(fp, body); }

int vqb_readJobProvisionEnd(const char *text, jobProvisionEndLog *body) { return readJobProvisionEnd(text, body); }
