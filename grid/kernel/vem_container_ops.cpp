#include "grid/kernel/vem_container_ops.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"
#include "grid/kernel/vem_chunk.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_exchange.h"
#include "grid/kernel/vem_request.h"
#include "grid/kernel/vem_signal.h"
#include "grid/kernel/vem_xdr.h"

namespace {

const int kOpStart = 14;
const int kOpSignal = 16;
const int kOpInfo = 18;

bool_t specElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_container_spec(xdrs, static_cast<vem_container_spec **>(elem), hdr);
}

// Codes a record through its pointer's place: allocation on decode, release
// (and null) on free, the record released when a decode fails.
template <typename T>
bool_t codeOwned(XDR *xdrs, T **place, void (*release)(T *), bool_t (*fields)(XDR *, T *, vemHeader *),
                 vemHeader *hdr) {
    if (xdrs == nullptr || place == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        release(*place);
        *place = nullptr;
        return TRUE;
    }
    T *rec = *place;
    if (xdrs->x_op == XDR_DECODE) {
        rec = static_cast<T *>(calloc(1, sizeof(T)));
        if (rec == nullptr) return FALSE;
    }
    if (rec == nullptr) return FALSE;
    if (fields(xdrs, rec, hdr)) {
        *place = rec;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) release(rec);
    return FALSE;
}

bool_t startReqFields(XDR *xdrs, vem_container_start_req *r, vemHeader *hdr) {
    if (!xdr_string2(xdrs, &r->startText1) || !xdr_string2(xdrs, &r->startText2) ||
        !xdr_string2(xdrs, &r->startText3) || !xdr_arrayelement(xdrs, &r->spec, hdr, specElem, nullptr) ||
        !xdr_int(xdrs, &r->flags) || !xdr_string2(xdrs, &r->startText4) || !xdr_int(xdrs, &r->dataLength))
        return FALSE;
    if (r->dataLength > 0) {
        if (xdrs->x_op == XDR_DECODE) {
            if (!xdrStreamHolds(xdrs, static_cast<uint64_t>(r->dataLength)) ||
                (r->data = static_cast<char *>(malloc(static_cast<size_t>(r->dataLength)))) == nullptr)
                return FALSE;
        }
        if (r->data == nullptr || !xdr_opaque(xdrs, r->data, static_cast<u_int>(r->dataLength))) return FALSE;
    }
    int version = hdr != nullptr ? hdr->version : VEM_HEADER_VERSION;
    if (version >= 5 && !xdr_int(xdrs, &r->startValue2)) return FALSE;
    if (version >= 6 && !xdr_int(xdrs, &r->startValue1)) return FALSE;
    return TRUE;
}

bool_t startReplyFields(XDR *xdrs, vem_container_start_reply *r, vemHeader *) {
    return xdr_string2(xdrs, &r->containerId) && xdr_int(xdrs, &r->replyValue1) &&
           xdr_int(xdrs, &r->replyValue2) && xdr_int(xdrs, &r->replyValue3);
}

bool_t signalReqFields(XDR *xdrs, vem_container_signal_req *r, vemHeader *) {
    return xdr_string2(xdrs, &r->containerId) && xdr_int(xdrs, &r->signal) && xdr_int(xdrs, &r->signalValue);
}

bool_t signalReplyFields(XDR *xdrs, vem_container_signal_reply *r, vemHeader *) {
    return xdr_string2(xdrs, &r->replyText);
}

bool_t startReqBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_container_start_req(xdrs, static_cast<vem_container_start_req **>(body), hdr);
}
bool_t signalReqBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_container_signal_req(xdrs, static_cast<vem_container_signal_req **>(body), hdr);
}

// Decodes a direct call's reply with the codec; false with error 3.
template <typename T>
bool decodeReply(VemReply *reply, bool_t (*codec)(XDR *, T **, vemHeader *), T **rec) {
    if (vemDecodeReply(
            reply, [&](XDR *x, vemHeader *hdr) { return codec(x, rec, hdr) != FALSE; }, false))
        return true;
    vemerrno = VEME_XDR;
    return false;
}

