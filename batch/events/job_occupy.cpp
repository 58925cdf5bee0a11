// Occupy and vacate record bodies; see batch/events/job_occupy.h.
#include "batch/events/job_occupy.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/job_id.h"
#include "batch/events/event_read_rules.h"

namespace {

// Reads, writes, copies and frees the bodies of occupy and vacate records. A cursor moves along
// the text in line order: the leading integers, then for an occupy record its requests, then the
// idx and the user name, where the record's version decides whether the last two are on the line.
// Requests are built one at a time and handed to a queue that owns them from then on; a request
// that never reaches the queue is freed where it was made. The writers give the same order back,
// with the idx and the name included whatever version was read.
constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kLibCall = 53;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;
constexpr int kInternal = 50;
constexpr size_t kTokenMax = 1023;

// One blank-delimited token of at most kTokenMax characters at p: the
// characters taken (leading white space included), 0 when there is none or
// it is longer.
size_t scanToken(const char *p, const char *end, std::string *out) {
    // An overlong token is refused, not cut. From "  c1 7" the token is "c1" and the result 4, so
    // the caller can add the result to its own position.
    const char *s = p;
    while (s < end && eventIsSpace_(static_cast<unsigned char>(*s))) s++;
    const char *w = s;
    while (s < end && !eventIsSpace_(static_cast<unsigned char>(*s))) s++;
    if (s == w || static_cast<size_t>(s - w) > kTokenMax) return 0;
    out->assign(w, static_cast<size_t>(s - w));
    return static_cast<size_t>(s - p);
}

// The user name: read after version 4.0, else the user id's, looked up.
int userName(EventCursor_ *c, int32_t userId, char *name, const char *routine) {
    if (EventAfter_(4.0).holds(c->ctx->version))
        return eventReadFixed_(c, name, EVENT_USER_LEN, 1, "userName");
    if (eventUserOfId_(userId, name, EVENT_USER_LEN)) return 0;
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 3, "%s: %s() failed. %M."), routine, "getVQDUserByUid_");
    return kLibCall;
}

int readIdx(EventCursor_ *c, int32_t *idx) {
    *idx = 0;
    // An older record returns before the cursor moves. A version 2.0 record therefore has neither
    // idx nor name on the line, a 3.5 record the idx only, and a 5.0 record both.
    if (!EventAfter_(3.0).holds(c->ctx->version)) return 0;
    int32_t *f[] = {idx};
    return eventReadInts_(c, f, 1, "idx") ? 0 : kBad;
}

// One request into `r`: the group of cluster, execution job id and host
// count, then the hosts.
int request(EventCursor_ *c, occupyReq *r) {
    std::string &tok = eventScratch_();
    // The three values are scanned with a local pointer and the cursor stays at the start of the
    // group until all are read, so an error reports the group's column. The number after it is the
    // failing field: a good cluster followed by a bad job id leaves got at 1 and reports 2.
    const char *p = c->pos;
    int got = 0;
    size_t took = scanToken(p, c->end, &tok);
    if (took != 0) {
        got++;
        p += took;
        if ((took = eventScanInt64_(p, c->end, &r->execJid)) != 0) {
            got++;
            p += took;
            if ((took = eventScanInt_(p, c->end, &r->numOccupyHosts)) != 0) {
                got++;
                p += took;
            }
        }
    }
    if (got < 3) {
        // A count without an array must not stay behind, because the release takes it as the
        // number of names to free.
        r->numOccupyHosts = 0;
        eventAppendErr_(c->ctx, "%s offset[%d:%d]: execCluster execJid numOccupyHosts", "", c->column(), got + 1);
        return kBad;
    }
    // The extra 1 steps over the blank that ends the host count.
    c->advance(static_cast<size_t>(p - c->pos) + 1);
    // The name is copied before the hosts are read, since they reuse the same scratch string.
    if ((r->execCluster = strdup(tok.c_str())) == nullptr) {
        r->numOccupyHosts = 0;
        return kNoMem;
    }
    const int32_t want = r->numOccupyHosts;
    r->numOccupyHosts = 0;  // the hosts held so far
    if (want < 0) return kNoMem;
    if (want == 0) return 0;
    // Never more entries than the rest of the line can hold (two characters
    // each): a host beyond that cannot be read either, and fails as a
    // missing one.
    const int64_t room = (c->end - c->pos) / 2 + 1;
    // The count comes from the line and is not used as an allocation size unchecked. With "a b"
    // left, room is 3 / 2 + 1 = 2, just enough for both hosts; a count of 1,000,000 would still
    // allocate only 2 pointers and fail at occupyHosts[2].
    const int32_t made = want < room ? want : static_cast<int32_t>(room);
    r->occupyHosts = static_cast<char **>(calloc(static_cast<size_t>(made), sizeof(char *)));
    if (r->occupyHosts == nullptr) return kNoMem;
    for (int32_t j = 0; j < want; j++) {
        took = j < made ? scanToken(c->pos, c->end, &tok) : 0;
        if (took == 0) {
            eventAppendErr_(c->ctx, "%s offset[%d:%d]: occupyHosts[%d]", "", c->column(), 1, j);
            return kBad;
        }
        c->advance(took + 1);
        if ((r->occupyHosts[j] = strdup(tok.c_str())) == nullptr) return kNoMem;
        // Raised only after the name is stored, so that a failure at any host leaves a count that
        // matches the names to be freed.
        r->numOccupyHosts = j + 1;
    }
    return 0;
}

}  // namespace

