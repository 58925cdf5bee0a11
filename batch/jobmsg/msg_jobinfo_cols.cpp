// Column-selected job records; see batch/jobmsg/msg_jobinfo_cols.h.
#include "batch/jobmsg/msg_jobinfo_cols.h"

#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/jobmsg/msg_submit.h"

namespace {

bool isFree(const XDR *xdrs) { return xdrs->x_op == XDR_FREE; }

// A text the decoder allocates; what the member held is released first.
bool_t codeText(XDR *xdrs, char **field) {
    if (xdrs->x_op == XDR_DECODE) {
        free(*field);
        *field = nullptr;
    }
    return xdr_var_string(xdrs, field);
}

bool_t codeInt(XDR *xdrs, int32_t *v) { return isFree(xdrs) || xdr_int(xdrs, v); }
bool_t codeFloat(XDR *xdrs, float *v) { return isFree(xdrs) || xdr_float(xdrs, v); }
bool_t codeTime(XDR *xdrs, time_t *v) { return isFree(xdrs) || xdr_time_t(xdrs, v); }

// Members of the record.
template <int32_t jobInfoReply::*M>
bool_t recInt(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    return codeInt(xdrs, &(r->*M));
}
template <float jobInfoReply::*M>
bool_t recFloat(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    return codeFloat(xdrs, &(r->*M));
}
template <time_t jobInfoReply::*M>
bool_t recTime(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    return codeTime(xdrs, &(r->*M));
}
template <char *jobInfoReply::*M>
bool_t recText(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    return codeText(xdrs, &(r->*M));
}

// Members of the submission request; none to reach fails, except freeing.
template <int32_t submitReq::*M>
bool_t reqInt(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    if (r->subReq == nullptr) return isFree(xdrs);
    return codeInt(xdrs, &(r->subReq->*M));
}
template <time_t submitReq::*M>
bool_t reqTime(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    if (r->subReq == nullptr) return isFree(xdrs);
    return codeTime(xdrs, &(r->subReq->*M));
}
template <char *submitReq::*M>
bool_t reqText(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    if (r->subReq == nullptr) return isFree(xdrs);
    return codeText(xdrs, &(r->subReq->*M));
}

// Releases a decoded host-name array, whose entries end at a null one.
void releaseHostArray(char ***names) {
    for (char **p = *names; p != nullptr && *p != nullptr; p++) free(*p);
    free(*names);
    *names = nullptr;
}

// Entries of a decoded host-name array before its closing null entry.
int32_t hostArrayLen(char **names) {
    int32_t n = 0;
    while (names[n] != nullptr) n++;
    return n;
}

struct ColumnEntry {
    int64_t id;
    jobInfoColCodec codec;
};

const ColumnEntry kColumns[JOBINFO_NUM_COLUMNS] = {
    {0, xdr_colJobId},
    {1, xdr_colStatus},
    {2, xdr_colUser},
    {3, xdr_colSubmitReq},
    {4, xdr_colNumExHosts},
    {5, xdr_colExecHosts},
    {6, xdr_colReasons},
    {7, xdr_colSrcJobId},
    {8, xdr_colSrcClusterV26},
    {9, xdr_colReasons},
    {10, xdr_colProvState},
    {11, xdr_colVxInfo},
    {12, xdr_colWarningTimePeriod},
    {13, xdr_colApp},
    {14, xdr_colAvgMem},
    {15, xdr_colCommand},
    {16, xdr_colCounters},
    {17, xdr_colCpuTime},
    {18, xdr_colCwd},
    {19, xdr_colDependCond},
    {20, xdr_colSrcCluster},
    {21, xdr_colEffectiveResReq},
    {22, xdr_colEndTime},
    {23, xdr_colErrFile},
    {24, xdr_colAuxTime1},
    {25, xdr_colAuxInt4},
    {26, xdr_colExecCwd},
    {27, xdr_colExecHome},
    {28, xdr_colExitInfo},
    {29, xdr_colExitStatus},
    {30, xdr_colDstCluster},
    {31, xdr_colForwardTime},
    {32, xdr_colHostSpec},
    {33, xdr_colHRusage},
    {34, xdr_colIdleFactor},
    {35, xdr_colInFile},
    {36, xdr_colJobGroup},
    {37, xdr_colJobPriority},
    {38, xdr_colJobDescription},
    {39, xdr_colJobType},
    {40, xdr_colMaxMem},
    {41, xdr_colMaxNumProcessors},
    {42, xdr_colNumProcessors},
    {43, xdr_colNetworkReq},
    {44, xdr_colOptions},
    {45, xdr_colOptions2},
    {46, xdr_colOptions3},
    {47, xdr_colOptions4},
    {48, xdr_colOutdir},
    {49, xdr_colOutFile},
    {50, xdr_colPostExecCmd},
    {51, xdr_colPreExecCmd},
    {52, xdr_colProcessLimit},
    {53, xdr_colProjectName},
    {54, xdr_colNotifyCmd},
    {55, xdr_colRLimits},
    {56, xdr_colRuntimeEstimation},
    {57, xdr_colAuxInt5},
    {58, xdr_colRunRusage},
    {59, xdr_colSla},
    {60, xdr_colBeginTime},
    {61, xdr_colTermTime},
    {62, xdr_colStartTime},
    {63, xdr_colSubcwd},
    {64, xdr_colWarningAction},
};

}  // namespace

