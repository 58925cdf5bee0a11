// Records of jobs between clusters; see batch/events/cluster_forward.h.
#include "batch/events/cluster_forward.h"

#include <cstdlib>

#include "batch/core/job_id.h"
#include "batch/events/event_read_rules.h"

int readJobAcceptCtx_(const char *text, const char *end, jobAcceptLog *b, eventParseCtx *ctx) {
    if (ctx->lineStart == nullptr) ctx->lineStart = text;
    EventBodyReader_ r{{text, end, ctx}};
    int32_t *g[] = {&b->jobId, nullptr};
    if (int rc = eventReadGroup_(&r.c, g, 2, 1, &b->remoteJid, ": jobId remoteJid")) return rc;
    if (int rc = eventReadDup_(&r.c, &b->cluster, "cluster")) return rc;
    b->idx = 0;
    if (r.after(3.0))
        if (int rc = r.num(&b->idx, ": idx")) return rc;
    b->jobRmtAttr = 0;
    if (r.atLeast(5.0))
        if (int rc = r.num(&b->jobRmtAttr, ": jobRmtAttr")) return rc;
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
    w.fmt(" %d %s", b->jobId, vqb_jobidinstr_r(b->remoteJid, id));
    w.q(b->cluster);
    w.fmt(" %d %d", b->idx, b->jobRmtAttr);
    w.q(b->dstCluster);
    w.fmt(" %lld\n", static_cast<long long>(b->dstJobId));
    return w.ok ? 0 : 54;
}

void free_jobAcceptLog(jobAcceptLog *b) {
    free(b->cluster);
    free(b->dstCluster);
    b->cluster = b->dstCluster = nullptr;
}
