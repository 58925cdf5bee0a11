// Job switch, move and signal-action record bodies; see
// batch/events/job_switch.h.
#include "batch/events/job_switch.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"

namespace {

constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
// Returned only when the user name for a user id cannot be found.
constexpr int kLibCall = 53;
// Given for a null file or body as well as for a failed write.
constexpr int kWriteFail = 54;

// A string field of these records that is missing is told at the column
// just past the end of the line, one that is unterminated or out of its
// length bounds at the column where it begins.
struct Reader : EventBodyReader_ {
    // Reads into a buffer held in the record itself, so cap must be the full size of that buffer.
    // Any failure is reported as a bad event.
    int fixed(char *field, size_t cap, const char *name) {
        return eventReadStr_(&c, field, cap, 1, name) ? 0 : kBad;
    }
    // Reads into the shared scratch string first, then gives the field its own heap copy. The
    // field must be null or a heap pointer on entry, since the old value is freed.
    int dup(char **field, const char *name) {
        std::string &s = eventScratch_();
        if (!eventReadQStr_(&c, &s, name)) return kBad;
        // The copy is made before the old string is freed, so running out of memory leaves the
        // field with its former, still valid value.
        char *copy = strdup(s.c_str());
        if (copy == nullptr) return kNoMem;
        free(*field);
        *field = copy;
        return 0;
    }
    // For records whose version may lack the field. The absent case is left to strIf, which reads
    // nothing from the line into scratch here.
    int dupIf(bool present, char **field, const char *name) {
        return present ? dup(field, name) : strIf(false, field, name);
    }

    // The user name: on the line after 4.0, else the name of the user id.
    int user(int32_t uid, char *name, const char *reader) {
        // The version test is strict: a 4.0 record still takes the lookup below, and only a later
        // one has the name on the line. The lookup needs uid, so callers must have read the user
        // id first.
        if (after(4.0)) return fixed(name, EVENT_USER_LEN, "userName");
        if (eventUserOfId_(uid, name, EVENT_USER_LEN)) return 0;
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), reader, "getVQDUserByUid_");
        return kLibCall;
    }

    // Takes the fields in line order: source name, source id, destination name, destination id.
    // Each id is set to 0 before its test, so a record without the fields, such as a 9.0 job
    // switch, ends with both ids 0.
    int clusters(bool present, char **src, int64_t *srcId, char **dst, int64_t *dstId) {
        EVENT_STEP(dupIf(present, src, "srcCluster"));
        *srcId = 0;
        if (present) EVENT_STEP(num64(srcId, " srcJobId"));
        EVENT_STEP(dupIf(present, dst, "dstCluster"));
        *dstId = 0;
        if (present) EVENT_STEP(num64(dstId, " dstJobId"));
        return 0;
    }

    // The stage and the results from 9.1, each number read alone.
    int results(int32_t *stage, int32_t *count, rmtCtrlResult **arr, const char *stageTail,
                const char *countTail) {
        *stage = -1;
        *count = 0;
        // An older record keeps stage -1 and count 0, and the array pointer is not touched.
        if (!atLeast(9.1)) return 0;
        EVENT_STEP(num(stage, stageTail));
        EVENT_STEP(num(count, countTail));
        return eventReadRmtCtrlList_(&c, count, arr);
    }
};

// Prints only the stage itself. The count goes to the list writer together with the array, as the
// reader expects it between the stage and the entries.
void writeResults(EventWriter_ &w, int32_t stage, int32_t count, const rmtCtrlResult *arr) {
    w.fmt(" %d", stage);
    eventWriteRmtCtrlList_(w, count, arr);
}

// Works on a partly allocated set, because freeing null does nothing, and clearing the pointers
// makes a second call harmless. The count is left as it is.
void freeRanges(jobSwitch2Log *b) {
    free(b->indexRangeStart);
    free(b->indexRangeEnd);
    free(b->indexRangeStep);
    b->indexRangeStart = b->indexRangeEnd = b->indexRangeStep = nullptr;
}

}  // namespace

