// The column-selected record fetch; see batch/core/job_fetch.h.
#include "batch/core/job_fetch.h"

#include <rpc/xdr.h>

#include <cstdlib>
#include <initializer_list>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/hbd_call.h"
#include "batch/core/job_query.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/jobmsg/msg_jobinfo_cols.h"

submitReq *submitReqPtr = nullptr;
jobInfoReply *jobInfoReplyPtr = nullptr;
char *networkReqStringPtr2 = nullptr;

namespace {

struct FetchState {
    bool firstCall = true;
    jobInfoReply reply{};
    submitReq subReq{};
    jobEntStore_ store{};
};
FetchState gState;

void releaseText(char **text) {
    free(*text);
    *text = nullptr;
}

void releaseExecHosts(jobInfoReply *r) {
    for (int i = 0; r->execHosts != nullptr && i < r->numExHosts; i++) free(r->execHosts[i]);
    free(r->execHosts);
    r->execHosts = nullptr;
    r->numExHosts = 0;
}

void endSession() {
    const int err = vqberrno;
    vqb_closejobinfo();
    vqberrno = err;
}

bool firstCallSetup() {
    gState.subReq = submitReq{};
    if (allocSubmitReqBuffers_(&gState.subReq) < 0) {
        freeSubmitReqBuffers_(&gState.subReq);
        return false;
    }
    submitReqPtr = &gState.subReq;
    jobInfoReplyPtr = &gState.reply;
    networkReqStringPtr2 = gState.store.netReq;
    gState.reply.numExHosts = 0;
    gState.reply.execHosts = nullptr;
    gState.firstCall = false;
    return true;
}

// What the previous fetch allocated beyond the asked columns' members.
void releasePrevious(jobInfoReply *r) {
    releaseExecHosts(r);
    freeSubmitReqTransfers_(&gState.subReq);
    for (char **p : {&r->execHome, &r->execCwd, &r->execUsername, &r->auxText1, &r->auxText2, &r->auxText3,
                     &r->additionalInfo, &r->execRusage, &r->dstCluster, &r->srcCluster, &r->outdir})
        releaseText(p);
    jobInfoReplyFreeExtMsgs_(r);
    for (int i = 0; r->loadIdxNames != nullptr && i < r->numLoadIdxNames; i++) free(r->loadIdxNames[i]);
    free(r->loadIdxNames);
    r->loadIdxNames = nullptr;
    r->numLoadIdxNames = 0;
}

}  // namespace

jobInfoEnt *vqb_fetchjobinfo_ext(int *more, int numColumns, int64_t *columns, char *queryString,
                                 jobInfoHeadExt *cond) {
    register4cleanup(free4fetchjobinfo, "vqb_fetchjobinfo_ext");
    if (more != nullptr) *more = 0;
    char *body = nullptr;
    VQDHeader hdr{};
    vqbTiming tm;
    vqbTimingStart_(&tm, 0);
    const int got = readNextPacket(&body, _vqb_recvtimeout, &hdr, vqbJobInfoChan_);
    vqbTimingEnd_(&tm, 0, "readNextPacket");
    if (got < 0) {
        vqberrno = jobReadRecvFailure_();
        return nullptr;
    }
    jobReadStreamAnnounces_(hdr.flags);
    if (gState.firstCall && !firstCallSetup()) {
        free(body);
        vqberrno = VQBE_NO_MEM;
        endSession();
        return nullptr;
    }
    jobInfoReply *r = &gState.reply;
    r->subReq = &gState.subReq;
    releasePrevious(r);

    jobInfoQuery selection{numColumns, columns, queryString, nullptr};
    jobInfoQueryReply pair{&selection, r};
    // What an earlier decode left in the asked columns' members.
    xdr_vqdfree(xdrElemCodecOf<xdr_jobInfoQueryReply>, &pair, &hdr);
    XDR xdrs;
    vqbTimingStart_(&tm, 1);
    xdrmem_create(&xdrs, body, hdr.length, XDR_DECODE);
    vqbTimingEnd_(&tm, 1, "xdrmem_create");
    vqbTimingStart_(&tm, 1);
    const bool ok = xdr_jobInfoQueryReply(&xdrs, &pair, &hdr) != 0;
    vqbTimingEnd_(&tm, 1, "xdr_jobInfoQueryReply");
    vqbTimingStart_(&tm, 1);
    xdr_destroy(&xdrs);
    vqbTimingEnd_(&tm, 1, "xdr_destroy");
    free(body);
    if (!ok) {
        releaseExecHosts(r);
        vqberrno = VQBE_XDR;
        endSession();
        return nullptr;
    }
    // A failure from here leaves the session open.
    if (!jobReadFillEntry_(r, &gState.store.ent, hdr.version, cond, &gState.store, true)) return nullptr;
    if (more != nullptr) *more = static_cast<int>(hdr.flags);
    return &gState.store.ent;
}

jobInfoEnt *vqb_fetchjobinfo(int *more, int numColumns, int64_t *columns, char *queryString) {
    return vqb_fetchjobinfo_ext(more, numColumns, columns, queryString, nullptr);
}

int free4fetchjobinfo(void) {
    VQDHeader hdr{};
    hdr.version = 27;
    freeSubmitReqBuffers_(&gState.subReq);
    freeSubmitReqTransfers_(&gState.subReq);
    xdr_vqdfree(xdrElemCodecOf<xdr_submitReq>, &gState.subReq, &hdr);
    gState.reply.subReq = nullptr;
    releaseText(&gState.reply.user);
    jobInfoReplyRelease_(&gState.reply);
    jobEntStoreRelease_(&gState.store);
    submitReqPtr = nullptr;
    jobInfoReplyPtr = nullptr;
    networkReqStringPtr2 = nullptr;
    gState = FetchState{};
    return 0;
}