// Sends a framed chunkable request, or queues it when the thread's chunk is
// open. The reply handling is the caller's on 1; 0 queued (-1 returned with
// 118), -1 failed.
int sendOrQueue(vem_handle *h, char *req, int len, void (*handler)(vem_chunkitem *), vem_chunk_api api,
                int replyOp, VemReply *reply) {
    if (isinchunk(h)) {
        if (addChunkItem(h, req, len, handler, 118, api, replyOp) != 0) {
            free(req);
            return -1;
        }
        vemerrno = 118;
        return 0;
    }
    int rc = vemExchangeRaw(h, req, len, replyOp, 0, reply);
    free(req);
    return rc == 0 ? 1 : -1;
}

}  // namespace

int checkStartReq(const vem_container_start_req *req) {
    if (req == nullptr || req->startText1 == nullptr || req->startText2 == nullptr || req->spec == nullptr ||
        req->spec->command == nullptr || req->spec->command[0] == '\0')
        return -1;
    for (const vem_rlimit &l : req->spec->rlimits)
        if (l.rlim_cur < 0 && l.rlim_cur != -1) return -1;
    return 0;
}

int vem_startcontainer(vem_handle *h, vem_container_start_req *req, char **containerId) {
    if (h == nullptr || containerId == nullptr || checkStartReq(req) < 0) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    vem_container_start_req send = {};
    send.startText1 = req->startText1;
    send.startText2 = req->startText2;
    send.startText3 = req->startText3;
    send.spec = req->spec;
    send.flags = req->flags;
    send.startValue1 = req->startValue1;
    vem_container_spec *spec = req->spec;
    if (spec->jobController != nullptr && spec->jobController[0] != '\0' && spec->controlWaitPeriod < 1)
        spec->controlWaitPeriod = VEM_DEFAULT_CONTROL_WAIT;
    if ((req->flags & 1) != 0 && spec->controlWaitPeriod < 1)
        spec->controlWaitPeriod = VEM_DEFAULT_CONTROL_WAIT;
    vem_container_start_req *sendp = &send;
    int len = 0;
    int err = 0;
    char *msg = vemFrame(kOpStart, &sendp, startReqBody, xdrsize_vem_container_start_req(&send), &len, &err);
    if (msg == nullptr) {
        vemerrno = err;
        return -1;
    }
    VemReply reply;
    int rc = sendOrQueue(h, msg, len, vem_startcontainer_callback, VEM_CHUNK_API(vem_startcontainer),
                         kOpStart + 1, &reply);
    if (rc <= 0) return -1;
    vem_container_start_reply *r = nullptr;
    if (!decodeReply(&reply, xdr_vem_container_start_reply, &r)) return -1;
    *containerId = strdup(r->containerId);
    vem_free_containerStartReply(r);
    if (*containerId == nullptr) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    return 0;
}