int readJobSwitchCtx_(const char *text, const char *end, jobSwitchLog *b, eventParseCtx *ctx) {
    // Without a line start from the caller, error columns are measured from the start of the body
    // text.
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    // The order of these pointers is the order of the numbers on the line and must match
    // writeJobSwitch.
    int32_t *g[] = {&b->userId, &b->jobId};
    if (!eventReadInts_(&r.c, g, 2, "First 2 fields: userId jobId")) return kBad;
    EVENT_STEP(r.fixed(b->queue, EVENT_QUEUE_LEN, "queue"));
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    // Must follow the read of userId, which records up to 4.0 use to find the name.
    EVENT_STEP(r.user(b->userId, b->userName, "readJobSwitch"));
    EVENT_STEP(r.clusters(r.atLeast(9.1), &b->srcCluster, &b->srcJobId, &b->dstCluster, &b->dstJobId));
    return r.results(&b->rmtJobCtrlStage, &b->numRmtCtrlResult, &b->rmtCtrlResult, " rmtJobCtrlStage",
                     " numRmtCtrlResult");
}

// Unlike the plain switch record, this one has the user name and both clusters in every version;
// only the stage and results depend on 9.1. The body is reset without releasing anything, so it
// must not own strings or arrays on entry.
int readJobSwitch2Ctx_(const char *text, const char *end, jobSwitch2Log *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    *b = jobSwitch2Log{};
    int32_t *g[] = {&b->userId, &b->jobId};
    if (!eventReadInts_(&r.c, g, 2, "First 2 fields: userId jobId")) return kBad;
    EVENT_STEP(r.fixed(b->queue, EVENT_QUEUE_LEN, "queue"));
    EVENT_STEP(r.fixed(b->userName, EVENT_USER_LEN, "userName"));
    EVENT_STEP(r.num(&b->indexRangeCnt, ": Fields: indexRangeCnt"));
    // A count of zero is refused as a bad event, while a negative one passes both tests and reads
    // no triples.
    if (b->indexRangeCnt == 0) {
        eventAppendErr_(ctx, "%s offset[%d:%d]: Fields: indexRangeCnt", "", r.c.column(), 2);
        return kBad;
    }
    if (b->indexRangeCnt > 0) {
        const int32_t n = b->indexRangeCnt;
        // The count comes from the line, so it is checked before it sizes the three allocations.
        if (!eventCountFits_(&r.c, n)) {
            eventAppendErr_(ctx, "%s offset[%d:%d]: Fields: indexRangeCnt", "", r.c.column(), 2);
            return kBad;
        }
        b->indexRangeStart = static_cast<int32_t *>(calloc(static_cast<size_t>(n), sizeof(int32_t)));
        b->indexRangeEnd = static_cast<int32_t *>(calloc(static_cast<size_t>(n), sizeof(int32_t)));
        b->indexRangeStep = static_cast<int32_t *>(calloc(static_cast<size_t>(n), sizeof(int32_t)));
        // Some of the three may have succeeded; freeRanges releases those and skips the null ones.
        if (b->indexRangeStart == nullptr || b->indexRangeEnd == nullptr || b->indexRangeStep == nullptr) {
            freeRanges(b);
            return kNoMem;
        }
        // The triples are interleaved on the line but stored in three parallel arrays. With count
        // 2, the numbers 1 10 1 20 40 2 give starts 1 and 20, ends 10 and 40, steps 1 and 2.
        for (int32_t i = 0; i < n; i++) {
            int32_t *t[] = {&b->indexRangeStart[i], &b->indexRangeEnd[i], &b->indexRangeStep[i]};
            // The text is 60 characters plus three indexes of at most 10 digits, so 90 and the
            // terminator fit.
            char tail[128];
            snprintf(tail, sizeof tail, ": Fields: indexRangeStart[%d] indexRangeEnd[%d] indexRangeStep[%d]", i, i,
                     i);
            if (!eventReadNums_(&r.c, t, 3, tail)) {
                freeRanges(b);
                return kBad;
            }
        }
    }
    EVENT_STEP(r.clusters(true, &b->srcCluster, &b->srcJobId, &b->dstCluster, &b->dstJobId));
    b->rmtJobCtrlStage = -1;
    b->numRmtCtrlResult = 0;
    if (!r.atLeast(9.1)) return 0;
    // Stage and count are read as a pair under one error text, not one by one as in results().
    int32_t *s[] = {&b->rmtJobCtrlStage, &b->numRmtCtrlResult};
    if (!eventReadNums_(&r.c, s, 2, " rmtJobCtrlStage")) {
        // The count may already have been stored when the read fails. No list was read, so it goes
        // back to 0 to keep it from promising entries that do not exist.
        b->numRmtCtrlResult = 0;
        return kBad;
    }
    return eventReadRmtCtrlList_(&r.c, &b->numRmtCtrlResult, &b->rmtCtrlResult);
}