#define VQ_COLUMN(name, impl) \
    bool_t name(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) { return impl(xdrs, r, hdr); }

VQ_COLUMN(xdr_colStatus, recInt<&jobInfoReply::jStatus>)
VQ_COLUMN(xdr_colUser, recText<&jobInfoReply::user>)
VQ_COLUMN(xdr_colNumExHosts, recInt<&jobInfoReply::numExHosts>)
VQ_COLUMN(xdr_colReasons, recInt<&jobInfoReply::reasons>)
VQ_COLUMN(xdr_colProvState, recInt<&jobInfoReply::provState>)
VQ_COLUMN(xdr_colWarningTimePeriod, reqInt<&submitReq::warningTimePeriod>)
VQ_COLUMN(xdr_colApp, reqText<&submitReq::app>)
VQ_COLUMN(xdr_colAvgMem, recInt<&jobInfoReply::avgMem>)
VQ_COLUMN(xdr_colCommand, reqText<&submitReq::command>)
VQ_COLUMN(xdr_colCpuTime, recFloat<&jobInfoReply::cpuTime>)
VQ_COLUMN(xdr_colCwd, reqText<&submitReq::cwd>)
VQ_COLUMN(xdr_colDependCond, reqText<&submitReq::dependCond>)
VQ_COLUMN(xdr_colSrcCluster, recText<&jobInfoReply::srcCluster>)
VQ_COLUMN(xdr_colEffectiveResReq, recText<&jobInfoReply::effectiveResReq>)
VQ_COLUMN(xdr_colEndTime, recTime<&jobInfoReply::endTime>)
VQ_COLUMN(xdr_colErrFile, reqText<&submitReq::errFile>)
VQ_COLUMN(xdr_colAuxTime1, recTime<&jobInfoReply::auxTime1>)
VQ_COLUMN(xdr_colAuxInt4, recInt<&jobInfoReply::auxInt4>)
VQ_COLUMN(xdr_colExecCwd, recText<&jobInfoReply::execCwd>)
VQ_COLUMN(xdr_colExecHome, recText<&jobInfoReply::execHome>)
VQ_COLUMN(xdr_colExitInfo, recInt<&jobInfoReply::exitInfo>)
VQ_COLUMN(xdr_colExitStatus, recInt<&jobInfoReply::exitStatus>)
VQ_COLUMN(xdr_colDstCluster, recText<&jobInfoReply::dstCluster>)
VQ_COLUMN(xdr_colForwardTime, recTime<&jobInfoReply::forwardTime>)
VQ_COLUMN(xdr_colHostSpec, reqText<&submitReq::hostSpec>)
VQ_COLUMN(xdr_colIdleFactor, recFloat<&jobInfoReply::idleFactor>)
VQ_COLUMN(xdr_colInFile, reqText<&submitReq::inFile>)
VQ_COLUMN(xdr_colJobGroup, reqText<&submitReq::jobGroup>)
VQ_COLUMN(xdr_colJobPriority, recInt<&jobInfoReply::jobPriority>)
VQ_COLUMN(xdr_colJobDescription, reqText<&submitReq::jobDescription>)
VQ_COLUMN(xdr_colJobType, recInt<&jobInfoReply::jobType>)
VQ_COLUMN(xdr_colMaxMem, recInt<&jobInfoReply::maxMem>)
VQ_COLUMN(xdr_colMaxNumProcessors, reqInt<&submitReq::maxNumProcessors>)
VQ_COLUMN(xdr_colNumProcessors, reqInt<&submitReq::numProcessors>)
VQ_COLUMN(xdr_colOptions2, reqInt<&submitReq::options2>)
VQ_COLUMN(xdr_colOptions3, reqInt<&submitReq::options3>)
VQ_COLUMN(xdr_colOptions4, reqInt<&submitReq::options4>)
VQ_COLUMN(xdr_colOutdir, recText<&jobInfoReply::outdir>)
VQ_COLUMN(xdr_colOutFile, reqText<&submitReq::outFile>)
VQ_COLUMN(xdr_colPostExecCmd, reqText<&submitReq::postExecCmd>)
VQ_COLUMN(xdr_colPreExecCmd, reqText<&submitReq::preExecCmd>)
VQ_COLUMN(xdr_colProjectName, reqText<&submitReq::projectName>)
VQ_COLUMN(xdr_colNotifyCmd, reqText<&submitReq::notifyCmd>)
VQ_COLUMN(xdr_colRuntimeEstimation, reqInt<&submitReq::runtimeEstimation>)
VQ_COLUMN(xdr_colAuxInt5, recInt<&jobInfoReply::auxInt5>)
VQ_COLUMN(xdr_colSla, reqText<&submitReq::sla>)
VQ_COLUMN(xdr_colBeginTime, reqTime<&submitReq::beginTime>)
VQ_COLUMN(xdr_colTermTime, reqTime<&submitReq::termTime>)
VQ_COLUMN(xdr_colStartTime, recTime<&jobInfoReply::startTime>)
VQ_COLUMN(xdr_colSubcwd, reqText<&submitReq::subcwd>)
VQ_COLUMN(xdr_colWarningAction, reqText<&submitReq::warningAction>)

