// The forwarded submission form; see batch/jobmsg/msg_submit_rmt.h.
//
// First part, in wire order ("from N": read from version N on, written
// always; "N both": coded by both sides from version N on):
//   options, queue, resReq, numProcessors, fromHost, dependCond, jobName*,
//   command*, jobFile, inFile*, outFile*, errFile*, preExecCmd* (512, id 16),
//   hostSpec, askedHosts, limits, submitTime, beginTime, termTime, umask,
//   sigValue, restartPid, chkpntPeriod, chkpntDir*, subHomeDir, cwd*,
//   transfers, afsTokens,  3: mailUser, projectName;  4: tiosPort,
//   maxNumProcessors, loginShell, schedHostType;  5: timeEvent, userGroup,
//   exceptList, options2;  8 both: inFileSpool*, commandSpool*;
//   8: userPriority;  11: rsvId.
// Extension part:
//   13: extsched, warningAction, warningTimePeriod;  14: licenseProject;
//   17: options3, app (bit 0x1);  17 both: the shared set;
//   19: postExecCmd (bit 0x10; 512, id 15 of the second set),
//   runtimeEstimation (bit 0x80);  20: requeueEValues, requeue,
//   initChkpntPeriod, migThreshold (bit 0x800);  21 both: the second set;
//   21: notifyCmd;  25: options4;  26 both: userTgt;  26: subcwd, outdir,
//   vcTmpls, vcVmActions;  27: network.
// (* long-capable: 256 characters or more travel in the shared set.)
#include "batch/jobmsg/msg_submit_rmt.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "batch/core/submit_ext.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/core/network_req.h"
#include "batch/jobmsg/submit_fields.h"

using namespace submitfields;

namespace {

// Smallest buffer a long value from a set is given.
constexpr size_t kLongBufMin = SUBMITREQ_BUF_LEN + 1;
// The one extension key a decode keeps.
constexpr int kKeptExtKey = 1007;

// Every text a decode of this form allocates, and those it leaves empty.
std::array<char **, 28> decodedTexts(submitReq *req) {
    return {
        &req->queue,          &req->resReq,        &req->dependCond,     &req->jobName,       &req->command,
        &req->mailUser,       &req->projectName,   &req->loginShell,     &req->schedHostType, &req->timeEvent,
        &req->userGroup,      &req->exceptList,    &req->rsvId,          &req->jobGroup,      &req->sla,
        &req->extsched,       &req->warningAction, &req->licenseProject, &req->app,           &req->apsString,
        &req->requeueEValues, &req->notifyCmd,     &req->jobDescription, &req->flow_id,       &req->subcwd,
        &req->outdir,         &req->vcTmpls,       &req->vcVmActions};
}

// Releases what a decode made, except the buffers, the transfers, the AFS
// tokens and the forwarded ticket.
void releaseDecoded(submitReq *req) {
    for (char **text : decodedTexts(req)) releaseText(text);
    free(req->jobFileData.data);
    req->jobFileData = lenData{0, nullptr};
    free(req->requeue.reqValues);
    req->requeue = requeue{};
    freeNetworkReq(&req->network);
    releaseNameList(&req->numAskedHosts, &req->askedHosts);
    releaseNameList(&req->numAskedClusters, &req->askedClusters);
}

// The eleven buffers and the two command buffers, emptied; false when one
// is missing.
bool emptyBuffers(submitReq *req) {
    for (char **buf : buffers(req)) {
        if (*buf == nullptr) return false;
        (*buf)[0] = '\0';
    }
    for (char *buf : {req->preExecCmd, req->postExecCmd}) {
        if (buf == nullptr) return false;
        buf[0] = '\0';
    }
    return true;
}

// A command field: in place below 512 characters, else "" and the set
// entry; decoded into its buffer.
bool_t codeExec(XDR *xdrs, char *buf, VarStringSet *set, int id) {
    if (xdrs->x_op == XDR_DECODE) return fixedInBufN(xdrs, buf, SUBMITRMT_EXEC_BOUND);
    if (buf == nullptr) return FALSE;
    return xdr_longer_stringNew(xdrs, buf, set, id, SUBMITRMT_EXEC_BOUND);
}

// Takes a set entry's text in place of a var string.
void takeText(char **field, VarStringEntry *e) {
    free(*field);
    *field = e->str;
    e->str = nullptr;
}

// Applies the shared set as this form reads it.
bool applySharedSet(submitReq *req, VarStringSet *set) {
    for (int i = 0; i < set->count; i++) {
        VarStringEntry *e = &set->entries[i];
        if (e->str == nullptr) continue;
        char **buffer = nullptr;
        size_t room = kLongBufMin;
        switch (e->type) {
            case SUBSET_IN_FILE:
                buffer = &req->inFile;
                break;
            case SUBSET_OUT_FILE:
                buffer = &req->outFile;
                break;
            case SUBSET_ERR_FILE:
                buffer = &req->errFile;
                break;
            case SUBSET_CWD:
                buffer = &req->cwd;
                break;
            case SUBSET_IN_FILE_SPOOL:
                buffer = &req->inFileSpool;
                break;
            case SUBSET_COMMAND_SPOOL:
                buffer = &req->commandSpool;
                break;
            case SUBSET_CHKPNT_DIR:
                buffer = &req->chkpntDir;
                break;
            case SUBSET_PRE_EXEC:
                buffer = &req->preExecCmd;
                room = SUBMITRMT_EXEC_BUF_LEN;
                break;
            case SUBSET_COMMAND:
                takeText(&req->command, e);
                break;
            case SUBSET_JOB_NAME:
                takeText(&req->jobName, e);
                break;
            case SUBSET_JOB_DESCRIPTION:
                takeText(&req->jobDescription, e);
                break;
            case SUBSET_XF_SUBFN:
            case SUBSET_XF_EXECFN:
                if (!applyTransferName(req, e)) return false;
                break;
            case kKeptExtKey:
                add_pair2submit_ext(&req->submitExt, e->type, e->str);
                break;
            default:
                break;  // other ids, 1008, 1010 and 1012 included, are dropped
        }
        if (buffer != nullptr && !takeIntoBuffer(buffer, e->str, room)) return false;
    }
    return true;
}

struct RmtCoder {
    XDR *xdrs;
    submitReq *req;
    VQDHeader *hdr;
    VarStringSet *set;
    bool decoding;