int readJobMoveCtx_(const char *text, const char *end, jobMoveLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    int32_t *g[] = {&b->userId, &b->jobId, &b->position, &b->base};
    if (!eventReadInts_(&r.c, g, 4, "First 4 fields: userId jobId position base")) return kBad;
    // Set first so that a record of version 3.0 or older, which has no index on the line, ends
    // with 0.
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    EVENT_STEP(r.user(b->userId, b->userName, "readJobMove"));
    return r.results(&b->rmtJobCtrlStage, &b->numRmtCtrlResult, &b->rmtCtrlResult, " rmtJobCtrlStage",
                     " numRmtCtrlResult");
}

int readJobSigactCtx_(const char *text, const char *end, jobSigactLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    Reader r{{{text, end, ctx}}};
    // The integer reader stores through int32_t pointers, so the period passes through this local
    // and is assigned once all seven numbers are read.
    int32_t period = 0;
    int32_t *g[] = {&b->jobId, &period, &b->pid, &b->jStatus, &b->reasons, &b->flags, &b->actStatus};
    if (!eventReadInts_(&r.c, g, 7, "First 7 fields: jobId period pid jStatus reasons flags actStatus"))
        return kBad;
    b->period = period;
    // The symbol is a heap string owned by the record, unlike the queue and user names of the
    // other records.
    EVENT_STEP(r.dup(&b->signalSymbol, "signalSymbol"));
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    return r.results(&b->rmtJobCtrlStage, &b->numRmtCtrlResult, &b->rmtCtrlResult, ": rmtJobCtrlStage",
                     ": numRmtCtrlResult");
}

// Hands the context reader to the shared wrapper as a callback; the next three functions do the
// same for their records.
int readJobSwitch(const char *text, jobSwitchLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobSwitchCtx_);
}
int readJobSwitch2(const char *text, jobSwitch2Log *body) {
    return eventReadWithModuleCtx_(text, body, readJobSwitch2Ctx_);
}
int readJobMove(const char *text, jobMoveLog *body) { return eventReadWithModuleCtx_(text, body, readJobMoveCtx_); }
int readJobSigact(const char *text, jobSigactLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobSigactCtx_);
}

// No version is consulted: index, user name, clusters and stage are always written, so the line
// reads back in full only under version 9.1 or later.
int writeJobSwitch(FILE *fp, const jobSwitchLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d", b->userId, b->jobId);
    w.q(b->queue);
    w.fmt(" %d", b->idx);
    w.q(b->userName);
    eventWriteClusters_(w, b->srcCluster, b->srcJobId, b->dstCluster, b->dstJobId);
    writeResults(w, b->rmtJobCtrlStage, b->numRmtCtrlResult, b->rmtCtrlResult);
    w.fmt("\n");
    // The writer's state is checked once, after the line end, so a failure may leave part of a
    // line in the file.
    return w.ok ? 0 : kWriteFail;
}

