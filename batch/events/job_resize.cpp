// Resize record bodies; see batch/events/job_resize.h.
#include "batch/events/job_resize.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/job_id.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/host_list.h"

namespace {

// Converts six kinds of resize record between their text line and their body structs. A reader
// sets a Reader on the text, takes number groups, strings and host lists in line order, and stops
// at the first step that fails, leaving in the body what it has read so far. The plain readers run
// the Ctx_ readers through eventReadWithModuleCtx_. The writers send the fields in the same order
// through an EventWriter_, whose ok flag carries a failed write to the closing newline. Reader and
// writer of a record therefore have to change together.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;

// The steps shared by the record readers below. Each returns 0 or an error code, so that it can
// stand inside EVENT_STEP.
struct Reader : EventBodyReader_ {
    // A group of numbers with the tail ": <names>".
    int ints(int32_t *const *fields, int n, const char *names) {
        return eventReadInts_(&c, fields, n, names) ? 0 : kBad;
    }
    // nextStatusNo from version 9.11, else -1.
    int nextStatusNo(int32_t *v) {
        *v = -1;
        // An older record succeeds with the -1 set above and leaves the cursor where it is.
        if (!atLeast(9.11)) return 0;
        int32_t *f[] = {v};
        return eventReadNums_(&c, f, 1, " nextStatusNo") ? 0 : kBad;
    }
    // The names of a host list whose count was read and is not 0; entries
    // "n*name" are expanded. A negative count cannot be allocated.
    int hosts(int32_t *count, char ***arr, const char *entry) {
        // The count goes back to 0 because the free functions hand it to freeHostList together
        // with the array.
        if (*count < 0) {
            *count = 0;
            return kNoMem;
        }
        EVENT_STEP(eventReadNames_(&c, count, arr, entry));
        // The expansion may change the count, so it works on a copy that is stored before rc is
        // returned, on failure too. The two entries "2*hostA" and "hostB" expand to three slots.
        int n = *count;
        int rc = uncompressHostListV_(&n, arr, c.ctx->version);
        *count = n;
        return rc;
    }
    // For an older record *tree is left as the caller set it, so the body has to arrive with a
    // null tree.
    int affinityIf(AffinityJobData **tree) { return atLeast(9.11) ? affinity(tree) : 0; }
};

// Sets up a reader on the body. A lineStart already in the context is kept, so that columns count
// from there and not from the start of the body.
Reader readerAt(const char *text, const char *end, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    // The nested braces fill the base class and, inside it, the cursor. This works while Reader is
    // an aggregate; a constructor added to it would break this line.
    return Reader{{{text, end, ctx}}};
}

// Shared by the records that log a job id as a plain number. The text, and the catalogue message
// used for it, must take a string and then an int, in that order.
void zeroHostsLogged(int msg, const char *text, const char *routine, int32_t jobId) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 13, msg, text), routine, jobId);
}

// Resets the pointer but not the count, so after a free the count no longer tells whether entries
// exist.
void freeHosts(char ***arr, int32_t count) {
    freeHostList(count, *arr);
    *arr = nullptr;
}

}  // namespace

int readJobResizeNotifyStartCtx_(const char *text, const char *end, jobResizeNotifyStartLog *b,
                                 eventParseCtx *ctx) {
    Reader r = readerAt(text, end, ctx);
    // The order of the pointers is the order of the numbers on the line, not a free choice.
    int32_t *g[] = {&b->jobId, &b->idx, &b->notifyId, &b->numResizeHosts};
    EVENT_STEP(r.ints(g, 4, "jodId idx notifyId numResizeHosts"));
    // This test has to come before hosts(), which expects a count other than 0 and itself handles
    // negative ones.
    if (b->numResizeHosts == 0) {
        zeroHostsLogged(5525, "%s: The numResizeHosts for JOB_RESIZE_NOTIFY_START is zero for job <%d>",
                        "readJobResizeNotifyStart", b->jobId);
        return kBad;
    }
    EVENT_STEP(r.hosts(&b->numResizeHosts, &b->resizeHosts, "resizeHosts"));
    // Nothing is stored for older records, so flags is 0 there only if the caller passed a
    // zero-filled body. A version 9.1 record has flags but stops short of nextStatusNo, which
    // needs 9.11.
    if (r.atLeast(9.1)) {
        int32_t *f[] = {&b->flags};
        EVENT_STEP(r.ints(f, 1, "flags"));
    }
    return r.nextStatusNo(&b->nextStatusNo);
}

// This body holds numbers only. Nothing is allocated for it, which is why it has no free function;
// the same is true of the done record.
int readJobResizeNotifyAcceptCtx_(const char *text, const char *end, jobResizeNotifyAcceptLog *b,
                                  eventParseCtx *ctx) {
    Reader r = readerAt(text, end, ctx);
    int32_t *g[] = {&b->jobId,   &b->idx, &b->notifyId, &b->resizeNotifyCmdPid, &b->resizeNotifyCmdPGid,
                    &b->status};
    EVENT_STEP(r.ints(g, 6, "jodId idx notifyId, resizeNotifyCmdPid resizeNotifyCmdPGid status"));
    return r.nextStatusNo(&b->nextStatusNo);
}