    bool carries(int version) const { return jobmsgCarries_(xdrs, hdr, version) != 0; }
    bool both(int version) const { return hdr == nullptr || hdr->version >= version; }

    bool_t prepare() {
        releaseDecoded(req);
        req->submitExt = nullptr;
        if (!emptyBuffers(req)) return FALSE;
        req->jobDescription = strdup("");
        return req->jobDescription != nullptr;
    }

    bool_t head() {
        return xdr_u_int(xdrs, &req->options) && xdr_var_string(xdrs, &req->queue) &&
               xdr_var_string(xdrs, &req->resReq) && xdr_int(xdrs, &req->numProcessors) &&
               fixedInBuf(xdrs, req->fromHost) && xdr_var_string(xdrs, &req->dependCond) &&
               codeLong(xdrs, &req->jobName, set, SUBSET_JOB_NAME, SUBMITREQ_LONG_BOUND, true) &&
               codeLong(xdrs, &req->command, set, SUBSET_COMMAND, SUBMITREQ_LONG_BOUND, true) &&
               fixedInBuf(xdrs, req->jobFile) &&
               codeLong(xdrs, &req->inFile, set, SUBSET_IN_FILE, SUBMITREQ_LONG_BOUND, false) &&
               codeLong(xdrs, &req->outFile, set, SUBSET_OUT_FILE, SUBMITREQ_LONG_BOUND, false) &&
               codeLong(xdrs, &req->errFile, set, SUBSET_ERR_FILE, SUBMITREQ_LONG_BOUND, false) &&
               codeExec(xdrs, req->preExecCmd, set, SUBSET_PRE_EXEC) && fixedInBuf(xdrs, req->hostSpec);
    }