int occupyReqCompare(void *key, void *request, int mode) {
    const auto *r = static_cast<const occupyReq *>(request);
    if (r == nullptr) return 1;
    switch (mode) {
        case 0:
            // The key is the number itself and is not dereferenced. A null key is thus a search
            // for job id 0 here, which is why only mode 1 refuses null.
            return r->execJid == static_cast<int64_t>(reinterpret_cast<intptr_t>(key)) ? 0 : 1;
        case 1:
            if (key == nullptr || r->execCluster == nullptr) return 1;
            return strcmp(static_cast<const char *>(key), r->execCluster);
        default:
            return 1;
    }
}

void occupyReqDestroy(void *request) {
    auto *r = static_cast<occupyReq *>(request);
    if (r == nullptr) return;
    free(r->execCluster);
    // Half-built requests come here too: the array can be absent, and the count covers only the
    // names stored so far.
    for (int32_t j = 0; r->occupyHosts != nullptr && j < r->numOccupyHosts; j++) free(r->occupyHosts[j]);
    free(r->occupyHosts);
    free(r);
}

int readJobOccupyReqCtx_(const char *text, const char *end, jobOccupyReqLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    // The pointers follow the order on the line, jobId first, which differs from the order of the
    // struct's members.
    int32_t *g[] = {&b->jobId, &b->userId, &b->numOccupyRequests};
    if (!eventReadInts_(&c, g, 3, "First 3 fields: jobId userId numOccupyRequests")) return kBad;
    if (vqQueueInit_(&b->occupyReqQueue, occupyReqCompare, occupyReqDestroy) != 0) return kNoMem;
    // A count of 0 or less leaves an empty queue. After a failure numOccupyRequests keeps the
    // number from the line, so it can be higher than the number of requests queued.
    for (int32_t i = 0; i < b->numOccupyRequests; i++) {
        auto *r = static_cast<occupyReq *>(calloc(1, sizeof(occupyReq)));
        if (r == nullptr) return kNoMem;
        r->jobId = b->jobId;
        int rc = request(&c, r);
        // Ownership passes to the queue only when the append succeeds; up to then r belongs to
        // this loop.
        if (rc == 0 && vqQueueDataAppend_(r, b->occupyReqQueue) != 0) rc = kNoMem;
        if (rc != 0) {
            occupyReqDestroy(r);  // not in the queue: nobody else frees it
            return rc;
        }
    }
    EVENT_STEP(readIdx(&c, &b->idx));
    return userName(&c, b->userId, b->userName, "readJobOccupyReq");
}

int readJobVacatedCtx_(const char *text, const char *end, jobVacatedLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    int32_t *g[] = {&b->jobId, &b->userId};
    if (!eventReadInts_(&c, g, 2, "jobId userId")) return kBad;
    EVENT_STEP(readIdx(&c, &b->idx));
    return userName(&c, b->userId, b->userName, "readJobVacated");
}

int readJobOccupyReq(const char *text, jobOccupyReqLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobOccupyReqCtx_);
}

int readJobVacated(const char *text, jobVacatedLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobVacatedCtx_);
}

