// Daemon debug, timing and performance-logging requests; see
// batch/extras/debug_req.h.
#include "batch/extras/debug_req.h"

#include <cstdlib>
#include <cstring>

#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/core/vqb_init.h"
#include "batch/objmsg/msg_generic.h"

namespace {

struct DebugReqState {
    debugReq req;
    char host[DEBUGREQ_HOSTNAME_LEN];
    char noClasses[1];
};
DebugReqState gDebug;

bool isGrlOp(int op) { return op == DEBUG_GRL_DEBUG || op == DEBUG_GRL_TIMING; }
bool isNbdOp(int op) { return op == DEBUG_NBD_DEBUG || op == DEBUG_NBD_TIMING; }
bool isHbdOp(int op) {
    return op == DEBUG_HBD_DEBUG || op == DEBUG_HBD_TIMING || op == DEBUG_SCHD_DEBUG ||
           op == DEBUG_SCHD_TIMING || op == DEBUG_HBD_PERFLOG;
}

}  // namespace

int checkGrlCluster_(void) {
    const char *cluster = vq_getclustername();
    if (cluster == nullptr) {
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    const char *grl = vqbParams[BP_VQB_GRL_CLUSTER].paramValue;
    if (grl == nullptr || strcmp(grl, cluster) != 0) {
        vqberrno = VQBE_NOT_GRL_CLUSTER;
        return -1;
    }
    return 0;
}

int vqb_debugReq(const debugReq *req, const char *host) {
    if (req == nullptr || !(isHbdOp(req->opCode) || isNbdOp(req->opCode) || isGrlOp(req->opCode))) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    int op = req->opCode;
    if (isGrlOp(op) && checkGrlCluster_() < 0) return -1;
    debugReq *body = &gDebug.req;
    body->opCode = req->opCode;
    body->level = req->level;
    body->logClass = req->logClass;
    body->options = req->options;
    memcpy(body->logFileName, req->logFileName, sizeof body->logFileName);
    body->logFileName[DEBUGREQ_LOGFILE_LEN] = '\0';
    gDebug.noClasses[0] = '\0';
    body->logClass2 = req->logClass2 != nullptr ? req->logClass2 : gDebug.noClasses;
    const char *target = host;
    if (target == nullptr) target = vq_getmyhostname2();
    if (target == nullptr) {
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    if (strlen(target) >= DEBUGREQ_HOSTNAME_LEN - 1) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    strcpy(gDebug.host, target);  // shorter than the buffer: checked above
    body->hostName = gDebug.host;

    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, isNbdOp(op) ? host : nullptr) < 0) return -1;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    int route = VQB_ROUTE_MASTER;
    hdr.opCode = BATCH_DEBUG;
    if (isNbdOp(op)) {
        route = VQB_ROUTE_NBD;
        hdr.opCode = NBD_DEBUG;
    } else if (isGrlOp(op)) {
        route = VQB_ROUTE_GRL;
        hdr.opCode = GRL_DEBUG;
    }
    int cc = vqbExchange_(
        route, route == VQB_ROUTE_NBD ? gDebug.host : nullptr, &hdr, &auth, body,
        [](XDR *x, void *b, VQDHeader *h) { return xdr_debugReq(x, static_cast<debugReq *>(b), h); },
        VQB_CTRL_BODY_ALLOWANCE + xdrsize_debugReq(body), nullptr, nullptr, nullptr);
    return cc < 0 ? -1 : 0;
}

int vqb_diagnosejob(const diagnoseJobReq *req) {
    if (req == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_JOB_DIAGNOSE;
    diagnoseJobReq body = *req;
    int cc = vqbExchange_(
        VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &body,
        [](XDR *x, void *b, VQDHeader *h) {
            return xdr_diagnoseJobReq(x, static_cast<diagnoseJobReq *>(b), h);
        },
        xdrsize_diagnoseJobReq(&body), nullptr, nullptr, nullptr);
    return cc < 0 ? -1 : 0;
}

int vqb_diagnoseQuery(diagnoseQueryReq *req) {
    if (req == nullptr ||
        ((req->options & DIAGNOSE_QUERY_STOP) && (req->duration > 0 || req->fileName != nullptr))) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    if (req->fileName != nullptr && strchr(req->fileName, '/') != nullptr &&
        strchr(req->fileName, '\\') != nullptr) {
        vqberrno = VQBE_DIAG_FILE;
        return -1;
    }
    if (req->fileName == nullptr) {
        req->fileName = strdup("");
        if (req->fileName == nullptr) {
            vqberrno = VQBE_NO_MEM;
            return -1;
        }
    }
    int cc = -1;
    vqdAuth auth{};
    if (req->duration < 0) {
        vqberrno = VQBE_DIAG_DURATION;
    } else if (authTicketTokens_(&auth, nullptr, nullptr) == 0) {
        VQDHeader hdr;
        initVQDHeader_(&hdr);
        hdr.opCode = BATCH_QUERY_DIAGNOSE;
        cc = vqbExchange_(
            VQB_ROUTE_MASTER, nullptr, &hdr, &auth, req,
            [](XDR *x, void *b, VQDHeader *h) {
                return xdr_diagnoseQueryReq(x, static_cast<diagnoseQueryReq *>(b), h);
            },
            xdrsize_diagnoseQueryReq(req), nullptr, nullptr, nullptr);
    }
    if (cc < 0) {
        free(req->fileName);
        req->fileName = nullptr;
        return -1;
    }
    return 0;
}