int vem_signalcontainer(vem_handle *h, vem_container_signal_req *req) {
    if (h == nullptr || req == nullptr || req->containerId == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    vem_container_signal_req send = {req->containerId, vem_encodesig(req->signal), req->signalValue};
    vem_container_signal_req *sendp = &send;
    int len = 0;
    int err = 0;
    char *msg =
        vemFrame(kOpSignal, &sendp, signalReqBody, xdrsize_vem_container_signal_req(&send), &len, &err);
    if (msg == nullptr) {
        vemerrno = err;
        return -1;
    }
    VemReply reply;
    int rc = sendOrQueue(h, msg, len, nullptr, VEM_CHUNK_API(vem_signalcontainer), kOpSignal + 1, &reply);
    if (rc <= 0) return -1;
    vem_container_signal_reply *r = nullptr;
    if (!decodeReply(&reply, xdr_vem_container_signal_reply, &r)) return -1;
    vem_free_containerSignalReply(r);
    return 0;
}

int vem_containerinfo(vem_handle *h, vem_container_info_reply *out) {
    if (h == nullptr || out == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    VemReply reply;
    if (vemExchange(h, kOpInfo, kOpInfo + 1, nullptr, nullptr, 0, 0, &reply) != 0) return -1;
    bool ok = vemDecodeReply(
        &reply, [&](XDR *x, vemHeader *hdr) { return xdr_vem_container_info_reply(x, out, hdr) != FALSE; },
        false);
    if (!ok) {
        memset(out, 0, sizeof(*out));
        vemerrno = VEME_XDR;
        return -1;
    }
    if (out->numContainers > 1)
        qsort(out->containers, static_cast<size_t>(out->numContainers), sizeof(vem_container), containerCmp);
    return 0;
}

int containerCmp(const void *a, const void *b) {
    const char *x = a != nullptr ? static_cast<const vem_container *>(a)->containerId : nullptr;
    const char *y = b != nullptr ? static_cast<const vem_container *>(b)->containerId : nullptr;
    if (x == nullptr) return y != nullptr ? -1 : 0;
    if (y == nullptr) return 1;
    size_t lx = strlen(x);
    size_t ly = strlen(y);
    if (lx != ly) return lx < ly ? -1 : 1;
    return strcmp(x, y);
}

void vem_startcontainer_callback(vem_chunkitem *item) {
    XDR xdrs;
    xdrmem_create(&xdrs, item->replyBody, static_cast<u_int>(item->replyLength), XDR_DECODE);
    vem_container_start_reply *r = nullptr;
    if (xdr_vem_container_start_reply(&xdrs, &r, nullptr)) {
        item->ret->result = strdup(r->containerId);
        if (item->ret->result == nullptr) item->ret->status = VEME_NO_MEM;
        vem_free_containerStartReply(r);
    } else {
        item->ret->status = VEME_XDR;
    }
    xdr_destroy(&xdrs);
}

bool_t xdr_vem_container_start_req(XDR *xdrs, vem_container_start_req **req, vemHeader *hdr) {
    return codeOwned(xdrs, req, vem_free_containerStartReq, startReqFields, hdr);
}
bool_t xdr_vem_container_start_reply(XDR *xdrs, vem_container_start_reply **reply, vemHeader *hdr) {
    return codeOwned(xdrs, reply, vem_free_containerStartReply, startReplyFields, hdr);
}
bool_t xdr_vem_container_signal_req(XDR *xdrs, vem_container_signal_req **req, vemHeader *hdr) {
    return codeOwned(xdrs, req, vem_free_containerSignalReq, signalReqFields, hdr);
}
bool_t xdr_vem_container_signal_reply(XDR *xdrs, vem_container_signal_reply **reply, vemHeader *hdr) {
    return codeOwned(xdrs, reply, vem_free_containerSignalReply, signalReplyFields, hdr);
}

int xdrsize_vem_container_start_req(const vem_container_start_req *r) {
    if (r == nullptr) return 0;
    return xdrsize_string2(r->startText1) + xdrsize_string2(r->startText2) + xdrsize_string2(r->startText3) +
           xdrsize_vem_container_spec(r->spec) + xdrsize_string2(r->startText4) +
           (r->dataLength > 0 ? r->dataLength : 0) + 20;
}
int xdrsize_vem_container_start_reply(const vem_container_start_reply *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->containerId) + 12;
}
int xdrsize_vem_container_signal_req(const vem_container_signal_req *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->containerId) + 8;
}
int xdrsize_vem_container_signal_reply(const vem_container_signal_reply *r) {
    return r == nullptr ? 0 : xdrsize_string2(r->replyText);
}

void vem_free_containerStartReq(vem_container_start_req *r) {
    if (r == nullptr) return;
    free(r->startText2);
    free(r->startText3);
    vem_free_containerSpec(r->spec);
    free(r->startText4);
    free(r->startText1);
    free(r->data);
    free(r);
}
void vem_free_containerSignalReq(vem_container_signal_req *r) {
    if (r == nullptr) return;
    free(r->containerId);
    free(r);
}
void vem_free_containerStartReply(vem_container_start_reply *r) {
    if (r == nullptr) return;
    free(r->containerId);
    free(r);
}
void vem_free_containerSignalReply(vem_container_signal_reply *r) {
    if (r == nullptr) return;
    free(r->replyText);
    free(r);
}
