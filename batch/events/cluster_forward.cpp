// Records of jobs between clusters; see batch/events/cluster_forward.h.
#include "batch/events/cluster_forward.h"

#include <cstdlib>

#include "batch/core/job_id.h"
#include "batch/events/event_body_copy.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/host_list.h"

// Each step goes on where the one before stopped, so the steps must keep the order of the fields
// on the line. The first nonzero result ends the read and is returned as it is.
int readJobAcceptCtx_(const char *text, const char *end, jobAcceptLog *b, eventParseCtx *ctx) {
    // Without a line start from the caller, columns in error texts count from the body itself.
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    // The null entry keeps the place of the second field: remoteJid is 64-bit, does not fit an
    // int32_t pointer and is passed on its own.
    int32_t *const g[] = {&b->jobId, nullptr};
    if (int rc = eventReadGroupOf_<2, 1>(&r.c, g, &b->remoteJid, ": jobId remoteJid")) return rc;
    if (int rc = eventReadDup_(&r.c, &b->cluster, "cluster")) return rc;
    b->idx = 0;
    // Strictly after 3.0: a 3.0 record has no idx on the line and keeps the 0 set above, while the
    // later fields are tested with atLeast.
    if (r.after(3.0))
        if (int rc = r.num(&b->idx, ": idx")) return rc;
    b->jobRmtAttr = 0;
    if (r.atLeast(5.0))
        if (int rc = r.num(&b->jobRmtAttr, ": jobRmtAttr")) return rc;
    // Called for older records too, so that dstCluster becomes an empty text instead of staying
    // unset.
    if (int rc = r.strIf(r.atLeast(9.1), &b->dstCluster, "dstCluster")) return rc;
    b->dstJobId = 0;
    if (r.atLeast(9.1)) return r.num64(&b->dstJobId, " dstJobId");
    return 0;
}

int readJobAccept(const char *text, jobAcceptLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobAcceptCtx_);
}

int writeJobAccept(FILE *fp, const jobAcceptLog *b) {
    if (fp == nullptr || b == nullptr) return 54;
    char id[VQB_JOBIDINSTR_LEN];
    EventWriter_ w{fp};
    // remoteJid goes out in the job-id text form built in the local buffer, whereas dstJobId below
    // is a plain decimal number.
    w.fmt(" %d %s", b->jobId, vqb_jobidinstr_r(b->remoteJid, id));
    w.q(b->cluster);
    w.fmt(" %d %d", b->idx, b->jobRmtAttr);
    w.q(b->dstCluster);
    w.fmt(" %lld\n", static_cast<long long>(b->dstJobId));
    return w.ok ? 0 : 54;
}

// Needs a body that is not null. The pointers are cleared afterwards, so a second call frees
// nothing.
void free_jobAcceptLog(jobAcceptLog *b) {
    free(b->cluster);
    free(b->dstCluster);
    b->cluster = b->dstCluster = nullptr;
}

namespace {

constexpr int kBad = VQBE_BAD_EVENT;
constexpr int kWriteFail = 54;

}  // namespace

int readJobForwardCtx_(const char *text, const char *end, jobForwardLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    int32_t *g[] = {&b->jobId, &b->numReserHosts};
    if (!eventReadInts_(&r.c, g, 2, "First 2 fields: jobId numReserHosts")) return kBad;
    EVENT_STEP(eventReadDup_(&r.c, &b->cluster, "cluster"));
    // A count of zero or less has no names on the line, so -2 reads as 0 and reserHosts is not
    // touched; the caller must hand it in absent.
    if (b->numReserHosts < 1) {
        b->numReserHosts = 0;
    } else {
        // The count goes in by address because expansion can raise it: the two entries "3*a" and
        // "b" become four names.
        EVENT_STEP(r.hostList(&b->numReserHosts, &b->reserHosts, "reserHosts"));
    }
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    b->jobRmtAttr = 0;
    if (r.atLeast(5.0)) EVENT_STEP(r.num(&b->jobRmtAttr, ": jobRmtAttr"));
    const bool v91 = r.atLeast(9.1);
    EVENT_STEP(r.strIf(v91, &b->srcCluster, "srcCluster"));
    b->srcJobId = b->dstJobId = 0;
    if (v91) {
        EVENT_STEP(r.num64(&b->srcJobId, " srcJobId"));
        EVENT_STEP(r.num64(&b->dstJobId, " dstJobId"));
    }
    return r.strIf(v91, &b->effectiveResReq, "effectiveResReq");
}

int readJobForward(const char *text, jobForwardLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobForwardCtx_);
}