namespace {

// Visits the requests of a queue from head to tail (entries without a
// request are passed over).
template <typename Visit>
void eachRequest(const vqQueue *q, Visit visit) {
    // The queue is a ring whose start entry marks both ends and carries no request: the walk ends
    // on coming back to it. The visitor must not remove the entry it is given, since its forw link
    // is read afterwards.
    if (q == nullptr || q->start == nullptr) return;
    for (const vqQueueEntry *e = q->start->forw; e != q->start; e = e->forw)
        if (e->data != nullptr) visit(static_cast<const occupyReq *>(e->data));
}

const char *bare(const char *s) { return s != nullptr ? s : ""; }

}  // namespace

int writeJobOccupyReq(FILE *fp, const jobOccupyReqLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    // Counted before anything is written: a refused body leaves no part of
    // a line behind for the next record to join.
    int64_t queued = 0;
    eachRequest(b->occupyReqQueue, [&](const occupyReq *) { queued++; });
    // For example, a body that says 3 but has 2 queued is refused. A body whose read failed
    // halfway can be in this state.
    if (queued != b->numOccupyRequests) return kInternal;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d", b->jobId, b->userId, b->numOccupyRequests);
    eachRequest(b->occupyReqQueue, [&](const occupyReq *r) {
        char id[VQB_JOBID_STRLEN];
        w.fmt(" %s %s %d", bare(r->execCluster), vqb_jobidinstr_r(r->execJid, id), r->numOccupyHosts);
        for (int32_t j = 0; r->occupyHosts != nullptr && j < r->numOccupyHosts; j++)
            w.fmt(" %s", bare(r->occupyHosts[j]));
    });
    w.fmt(" %d", b->idx);
    w.q(b->userName);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

int writeJobVacated(FILE *fp, const jobVacatedLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    // The same order as the reader expects of a record after version 4.0: jobId, userId, idx, user
    // name.
    w.fmt(" %d %d %d", b->jobId, b->userId, b->idx);
    w.q(b->userName);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

void free_jobOccupyReqLog(jobOccupyReqLog *b) {
    if (b == nullptr || b->occupyReqQueue == nullptr) return;
    vqQueueDestroy_(b->occupyReqQueue);
    // Clearing the pointer makes a second call do nothing.
    b->occupyReqQueue = nullptr;
}

int copyOccupyReqQueue_(const vqQueue *from, vqQueue **to) {
    *to = nullptr;
    // The source pointer was passed by value, so *to may be the very field it was taken from, as
    // when a body copied member by member gets a queue of its own.
    if (vqQueueInit_(to, occupyReqCompare, occupyReqDestroy) != 0) return kNoMem;
    int rc = 0;
    eachRequest(from, [&](const occupyReq *s) {
        // The walk cannot be stopped from inside, so after the first failure the remaining
        // requests are passed over here.
        if (rc != 0) return;
        auto *r = static_cast<occupyReq *>(calloc(1, sizeof(occupyReq)));
        if (r == nullptr) {
            rc = kNoMem;
            return;
        }
        r->jobId = s->jobId;
        r->execJid = s->execJid;
        bool ok = (r->execCluster = strdup(bare(s->execCluster))) != nullptr;
        if (ok && s->numOccupyHosts > 0 && s->occupyHosts != nullptr) {
            r->occupyHosts = static_cast<char **>(calloc(static_cast<size_t>(s->numOccupyHosts), sizeof(char *)));
            ok = r->occupyHosts != nullptr;
            for (int32_t j = 0; ok && j < s->numOccupyHosts; j++) {
                ok = (r->occupyHosts[j] = strdup(bare(s->occupyHosts[j]))) != nullptr;
                // Counted even when the copy failed: the entry is then null, which free accepts,
                // and the names before it are released.
                r->numOccupyHosts = j + 1;
            }
            if (ok) r->numOccupyHosts = s->numOccupyHosts;
        } else if (ok) {
            // Without an array no names can be copied, so a positive count such as 3 becomes 0; a
            // count of 0 or less is kept as it is.
            r->numOccupyHosts = s->numOccupyHosts > 0 ? 0 : s->numOccupyHosts;
        }
        if (!ok || vqQueueDataAppend_(r, *to) != 0) {
            // The request did not get into the new queue and is freed here, while those appended
            // earlier stay in it.
            occupyReqDestroy(r);
            rc = kNoMem;
        }
    });
    return rc;
}
