// JOB_CHUNK record body; see batch/events/job_chunk.h.
#include "batch/events/job_chunk.h"

#include <climits>
#include <cstdlib>

#include "batch/events/event_read_rules.h"
#include "batch/events/host_list.h"

namespace {

constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kNoMem = VQBE_EVENT_NOMEM;
constexpr int kWriteFail = 54;

// One " %lld" number; the cursor moves past it and one separator.
bool scan64(EventCursor_ *c, int64_t *v) {
    size_t took = eventScanInt64_(c->pos, c->end, v);
    if (took == 0) return false;
    c->advance(took + 1);
    return true;
}

int memberIds(EventCursor_ *c, jobChunkLog *b) {
    if (!scan64(c, &b->memSize)) {
        eventAppendErr_(c->ctx, "%s offset[%d:%d]: memSize", "", c->column(), 1);
        return kBad;
    }
    if (b->memSize < 0) return kNoMem;
    if (b->memSize == 0) return 0;
    // The array is never larger than the ids the rest of the line can hold
    // (two characters each); an id beyond that cannot be read either, and
    // fails as a missing one.
    const int64_t room = (c->end - c->pos) / 2 + 1;
    const int64_t made = b->memSize < room ? b->memSize : room;
    b->memJobId = static_cast<int64_t *>(calloc(static_cast<size_t>(made), sizeof(int64_t)));
    if (b->memJobId == nullptr) {
        b->memSize = 0;
        return kNoMem;
    }
    for (int64_t i = 0; i < b->memSize; i++) {
        if (i >= made || !scan64(c, &b->memJobId[i])) {
            eventAppendErr_(c->ctx, "%s offset[%d:%d]: memJobId[%d]", "", c->column(), 1, static_cast<int>(i));
            b->memSize = i;
            return kBad;
        }
    }
    return 0;
}

int hosts(EventCursor_ *c, jobChunkLog *b) {
    if (!scan64(c, &b->numExHosts)) {
        eventAppendErr_(c->ctx, "%s offset[%d:%d]: numExHosts", "", c->column(), 1);
        return kBad;
    }
    if (b->numExHosts < 0) {
        b->numExHosts = 0;
        return kNoMem;
    }
    // A count beyond 32 bits cannot fit any line: refused as the shared
    // list reader refuses a count the line cannot hold.
    int32_t count = b->numExHosts > INT32_MAX ? INT32_MAX : static_cast<int32_t>(b->numExHosts);
    int rc = eventReadNames_(c, &count, &b->execHosts, "execHosts");
    b->numExHosts = count;
    if (rc != 0) return rc;
    int n = count;
    rc = uncompressHostListV_(&n, &b->execHosts, c->ctx->version);
    b->numExHosts = n;
    return rc;
}

}  // namespace

int readJobChunkCtx_(const char *text, const char *end, jobChunkLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventCursor_ c{text, end, ctx};
    EVENT_STEP(memberIds(&c, b));
    EVENT_STEP(hosts(&c, b));
    b->nextStatusNo = -1;
    if (EventAtLeast_(9.11).holds(ctx->version)) {
        int32_t *n[] = {&b->nextStatusNo};
        if (!eventReadNums_(&c, n, 1, " nextStatusNo")) return kBad;
    }
    return 0;
}

int readJobChunk(const char *text, jobChunkLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobChunkCtx_);
}

int writeJobChunk(FILE *fp, const jobChunkLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %lld", static_cast<long long>(b->memSize));
    if (b->memSize > 0 && b->memJobId == nullptr) return kWriteFail;
    for (int64_t i = 0; i < b->memSize; i++) w.fmt(" %lld", static_cast<long long>(b->memJobId[i]));
    if (b->numExHosts > INT32_MAX) return kWriteFail;
    if (w.ok) w.put(writeHostList(fp, static_cast<int>(b->numExHosts), b->execHosts));
    w.fmt(" %d\n", b->nextStatusNo);
    return w.ok ? 0 : kWriteFail;
}

void free_jobChunkLog(jobChunkLog *b) {
    if (b == nullptr) return;
    free(b->memJobId);
    b->memJobId = nullptr;
    freeHostList(b->numExHosts > INT32_MAX ? INT32_MAX : static_cast<int>(b->numExHosts), b->execHosts);
    b->execHosts = nullptr;
}