#undef VQ_COLUMN

bool_t xdr_colJobId(XDR *xdrs, jobInfoReply *r, VQDHeader *) { return xdr_jobIdWords_(xdrs, &r->jobId); }

// The whole submission: below version 24 the full form, from 24 on the
// short one (job name, queue, submission host, submission time). An encoder
// goes by the record's peerVersion, a decoder or the free direction by the
// header's version.
bool_t xdr_colSubmitReq(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    submitReq *req = r->subReq;
    if (req == nullptr) return isFree(xdrs);
    const int version = xdrs->x_op == XDR_ENCODE ? r->peerVersion : hdr->version;
    if (version >= JOBINFO_COL_SHORTSUB_VERSION) {
        if (isFree(xdrs)) return xdr_submitReq_short(xdrs, req);
        return xdr_arrayElement(xdrs, req, hdr, xdrElemCodecOf<xdr_submitReq_short>);
    }
    if (isFree(xdrs)) return xdr_submitReq(xdrs, req, hdr);
    if (xdrs->x_op == XDR_DECODE) {
        // The full form fills buffers of fixed size in place; other columns
        // and the short form may have left shorter texts in their members.
        // A repeated column would leave the transfer list of the first.
        freeSubmitReqTransfers_(req);
        freeSubmitReqBuffers_(req);
        if (allocSubmitReqBuffers_(req) < 0) return FALSE;
    }
    return xdr_arrayElement(xdrs, req, hdr, xdrElemCodecOf<xdr_submitReq>);
}

// The host names by the record's current count (column 4); 255 characters
// at most each.
bool_t xdr_colExecHosts(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    if (xdrs->x_op == XDR_ENCODE) {
        if (r->numExHosts > 0 && r->execHosts == nullptr) return FALSE;
        return jobInfoHostNames_(xdrs, &r->numExHosts, &r->execHosts);
    }
    releaseHostArray(&r->execHosts);
    if (isFree(xdrs)) {
        r->numExHosts = 0;
        return TRUE;
    }
    return jobInfoHostNames_(xdrs, &r->numExHosts, &r->execHosts);
}

bool_t xdr_colSrcJobId(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    if (hdr->version < JOBINFO_COL_SRC_VERSION) return TRUE;
    return xdr_jobIdWords_(xdrs, &r->srcJobId);
}

// Always encoded; decoded only from version 26.
bool_t xdr_colSrcClusterV26(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_DECODE && hdr->version < JOBINFO_COL_SRC_VERSION) return TRUE;
    if (codeText(xdrs, &r->srcCluster)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        free(r->srcCluster);
        r->srcCluster = nullptr;
    }
    return FALSE;
}

// A presence word, then the record. Freeing leaves it to the record's owner.
bool_t xdr_colVxInfo(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    if (isFree(xdrs)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        freeVxInfo(r->vxInfoPtr);
        r->vxInfoPtr = nullptr;
    }
    return jobInfoVxInfo_(xdrs, r, hdr);
}

bool_t xdr_colCounters(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    for (int i = 0; i < JOBINFO_NUM_COUNTERS; i++)
        if (!codeInt(xdrs, &r->counter[i])) return FALSE;
    return TRUE;
}