int readJobResizeNotifyDoneCtx_(const char *text, const char *end, jobResizeNotifyDoneLog *b,
                                eventParseCtx *ctx) {
    Reader r = readerAt(text, end, ctx);
    int32_t *g[] = {&b->jobId, &b->idx, &b->notifyId, &b->status};
    EVENT_STEP(r.ints(g, 4, "jodId idx notifyId status"));
    return r.nextStatusNo(&b->nextStatusNo);
}

int readJobResizeReleaseCtx_(const char *text, const char *end, jobResizeReleaseLog *b, eventParseCtx *ctx) {
    Reader r = readerAt(text, end, ctx);
    int32_t *g[] = {&b->jobId, &b->idx, &b->reqId, &b->options, &b->userId};
    EVENT_STEP(r.ints(g, 5, "jodId idx reqId options userId"));
    // Both strings are allocated before the host count is known. A count of 0 further down returns
    // with them still in the body, so the caller has to free the body after a failed read as well.
    EVENT_STEP(eventReadDup_(&r.c, &b->userName, "userName"));
    EVENT_STEP(eventReadDup_(&r.c, &b->resizeNotifyCmd, "resizeNotifyCmd"));
    int32_t *n[] = {&b->numResizeHosts};
    EVENT_STEP(r.ints(n, 1, "numResizeHosts"));
    if (b->numResizeHosts == 0) {
        zeroHostsLogged(5526, "%s: The numResizeHosts for JOB_RESIZE_RELEASE is zero for job <%d>",
                        "readJobResizeRelease", b->jobId);
        return kBad;
    }
    EVENT_STEP(r.hosts(&b->numResizeHosts, &b->resizeHosts, "resizeHosts"));
    // The tree stands between the hosts and nextStatusNo on the line. Both steps test for 9.11, so
    // a record has the two together or neither.
    EVENT_STEP(r.affinityIf(&b->affinity));
    return r.nextStatusNo(&b->nextStatusNo);
}

int readJobResizeCancelCtx_(const char *text, const char *end, jobResizeCancelLog *b, eventParseCtx *ctx) {
    Reader r = readerAt(text, end, ctx);
    int32_t *g[] = {&b->jobId, &b->idx, &b->userId};
    EVENT_STEP(r.ints(g, 3, "jodId idx userId"));
    EVENT_STEP(eventReadDup_(&r.c, &b->userName, "userName"));
    return r.nextStatusNo(&b->nextStatusNo);
}

int readJobResizeCtx_(const char *text, const char *end, jobResizeLog *b, eventParseCtx *ctx) {
    Reader r = readerAt(text, end, ctx);
    // The number readers take int32_t pointers, so times are read into 32-bit locals and widened
    // into the time_t fields afterwards.
    int32_t start = 0;
    int32_t *g1[] = {&b->jobId, &b->idx, &start, &b->userId};
    EVENT_STEP(r.ints(g1, 4, "jodId idx startTime userId"));
    b->startTime = start;
    // The name goes into an array inside the struct, with a minimum length of 1, so an empty name
    // fails and there is nothing to free.
    EVENT_STEP(eventReadFixed_(&r.c, b->userName, sizeof b->userName, 1, "userName"));
    int32_t last[2] = {0, 0};
    int32_t *g2[] = {&b->resizeType, &last[0], &last[1], &b->numExecHosts};
    EVENT_STEP(r.ints(g2, 4, "resizeType lastResizeStartTime lastResizeFinishTime numExecHosts"));
    b->lastResizeStartTime = last[0];
    b->lastResizeFinishTime = last[1];
    if (b->numExecHosts == 0) {
        // This message takes the job as text, so jobId and idx are first joined into a 64-bit id
        // and then formatted.
        int64_t id = 0;
        jobId32To64(&id, b->jobId, b->idx);
        vq_syslog(LOG_ERR,
                  _i18n_msg_get(vq_catd, 13, 5502, "%s: The number of execution hosts is zero for job <%s>"),
                  "readJobResize", vqb_jobid2str(id));
        return kBad;
    }
    EVENT_STEP(r.hosts(&b->numExecHosts, &b->execHosts, "execHosts"));
    // The second count follows the first host list on the line, so it cannot be read in the group
    // above. From here on execHosts may be held when a step fails.
    int32_t *n[] = {&b->numResizeHosts};
    EVENT_STEP(r.ints(n, 1, "numResizeHosts"));
    if (b->numResizeHosts == 0) {
        zeroHostsLogged(5527, "%s: The numResizeHosts for JOB_RESIZE is zero for job <%d>", "readJobResize",
                        b->jobId);
        return kBad;
    }
    EVENT_STEP(r.hosts(&b->numResizeHosts, &b->resizeHosts, "resizeHosts"));
    // The record ends with the tree; unlike the other five it has no nextStatusNo.
    return r.affinityIf(&b->affinity);
}

