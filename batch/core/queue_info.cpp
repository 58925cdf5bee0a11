// The queue query; see batch/core/queue_info.h.
#include "batch/core/queue_info.h"

#include <cstring>
#include <vector>

#include "base/hosts/cluster_info.h"
#include "base/runtime/units.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/limit_util.h"
#include "batch/core/request_auth.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/objmsg/msg_parameter.h"
#include "batch/objmsg/msg_generic.h"

namespace {

struct QueueInfoState {
    queueInfoReply reply;
    bool decoded;
    int replyVersion;
};
QueueInfoState gQueues;

char gEmpty[] = "";

bool_t decodeQueues(XDR *xdrs, void *body, VQDHeader *hdr) {
    gQueues.decoded = true;
    gQueues.replyVersion = hdr->version;
    return xdr_queueInfoReply(xdrs, static_cast<queueInfoReply *>(body), hdr);
}

}  // namespace

queueInfoEnt *vqb_queueinfo(char **queues, int *numQueues, const char *hostName, const char *userName,
                            int options) {
    if (numQueues == nullptr || *numQueues < 0 || (queues == nullptr && *numQueues > 1)) {
        vqberrno = VQBE_BAD_ARG;
        return nullptr;
    }
    int n = *numQueues;
    register4cleanup(free4queueinfo, "vqb_queueinfo");
    infoReq req{};
    req.options = options;
    std::vector<char *> slots;
    if (n == 0 || queues == nullptr) {
        req.options |= n == 0 ? QUEUE_INFO_ALL : QUEUE_INFO_DEFAULT;
        slots.push_back(gEmpty);
        req.numNames = 1;
    } else {
        for (int i = 0; i < n; i++) {
            if (queues[i] == nullptr || strlen(queues[i]) > QUEUE_INFO_NAME_MAX) {
                *numQueues = i;
                vqberrno = VQBE_BAD_QUEUE;
                return nullptr;
            }
            slots.push_back(queues[i]);
        }
        req.numNames = n;
    }
    if (userName != nullptr) {
        if (strlen(userName) > QUEUE_INFO_USER_MAX) {
            *numQueues = 0;
            vqberrno = VQBE_BAD_USER;
            return nullptr;
        }
        slots.push_back(const_cast<char *>(userName));
        req.options |= QUEUE_INFO_USER;
    }
    const char *cluster = nullptr;
    if (hostName != nullptr) {
        if (vq_isclustername(hostName) > 0) {
            cluster = hostName;
        } else if (strlen(hostName) > QUEUE_INFO_HOST_MAX) {
            *numQueues = 0;
            vqberrno = VQBE_BAD_HOST;
            return nullptr;
        } else {
            slots.push_back(const_cast<char *>(hostName));
            req.options |= QUEUE_INFO_HOST;
        }
    }
    slots.push_back(nullptr);
    slots.push_back(nullptr);
    req.names = slots.data();
    req.resReq = gEmpty;

    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return nullptr;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_QUE_INFO;
    gQueues.decoded = false;
    *numQueues = 0;
    int cc = vqbExchangeEx_(
        VQB_ROUTE_MASTER, cluster, &hdr, &auth, &req,
        [](XDR *x, void *b, VQDHeader *h) { return xdr_infoReq(x, static_cast<infoReq *>(b), h); },
        xdrsize_infoReq(&req) + 124, &gQueues.reply, decodeQueues, nullptr, VQBE_BAD_QUEUE);
    if (cc < 0) {
        if (vqberrno == VQBE_BAD_QUEUE && gQueues.decoded) *numQueues = gQueues.reply.badQueue;
        return nullptr;
    }
    if (!gQueues.decoded) {
        vqberrno = VQBE_XDR;
        return nullptr;
    }
    // Masters before version 5 send size limits in bytes unless a unit for
    // limits is configured.
    if ((unifiedUnit == 0 || unifiedUnit == -1) && gQueues.replyVersion < 5) {
        for (int i = 0; i < gQueues.reply.numQueues; i++) convertRLimit(gQueues.reply.queues[i].limits, 1);
    }
    *numQueues = gQueues.reply.numQueues;
    return gQueues.reply.queues;
}

int free4queueinfo(void) {
    XDR x{};
    x.x_op = XDR_FREE;
    xdr_queueInfoReply(&x, &gQueues.reply, nullptr);
    gQueues.decoded = false;
    return 0;
}

namespace {

struct ParamInfoState {
    parameterInfo param;
    char *ownName[2];  // the one-slot name array used when the caller gives none
};
ParamInfoState gParams;

bool_t decodeParams(XDR *xdrs, void *body, VQDHeader *hdr) {
    return xdr_parameterInfo(xdrs, static_cast<parameterInfo *>(body), nullptr, hdr);
}

}  // namespace

parameterInfo *vqb_parameterinfo(char **names, int *numNames, int options) {
    free4parameterinfo();
    gParams.param = parameterInfo{};
    infoReq req{};
    req.options = options;
    req.numNames = numNames != nullptr ? *numNames : 0;
    gParams.ownName[0] = gEmpty;
    gParams.ownName[1] = nullptr;
    req.names = names != nullptr ? names : gParams.ownName;
    req.resReq = gEmpty;

    vqdAuth auth{};
    if (authWithoutIdgate_(&auth) < 0) return nullptr;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_PARAM_INFO;
    int cc = vqbExchangeEx_(
        VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &req,
        [](XDR *x, void *b, VQDHeader *h) { return xdr_infoReq(x, static_cast<infoReq *>(b), h); },
        xdrsize_infoReq(&req) + 124, &gParams.param, decodeParams, nullptr, VQBE_BAD_USER);
    // A reply of 16 (unknown user) still carries the record.
    if (cc < 0 && !(vqberrno == VQBE_BAD_USER && hdr.opCode == VQBE_BAD_USER)) return nullptr;
    register4cleanup(free4parameterinfo, "vqb_parameterinfo");
    register4cleanup(free4inforeq, "vqb_parameterinfo_req");
    return &gParams.param;
}

int free4inforeq(void) {
    // The one-slot array is static storage; nothing of the caller's is freed.
    gParams.ownName[0] = nullptr;
    return 0;
}

int free4parameterinfo(void) {
    XDR x{};
    x.x_op = XDR_FREE;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    xdr_parameterInfo(&x, &gParams.param, nullptr, &hdr);
    return 0;
}