// The valid entries only on encode; a decode allocates the array.
bool_t xdr_colHRusage(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    if (xdrs->x_op != XDR_ENCODE) {
        freeHostRusage(r->numhRusage, &r->hRusage);
        r->hRusage = nullptr;
        if (isFree(xdrs)) {
            r->numhRusage = 0;
            return TRUE;
        }
    }
    return jobInfoHostUsage_(xdrs, r, hdr);
}

// options, instance, protocolCount, then the protocol list as a text (a
// missing list travels as the empty text).
bool_t xdr_colNetworkReq(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    if (r->subReq == nullptr) return isFree(xdrs);
    networkReq *n = &r->subReq->network;
    if (isFree(xdrs)) {
        freeNetworkReq(n);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) freeNetworkReq(n);
    return xdr_int(xdrs, &n->options) && xdr_int(xdrs, &n->instance) && xdr_int(xdrs, &n->protocolCount) &&
           xdr_var_string2(xdrs, &n->protocols);
}

bool_t xdr_colOptions(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    if (r->subReq == nullptr) return isFree(xdrs);
    return isFree(xdrs) || xdr_u_int(xdrs, &r->subReq->options);
}

bool_t xdr_colProcessLimit(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    if (r->subReq == nullptr) return isFree(xdrs);
    return codeInt(xdrs, &r->subReq->rLimits[10]);
}

// A counted list: the encoder sends 12; the decoder keeps the first twelve
// values and sets those not sent to -1.
bool_t xdr_colRLimits(XDR *xdrs, jobInfoReply *r, VQDHeader *) {
    if (isFree(xdrs)) return TRUE;
    if (r->subReq == nullptr) return FALSE;
    int32_t *lim = r->subReq->rLimits;
    int32_t n = VQB_RLIM_NLIMITS;
    if (!xdr_int(xdrs, &n)) return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        for (int i = 0; i < VQB_RLIM_NLIMITS; i++)
            if (!xdr_int(xdrs, &lim[i])) return FALSE;
        return TRUE;
    }
    if (!jobmsgCountFits_(xdrs, n, 4)) return FALSE;
    for (int i = 0; i < n; i++) {
        int32_t v = 0;
        if (!xdr_int(xdrs, &v)) return FALSE;
        if (i < VQB_RLIM_NLIMITS) lim[i] = v;
    }
    for (int i = n; i < VQB_RLIM_NLIMITS; i++) lim[i] = -1;
    return TRUE;
}

bool_t xdr_colRunRusage(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    if (xdrs->x_op != XDR_ENCODE) {
        XDR release;
        xdrmem_create(&release, nullptr, 0, XDR_FREE);
        xdr_jRusage(&release, &r->runRusage, hdr);
        xdr_destroy(&release);
        if (isFree(xdrs)) return TRUE;
    }
    return xdr_jRusage(xdrs, &r->runRusage, hdr);
}

int getJobInfoReplyColIndex(int64_t id) {
    for (int i = 0; i < JOBINFO_NUM_COLUMNS; i++)
        if (kColumns[i].id == id) return i;
    return -1;
}

int askedUnsuptField(int numColumns, const int64_t *columns, int limit) {
    if (numColumns <= 0 || limit <= 0 || columns == nullptr) return 0;
    for (int i = 0; i < numColumns; i++)
        if (columns[i] >= limit) return 1;
    return 0;
}

bool_t xdr_jobInfoQueryReply(XDR *xdrs, jobInfoQueryReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr || reply->query == nullptr ||
        reply->record == nullptr)
        return FALSE;
    const jobInfoQuery *q = reply->query;
    jobInfoReply *r = reply->record;
    if (q->numColumns > 0 && q->columns == nullptr) return FALSE;
    bool_t ok = TRUE;
    bool hostColumns = false;
    for (int i = 0; (ok || isFree(xdrs)) && i < q->numColumns; i++) {
        const int64_t id = q->columns[i];
        const int at = id < 0 || id >= JOBINFO_NUM_COLUMNS ? -1 : getJobInfoReplyColIndex(id);
        // Freeing goes on past a bad id, so that the other columns are released.
        if (!(at >= 0 && kColumns[at].codec(xdrs, r, hdr))) ok = FALSE;
        hostColumns = hostColumns || id == 4 || id == 5;
    }
    // A count decoded after the names (column 5 ahead of column 4) must not
    // promise more names than the array holds.
    if (xdrs->x_op == XDR_DECODE && hostColumns && r->execHosts != nullptr)
        r->numExHosts = hostArrayLen(r->execHosts);
    return ok;
}