    bool_t middle() {
        return codeNameList(xdrs, &req->numAskedHosts, &req->askedHosts) && codeLimits(xdrs, req->rLimits) &&
               xdr_time_t(xdrs, &req->submitTime) && xdr_time_t(xdrs, &req->beginTime) &&
               xdr_time_t(xdrs, &req->termTime) && xdr_int(xdrs, &req->umask) &&
               xdr_int(xdrs, &req->sigValue) && xdr_int(xdrs, &req->restartPid) &&
               xdr_time_t(xdrs, &req->chkpntPeriod) &&
               codeLong(xdrs, &req->chkpntDir, set, SUBSET_CHKPNT_DIR, SUBMITREQ_LONG_BOUND, false) &&
               fixedInBuf(xdrs, req->subHomeDir) &&
               codeLong(xdrs, &req->cwd, set, SUBSET_CWD, SUBMITREQ_LONG_BOUND, false) &&
               codeTransfers(xdrs, req, hdr, set) && xdr_afsTokens(xdrs, &req->afsTokens, hdr);
    }

    bool_t older() {
        if (!varFrom(xdrs, &req->mailUser, hdr, 3) || !varFrom(xdrs, &req->projectName, hdr, 3) ||
            !intFrom(xdrs, &req->tiosPort, hdr, 4, 0) ||
            !intFrom(xdrs, &req->maxNumProcessors, hdr, 4, req->numProcessors) ||
            !varFrom(xdrs, &req->loginShell, hdr, 4) || !varFrom(xdrs, &req->schedHostType, hdr, 4) ||
            !varFrom(xdrs, &req->timeEvent, hdr, 5) || !varFrom(xdrs, &req->userGroup, hdr, 5) ||
            !varFrom(xdrs, &req->exceptList, hdr, 5) || !intFrom(xdrs, &req->options2, hdr, 5, 0))
            return FALSE;
        if (both(8) &&
            (!codeLong(xdrs, &req->inFileSpool, set, SUBSET_IN_FILE_SPOOL, SUBMITREQ_LONG_BOUND, false) ||
             !codeLong(xdrs, &req->commandSpool, set, SUBSET_COMMAND_SPOOL, SUBMITREQ_LONG_BOUND, false)))
            return FALSE;
        if (!intFrom(xdrs, &req->userPriority, hdr, 8, -1) || !varFrom(xdrs, &req->rsvId, hdr, 11))
            return FALSE;
        if (!decoding) return TRUE;
        // No job group and no service class travel in this form.
        req->options2 &= ~SUB2_JOB_GROUP;
        req->jobGroup = strdup("");
        req->sla = strdup("");
        return req->jobGroup != nullptr && req->sla != nullptr;
    }

    // An int that travels from `version` only with `bit` of options3;
    // otherwise a decoder stores `dflt`.
    bool_t intWithBit(int32_t *field, int version, int bit, int32_t dflt) {
        if (carries(version) && (req->options3 & bit)) return xdr_int(xdrs, field);
        if (decoding) *field = dflt;
        return TRUE;
    }

    bool_t sharedSet() {
        if (!both(17)) return TRUE;
        if (!decoding) {
            if (both(23) && !addSetTail(req, set)) return FALSE;
            return xdr_id_VarStringSet(xdrs, set);
        }
        bool ok = xdr_id_VarStringSet(xdrs, set) && applySharedSet(req, set);
        freeId_VarStringSet(set);
        set->count = 0;
        return ok;
    }

    bool_t extension() {
        if (!varFrom(xdrs, &req->extsched, hdr, 13) || !varFrom(xdrs, &req->warningAction, hdr, 13) ||
            !intFrom(xdrs, &req->warningTimePeriod, hdr, 13, -1) ||
            !varFrom(xdrs, &req->licenseProject, hdr, 14) || !intFrom(xdrs, &req->options3, hdr, 17, 0))
            return FALSE;
        if (carries(17) && (req->options3 & SUB3_APP)) {
            if (!xdr_var_string(xdrs, &req->app)) return FALSE;
        } else if (decoding && (req->app = strdup("")) == nullptr) {
            return FALSE;
        }
        if (!sharedSet()) return FALSE;
        if (decoding && hdr != nullptr && hdr->version < 23) {
            req->options3 &= ~SUB3_JOB_DESCRIPTION;
            releaseText(&req->jobDescription);
            if ((req->jobDescription = strdup("")) == nullptr) return FALSE;
        }
        VarStringSet second{};
        bool_t ok = later(&second);
        freeId_VarStringSet(&second);
        return ok;
    }