int writeJobSwitch2(FILE *fp, const jobSwitch2Log *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d", b->userId, b->jobId);
    w.q(b->queue);
    w.q(b->userName);
    w.fmt(" %d", b->indexRangeCnt);
    const bool ranges = b->indexRangeStart != nullptr && b->indexRangeEnd != nullptr && b->indexRangeStep != nullptr;
    // Each pass writes one start, end and step together, the order in which the reader takes them.
    // If one of the arrays is missing, no triple is written.
    for (int32_t i = 0; ranges && i < b->indexRangeCnt; i++)
        w.fmt(" %d %d %d", b->indexRangeStart[i], b->indexRangeEnd[i], b->indexRangeStep[i]);
    eventWriteClusters_(w, b->srcCluster, b->srcJobId, b->dstCluster, b->dstJobId);
    writeResults(w, b->rmtJobCtrlStage, b->numRmtCtrlResult, b->rmtCtrlResult);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

int writeJobMove(FILE *fp, const jobMoveLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d %d %d", b->userId, b->jobId, b->position, b->base, b->idx);
    w.q(b->userName);
    writeResults(w, b->rmtJobCtrlStage, b->numRmtCtrlResult, b->rmtCtrlResult);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

int writeJobSigact(FILE *fp, const jobSigactLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    // The period is narrowed to int to match the format and the 32-bit value the reader takes
    // back.
    w.fmt(" %d %d %d %d %d %d %d", b->jobId, static_cast<int>(b->period), b->pid, b->jStatus, b->reasons, b->flags,
          b->actStatus);
    w.q(b->signalSymbol);
    w.fmt(" %d", b->idx);
    writeResults(w, b->rmtJobCtrlStage, b->numRmtCtrlResult, b->rmtCtrlResult);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

// Queue and user name lie inside the record, so only the cluster names and the result list are
// released.
void free_jobSwitchLog(jobSwitchLog *b) {
    if (b == nullptr) return;
    eventFreeTexts_({&b->srcCluster, &b->dstCluster});
    eventFreeRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult);
}

void free_jobSwitch2Log(jobSwitch2Log *b) {
    if (b == nullptr) return;
    freeRanges(b);
    eventFreeTexts_({&b->srcCluster, &b->dstCluster});
    eventFreeRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult);
}

void free_jobMoveLog(jobMoveLog *b) {
    if (b != nullptr) eventFreeRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult);
}

void free_jobSigactLog(jobSigactLog *b) {
    if (b == nullptr) return;
    eventFreeTexts_({&b->signalSymbol});
    eventFreeRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult);
}

// On entry the pointers still belong to the record this one was copied from; they are replaced by
// copies of their own.
bool dup_jobSwitchLog_(jobSwitchLog *b) {
    bool ok = eventDupTexts_({&b->srcCluster, &b->dstCluster});
    // The list copy stands before ok so that it runs even when the strings failed. Otherwise the
    // list would stay shared with the source, and freeing both records would release it twice.
    return eventCopyRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult) && ok;
}

bool dup_jobSwitch2Log_(jobSwitch2Log *b) {
    bool ok = eventDupTexts_({&b->srcCluster, &b->dstCluster});
    ok = eventCopyRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult) && ok;
    // The three index arrays are copied whole or not at all; the count stays.
    int32_t *src[] = {b->indexRangeStart, b->indexRangeEnd, b->indexRangeStep};
    // Cleared before any allocation, so that freeRanges on the failure path can reach only new
    // copies and never the source's arrays, which src still holds.
    b->indexRangeStart = b->indexRangeEnd = b->indexRangeStep = nullptr;
    if (b->indexRangeCnt > 0 && src[0] != nullptr && src[1] != nullptr && src[2] != nullptr) {
        int32_t **dst[] = {&b->indexRangeStart, &b->indexRangeEnd, &b->indexRangeStep};
        const size_t bytes = static_cast<size_t>(b->indexRangeCnt) * sizeof(int32_t);
        for (int k = 0; k < 3; k++) {
            // If the second allocation fails, the first copy is freed and the other two pointers
            // are null, so the record can still be passed to its free function.
            if ((*dst[k] = static_cast<int32_t *>(malloc(bytes))) == nullptr) {
                freeRanges(b);
                return false;
            }
            memcpy(*dst[k], src[k], bytes);
        }
    }
    return ok;
}

// The result list is the only thing a move record owns on the heap.
bool dup_jobMoveLog_(jobMoveLog *b) { return eventCopyRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult); }

bool dup_jobSigactLog_(jobSigactLog *b) {
    bool ok = eventDupTexts_({&b->signalSymbol});
    // As in the switch record, the list is copied even after a failed string copy.
    return eventCopyRmtCtrlList_(&b->numRmtCtrlResult, &b->rmtCtrlResult) && ok;
}