// The plain readers differ only in the Ctx_ function they pass on, which must take the same body
// type.
int readJobResizeNotifyStart(const char *text, jobResizeNotifyStartLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobResizeNotifyStartCtx_);
}
int readJobResizeNotifyAccept(const char *text, jobResizeNotifyAcceptLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobResizeNotifyAcceptCtx_);
}
int readJobResizeNotifyDone(const char *text, jobResizeNotifyDoneLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobResizeNotifyDoneCtx_);
}
int readJobResizeRelease(const char *text, jobResizeReleaseLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobResizeReleaseCtx_);
}
int readJobResizeCancel(const char *text, jobResizeCancelLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobResizeCancelCtx_);
}
int readJobResize(const char *text, jobResizeLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobResizeCtx_);
}

namespace {

// A host list through the shared writer, which also refuses a negative
// count or a missing array.
void hostList(EventWriter_ &w, int32_t count, char **hosts) {
    // writeHostList writes to the file directly, so it is skipped once an earlier write has
    // failed.
    if (w.ok) w.put(writeHostList(w.fp, count, hosts));
}

// Ends the line and turns the state of the whole sequence into the result, so it has to be the
// last call of a writer.
int done(EventWriter_ &w) {
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

}  // namespace

int writeJobResizeNotifyStart(FILE *fp, const jobResizeNotifyStartLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d", b->jobId, b->idx, b->notifyId);
    // The count is not printed with the numbers before it but handed to writeHostList along with
    // the names.
    hostList(w, b->numResizeHosts, b->resizeHosts);
    // Both fields go out whatever version the body was read from: one from before 9.1 is written
    // with flags 0 and nextStatusNo -1.
    w.fmt(" %d %d", b->flags, b->nextStatusNo);
    return done(w);
}

int writeJobResizeNotifyAccept(FILE *fp, const jobResizeNotifyAcceptLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d %d %d %d", b->jobId, b->idx, b->notifyId, b->resizeNotifyCmdPid,
          b->resizeNotifyCmdPGid, b->status, b->nextStatusNo);
    return done(w);
}

int writeJobResizeNotifyDone(FILE *fp, const jobResizeNotifyDoneLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d %d", b->jobId, b->idx, b->notifyId, b->status, b->nextStatusNo);
    return done(w);
}

int writeJobResizeRelease(FILE *fp, const jobResizeReleaseLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d %d", b->jobId, b->idx, b->reqId, b->options, b->userId);
    w.q(b->userName);
    w.q(b->resizeNotifyCmd);
    hostList(w, b->numResizeHosts, b->resizeHosts);
    // Returns at once, so a tree that does not print leaves a line without its nextStatusNo and
    // newline.
    if (!eventWriteAffinity_(w, b->affinity)) return kWriteFail;
    w.fmt(" %d", b->nextStatusNo);
    return done(w);
}

int writeJobResizeCancel(FILE *fp, const jobResizeCancelLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d", b->jobId, b->idx, b->userId);
    w.q(b->userName);
    w.fmt(" %d", b->nextStatusNo);
    return done(w);
}

int writeJobResize(FILE *fp, const jobResizeLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    // The times are narrowed to int to suit %d, the width in which the reader takes them back.
    w.fmt(" %d %d %d %d", b->jobId, b->idx, static_cast<int>(b->startTime), b->userId);
    w.q(b->userName);
    w.fmt(" %d %d %d", b->resizeType, static_cast<int>(b->lastResizeStartTime),
          static_cast<int>(b->lastResizeFinishTime));
    hostList(w, b->numExecHosts, b->execHosts);
    hostList(w, b->numResizeHosts, b->resizeHosts);
    if (!eventWriteAffinity_(w, b->affinity)) return kWriteFail;
    return done(w);
}

void free_jobResizeNotifyStartLog(jobResizeNotifyStartLog *b) {
    if (b == nullptr) return;
    freeHosts(&b->resizeHosts, b->numResizeHosts);
}

void free_jobResizeReleaseLog(jobResizeReleaseLog *b) {
    if (b == nullptr) return;
    free(b->userName);
    free(b->resizeNotifyCmd);
    // Cleared so that a second call frees null pointers, which free() ignores.
    b->userName = b->resizeNotifyCmd = nullptr;
    freeHosts(&b->resizeHosts, b->numResizeHosts);
    eventFreeAffinity_(&b->affinity);
}

void free_jobResizeCancelLog(jobResizeCancelLog *b) {
    if (b == nullptr) return;
    free(b->userName);
    b->userName = nullptr;
}

// Two host lists and the tree are owned here; userName is part of the struct.
void free_jobResizeLog(jobResizeLog *b) {
    if (b == nullptr) return;
    freeHosts(&b->execHosts, b->numExecHosts);
    freeHosts(&b->resizeHosts, b->numResizeHosts);
    eventFreeAffinity_(&b->affinity);
}