    bool_t later(VarStringSet *second) {
        if (carries(19) && (req->options3 & SUB3_POST_EXEC) &&
            !codeExec(xdrs, req->postExecCmd, second, SUBSET_POST_EXEC))
            return FALSE;
        if (!intWithBit(&req->runtimeEstimation, 19, SUB3_RUNTIME_EST, -1) ||
            !varFrom(xdrs, &req->requeueEValues, hdr, 20))
            return FALSE;
        if (carries(20)) {
            if (!xdr_requeue(xdrs, &req->requeue, hdr)) return FALSE;
        } else {
            req->requeue = requeue{};
        }
        if (!intFrom(xdrs, &req->initChkpntPeriod, hdr, 20, 0) ||
            !intWithBit(&req->migThreshold, 20, SUB3_MIG_THRESHOLD, -1))
            return FALSE;
        if (both(21)) {
            if (!xdr_id_VarStringSet(xdrs, second)) return FALSE;
            for (int i = 0; decoding && i < second->count; i++) {
                VarStringEntry *e = &second->entries[i];
                if (e->type == SUBSET_POST_EXEC && e->str != nullptr &&
                    !takeIntoBuffer(&req->postExecCmd, e->str, SUBMITRMT_EXEC_BUF_LEN))
                    return FALSE;
            }
        }
        if (!varFrom(xdrs, &req->notifyCmd, hdr, 21)) return FALSE;
        if (!carries(21)) req->options3 &= ~SUB3_RESIZE_NOTIFY;
        if (!intFrom(xdrs, &req->options4, hdr, 25, 0)) return FALSE;
        return codeTicketToNetwork(xdrs, req, hdr);
    }
};

void releaseAfterFailure(submitReq *req) {
    releaseNameList(&req->numAskedHosts, &req->askedHosts);
    releaseTransfers(req);
    releaseText(&req->extsched);
}

}  // namespace

bool_t xdr_submitReq4Rmt_pre60(XDR *xdrs, submitReq *req, VQDHeader *hdr, VarStringSet *set) {
    if (xdrs == nullptr || req == nullptr || set == nullptr) return FALSE;
    freeId_VarStringSet(set);
    set->count = 0;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    RmtCoder c{xdrs, req, hdr, set, xdrs->x_op == XDR_DECODE};
    if (c.decoding && !c.prepare()) return FALSE;
    if (c.head() && c.middle() && c.older()) return TRUE;
    // The set's entries go with a failure in either direction.
    freeId_VarStringSet(set);
    set->count = 0;
    if (c.decoding) releaseAfterFailure(req);
    return FALSE;
}

bool_t xdr_submitReq4Rmt_ext(XDR *xdrs, submitReq *req, VQDHeader *hdr, VarStringSet *set) {
    if (xdrs == nullptr || req == nullptr || set == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    RmtCoder c{xdrs, req, hdr, set, xdrs->x_op == XDR_DECODE};
    if (c.extension()) return TRUE;
    if (c.decoding) releaseAfterFailure(req);
    return FALSE;
}

bool_t xdr_submitReq4Rmt(XDR *xdrs, submitReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseDecoded(req);
        freeSubmitExt(&req->submitExt);
        return TRUE;
    }
    VarStringSet set{};
    bool_t ok = xdr_submitReq4Rmt_pre60(xdrs, req, hdr, &set) && xdr_submitReq4Rmt_ext(xdrs, req, hdr, &set);
    freeId_VarStringSet(&set);
    return ok;
}

int allocSubmitReq4RmtBuffers_(submitReq *req) {
    if (allocSubmitReqBuffers_(req) != 0) return -1;
    for (char **buf : {&req->preExecCmd, &req->postExecCmd}) {
        if (*buf == nullptr && (*buf = static_cast<char *>(calloc(SUBMITRMT_EXEC_BUF_LEN, 1))) == nullptr)
            return -1;
    }
    return 0;
}

void freeSubmitReq4RmtBuffers_(submitReq *req) {
    freeSubmitReqBuffers_(req);
    releaseText(&req->preExecCmd);
    releaseText(&req->postExecCmd);
}