int writeJobForward(FILE *fp, const jobForwardLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    int count = b->numReserHosts;
    char **names = b->reserHosts;
    int packedCount = 0;
    char **packed = nullptr;
    if (count > 0 && names != nullptr) {
        // Packing comes before any output because the count stands ahead of the names on the line;
        // a failure here leaves the stream untouched. Names a, a, a, b with count 4 become "3*a"
        // and "b" with count 2. When packed stays null, the body's own names are written.
        if (compressHostList(count, names, &packedCount, &packed) != 0) return kWriteFail;
        if (packed != nullptr) {
            count = packedCount;
            names = packed;
        }
    } else if (count > 0) {
        count = 0;  // a count without its names would not read back
    }
    EventWriter_ w{fp};
    // A negative count is written unchanged with no names after it, and readJobForwardCtx_ turns
    // it into 0.
    w.fmt(" %d %d", b->jobId, count);
    w.q(b->cluster);
    for (int i = 0; i < count; i++) w.q(names[i]);
    // names may point into packed, so the list can be released only once the loop has written it.
    if (packed != nullptr) freeHostList(packedCount, packed);
    w.fmt(" %d %d", b->idx, b->jobRmtAttr);
    w.q(b->srcCluster);
    w.fmt(" %lld %lld", static_cast<long long>(b->srcJobId), static_cast<long long>(b->dstJobId));
    w.q(b->effectiveResReq);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

void free_jobForwardLog(jobForwardLog *b) {
    if (b == nullptr) return;
    eventFreeNameList_(&b->numReserHosts, &b->reserHosts);
    eventFreeTexts_({&b->cluster, &b->srcCluster, &b->effectiveResReq});
}

bool dup_jobForwardLog_(jobForwardLog *b) {
    bool ok = eventDupTexts_({&b->cluster, &b->srcCluster, &b->effectiveResReq});
    // The list copy stands before "&& ok" so that it runs even when a text failed; otherwise
    // reserHosts would still be the source's array and both bodies would free it. Absent names
    // become empty ones.
    return eventDupNameList_(&b->numReserHosts, &b->reserHosts, true) && ok;
}

// No version tests here: a record of whatever version must carry all seven fields, and a missing
// one fails the read.
int readJobAcceptAckCtx_(const char *text, const char *end, jobAcceptAckLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    EVENT_STEP(r.num(&b->jobId, ": jobId"));
    EVENT_STEP(r.num(&b->idx, ": idx"));
    EVENT_STEP(r.num(&b->jobRmtAttr, ": jobRmtAttr"));
    EVENT_STEP(eventReadDup_(&r.c, &b->srcCluster, "srcCluster"));
    EVENT_STEP(r.num64(&b->srcJobId, " srcJobId"));
    EVENT_STEP(eventReadDup_(&r.c, &b->dstCluster, "dstCluster"));
    return r.num64(&b->dstJobId, " dstJobId");
}

int readJobAcceptAck(const char *text, jobAcceptAckLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobAcceptAckCtx_);
}

int writeJobAcceptAck(FILE *fp, const jobAcceptAckLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d", b->jobId, b->idx, b->jobRmtAttr);
    // The four values must go out in the order readJobAcceptAckCtx_ takes them: source name and
    // id, then destination name and id.
    eventWriteClusters_(w, b->srcCluster, b->srcJobId, b->dstCluster, b->dstJobId);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

void free_jobAcceptAckLog(jobAcceptAckLog *b) {
    if (b != nullptr) eventFreeTexts_({&b->srcCluster, &b->dstCluster});
}

bool dup_jobAcceptAckLog_(jobAcceptAckLog *b) { return eventDupTexts_({&b->srcCluster, &b->dstCluster}); }

int readJobStatAckCtx_(const char *text, const char *end, jobStatAckLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    int32_t *g[] = {&b->jobId, &b->statusNum};
    if (!eventReadInts_(&r.c, g, 2, "jobId statusNum")) return kBad;
    b->idx = 0;
    if (r.after(3.0)) EVENT_STEP(r.num(&b->idx, ": idx"));
    // The version test for these four fields is left to the helper, unlike the one for idx.
    return r.clusters(&b->srcCluster, &b->srcJobId, &b->dstCluster, &b->dstJobId);
}

int readJobStatAck(const char *text, jobStatAckLog *body) {
    return eventReadWithModuleCtx_(text, body, readJobStatAckCtx_);
}

int writeJobStatAck(FILE *fp, const jobStatAckLog *b) {
    if (fp == nullptr || b == nullptr) return kWriteFail;
    EventWriter_ w{fp};
    w.fmt(" %d %d %d", b->jobId, b->statusNum, b->idx);
    eventWriteClusters_(w, b->srcCluster, b->srcJobId, b->dstCluster, b->dstJobId);
    w.fmt("\n");
    return w.ok ? 0 : kWriteFail;
}

void free_jobStatAckLog(jobStatAckLog *b) {
    if (b != nullptr) eventFreeTexts_({&b->srcCluster, &b->dstCluster});
}

bool dup_jobStatAckLog_(jobStatAckLog *b) { return eventDupTexts_({&b->srcCluster, &b->dstCluster}); }
