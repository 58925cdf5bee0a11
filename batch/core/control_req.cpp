// Queue, host, host-group and reconfiguration control; see batch/core/control_req.h.
#include "batch/core/control_req.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"
#include "base/hosts/name_service.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/core/vqb_init.h"

namespace {

// Process-wide bodies of queue and host control: the name buffer of each is
// reused from call to call (the host name may be cut at "@" in it); the
// comment is a copy made for one request.
struct ControlReqState {
    char queueName[CONTROLREQ_NAME_MAX + 1];
    char hostName[CONTROLREQ_NAME_MAX + 1];
    controlReq queueReq;
    controlReq hostReq;
    int hgDecoded;  // the host-group reply was decoded by the last exchange
};
ControlReqState gState;

vqdBodyCodec controlCodec() {
    return [](XDR *x, void *body, VQDHeader *h) { return xdr_controlReq(x, static_cast<controlReq *>(body), h); };
}

// Copy of the comment for one request (the empty text for none); null with
// vqberrno 55.
char *copyMessage(const char *message) {
    char *copy = strdup(message != nullptr ? message : "");
    if (copy == nullptr) vqberrno = VQBE_NO_MEM;
    return copy;
}

// Bytes one text takes in the body estimate.
int textAllowance(const char *s) { return s == nullptr ? 8 : static_cast<int>((strlen(s) + 1) & ~size_t{3}) + 8; }

// Body bytes of a host-group change: the control allowance, or more when the
// host list needs it.
int hgBodySize(const hgCtrlReq *req) {
    long long need = 12 + textAllowance(req->groupName) + textAllowance(req->message);
    for (int32_t i = 0; req->hosts != nullptr && i < req->numHosts; i++) {
        need += textAllowance(req->hosts[i]);
        if (need > 0x7fff0000LL) break;  // the exchange refuses a buffer this large anyway
    }
    return need > VQB_CTRL_BODY_ALLOWANCE ? static_cast<int>(need) : VQB_CTRL_BODY_ALLOWANCE;
}

bool_t decodeHgReply(XDR *xdrs, void *body, VQDHeader *hdr) {
    gState.hgDecoded = 1;
    return xdr_hgCtrlReply(xdrs, static_cast<hgCtrlReply *>(body), hdr);
}

}  // namespace

char *splitHostCluster(char *host) {
    if (host == nullptr || host[0] == '\0') return nullptr;
    char *at = strchr(host, '@');
    if (at == nullptr) return nullptr;
    *at = '\0';
    return at + 1;
}

int vqb_queuecontrol(queueCtrlReq *req) {
    if (req == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    if (req->queue == nullptr) {
        vqberrno = VQBE_QUEUE_NAME;
        return -1;
    }
    if (req->opCode < QUEUE_OPEN || req->opCode > QUEUE_INACTIVATE) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    if (strlen(req->queue) >= CONTROLREQ_NAME_MAX) {
        vqberrno = VQBE_BAD_QUEUE;
        return -1;
    }
    controlReq *body = &gState.queueReq;
    strcpy(gState.queueName, req->queue);  // shorter than the buffer: checked above
    body->name = gState.queueName;
    body->opCode = req->opCode;

    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    body->message = copyMessage(req->message);
    if (body->message == nullptr) {
        xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, nullptr);
        vqberrno = VQBE_NO_MEM;
        return -1;
    }

    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_QUE_CTRL;
    int cc = vqbExchange_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, body, controlCodec(), VQB_CTRL_BODY_ALLOWANCE,
                          nullptr, nullptr, nullptr);
    free(body->message);
    body->message = nullptr;
    return cc < 0 ? -1 : 0;
}

int vqb_hostcontrol(hostCtrlReq *req) {
    if (req == nullptr || req->opCode < HOST_OPEN || req->opCode > HOST_SHUTDOWN ||
        (req->host != nullptr && strlen(req->host) > CONTROLREQ_NAME_MAX)) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    controlReq *body = &gState.hostReq;
    if (req->host != nullptr) {
        strcpy(gState.hostName, req->host);  // at most 255 characters: checked above
    } else {
        const char *local = vq_getmyhostname2();
        if (local == nullptr || strlen(local) > CONTROLREQ_NAME_MAX) {
            vqberrno = VQBE_VQDLIB;
            return -1;
        }
        strcpy(gState.hostName, local);
    }
    body->name = gState.hostName;
    body->opCode = req->opCode;
    char *message = copyMessage(req->message);
    if (message == nullptr) return -1;

    bool toHostDaemon = req->opCode == HOST_REBOOT || req->opCode == HOST_SHUTDOWN;
    int code = BATCH_HOST_CTRL;
    if (req->opCode == HOST_REBOOT) code = NBD_RESTART;
    if (req->opCode == HOST_SHUTDOWN) code = NBD_SHUTDOWN;

    // Grid broker: "host@cluster" goes to the master of that cluster as "host".
    const char *cluster = nullptr;
    int meshgate = isServerMeshgate();
    if (meshgate == 1) cluster = splitHostCluster(gState.hostName);

    // The caller's host daemon, or (also when no host was named) the master.
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, toHostDaemon ? req->host : nullptr) < 0) {
        free(message);
        return -1;
    }
    if (!toHostDaemon && meshgate < 0) {
        xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, nullptr);
        free(message);
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    body->message = message;

    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = static_cast<int16_t>(code);
    int cc = vqbExchange_(toHostDaemon ? VQB_ROUTE_NBD : VQB_ROUTE_MASTER, toHostDaemon ? gState.hostName : cluster,
                          &hdr, &auth, body, controlCodec(), VQB_CTRL_BODY_ALLOWANCE, nullptr, nullptr, nullptr);
    free(body->message);
    body->message = nullptr;
    return cc < 0 ? -1 : 0;
}

int vqb_hghostcontrol(hgCtrlReq *req, hgCtrlReply *reply) {
    if (req == nullptr || reply == nullptr || (req->opCode != HGCTRL_ADD && req->opCode != HGCTRL_REMOVE)) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;

    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_HG_CTRL;
    gState.hgDecoded = 0;
    int cc = vqbExchange_(
        VQB_ROUTE_MASTER, nullptr, &hdr, &auth, req,
        [](XDR *x, void *body, VQDHeader *h) { return xdr_hgCtrlReq(x, static_cast<hgCtrlReq *>(body), h); },
        hgBodySize(req), reply, decodeHgReply, nullptr);
    if (cc < 0) return -1;
    // Status 0 promises the reply body; a reply without one cannot be decoded.
    if (!gState.hgDecoded) {
        vqberrno = VQBE_XDR;
        return -1;
    }
    return 0;
}

int vqb_reconfig(controlReq *req) {
    if (req == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;

    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_RECONFIG;
    // The kind of reconfiguration also travels in the header.
    hdr.reserved0 = static_cast<int16_t>(req->opCode);
    int cc = vqbExchange_(VQB_ROUTE_MASTER_DIRECT, nullptr, &hdr, &auth, req, controlCodec(),
                          VQB_CTRL_BODY_ALLOWANCE, nullptr, nullptr, nullptr);
    return cc < 0 ? -1 : 0;
}
