#include "grid/kernel/vem_register.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_backup.h"
#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_callbacker.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_request.h"
#include "grid/kernel/vem_xdr.h"
#include "grid/transport/thread_prims.h"

namespace {

const int kOpRegister = 4;
const int kOpRegisterExt = 129;
const int kOpRegisterReply = 5;
const int kOpUnregister = 6;
const int kErrUnregistered = 19;
const int kErrThread = 28;
const int kErrRange = 39;

bool_t registerBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_registerreq(xdrs, static_cast<vem_registerreq *>(body), hdr);
}
bool_t allocInfoBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_allocation_info_reply(xdrs, static_cast<vem_allocation_info_reply *>(body), hdr);
}
bool_t containerInfoBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_container_info_reply(xdrs, static_cast<vem_container_info_reply *>(body), hdr);
}
bool_t reclaimInfoBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_reclaim_info_reply(xdrs, static_cast<vem_reclaim_info_reply *>(body), hdr);
}
bool_t reclaimExtInfoBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_reclaim_ext_info_reply(xdrs, static_cast<vem_reclaim_ext_info_reply *>(body), hdr);
}
bool_t stringBody(XDR *xdrs, void *body, vemHeader *) {
    return xdr_string2(xdrs, static_cast<char **>(body));
}

// The caller's callback table as the kept registration holds it: slot 7 only
// for extended reclaims, slot 8 only with the client-data flag.
vem_callbacks *keptTable(const vem_callbacks *given, int opcode, int32_t flags) {
    auto *t = static_cast<vem_callbacks *>(calloc(1, sizeof(vem_callbacks)));
    if (t == nullptr) return nullptr;
    *t = *given;
    if (opcode != kOpRegisterExt) t->reclaimExt = nullptr;
    if (!(flags & VEM_REG_CLIENTDATA)) t->clientData = nullptr;
    return t;
}

}  // namespace

bool_t xdr_vem_registerreq(XDR *xdrs, vem_registerreq *req, vemHeader *) {
    if (xdrs == nullptr || req == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        xdr_string2(xdrs, &req->clientName);
        xdr_string2(xdrs, &req->clientText);
        req->callbacks = nullptr;
        req->flags = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(req, 0, sizeof(*req));
    if (xdr_string2(xdrs, &req->clientName) && xdr_string2(xdrs, &req->clientText) &&
        xdr_int32_t(xdrs, &req->flags) && xdr_int32_t(xdrs, &req->flagValue))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        free(req->clientName);
        free(req->clientText);
        memset(req, 0, sizeof(*req));
    }
    return FALSE;
}

int xdrsize_vem_registerreq(const vem_registerreq *req) {
    if (req == nullptr) return 0;
    return xdrsize_string2(req->clientName) + xdrsize_string2(req->clientText) + 8;
}

void vem_free_registerreq(vem_registerreq *req) {
    if (req == nullptr) return;
    free(req->clientName);
    free(req->clientText);
    free(req->callbacks);
    free(req);
}

int vem_doregister(vem_handle *h, vem_registerreq *req, vem_allocation_info_reply *allocs,
                   vem_container_info_reply *containers, void *reclaims, int opcode) {
    if (h == nullptr || req == nullptr || allocs == nullptr || containers == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    vem_mutex_lock(&h->mutex);
    bool registered = h->registration != nullptr;
    vem_mutex_unlock(&h->mutex);
    if (registered) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if ((req->flags & VEM_REG_VALUE) && (req->flagValue < 0 || req->flagValue > VEM_REG_VALUE_MAX)) {
        vemerrno = kErrRange;
        return -1;
    }
    if (opcode == kOpRegisterExt) {
        vem_mutex_lock(&h->mutex);
        h->clientFlags |= 2;
        vem_mutex_unlock(&h->mutex);
    }
    // Both registration requests are answered by 5.
    int reqLen = 0;
    int err = 0;
    char *buf = vemFrame(opcode, req, registerBody, xdrsize_vem_registerreq(req), &reqLen, &err);
    if (buf == nullptr) {
        vemerrno = err;
        return -1;
    }
    char *body = nullptr;
    vemHeader hdr;
    int len = callcorekd(h, buf, reqLen, &hdr, &body, kOpRegisterReply);
    free(buf);
    if (len < 0) return -1;
    if (hdr.status != 0) {
        free(body);
        vemerrno = hdr.status;
        return -1;
    }

    auto *kept = static_cast<vem_registerreq *>(calloc(1, sizeof(vem_registerreq)));
    if (kept == nullptr) {
        free(body);
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, body != nullptr ? body : const_cast<char *>(""), static_cast<u_int>(len),
                  XDR_DECODE);
    bool_t ok = xdr_arrayelement(&xdrs, kept, &hdr, registerBody, nullptr) &&
                xdr_arrayelement(&xdrs, allocs, &hdr, allocInfoBody, nullptr) &&
                xdr_arrayelement(&xdrs, containers, &hdr, containerInfoBody, nullptr);
    if (ok && reclaims != nullptr) {
        if (hdr.version < 4) {
            // An older daemon sends no reclaim list.
            if (opcode == kOpRegisterExt)
                memset(reclaims, 0, sizeof(vem_reclaim_ext_info_reply));
            else
                memset(reclaims, 0, sizeof(vem_reclaim_info_reply));
        } else {
            ok = xdr_arrayelement(&xdrs, reclaims, &hdr,
                                  opcode == kOpRegisterExt ? reclaimExtInfoBody : reclaimInfoBody, nullptr);
        }
    }
    xdr_destroy(&xdrs);
    free(body);
    if (!ok) {
        vem_free_registerreq(kept);
        vemerrno = VEME_XDR;
        return -1;
    }
    if (req->callbacks != nullptr &&
        (kept->callbacks = keptTable(req->callbacks, opcode, req->flags)) == nullptr) {
        vem_free_registerreq(kept);
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    if (req->clientName == nullptr && kept->clientName != nullptr &&
        (req->clientName = strdup(kept->clientName)) == nullptr) {
        vem_free_registerreq(kept);
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    // A thread of an earlier registration ends by itself once it sees the
    // closing flag that unregistration set; it is joined before a new one
    // takes its place, so no thread is left unjoined.
    if (req->callbacks != nullptr && h->threadStarted) {
        vem_thread_join(h->thread, nullptr);
        h->threadStarted = 0;
    }
    vem_mutex_lock(&h->mutex);
    h->registration = kept;
    if (req->callbacks != nullptr) h->closing = 0;
    vem_mutex_unlock(&h->mutex);
    if (req->callbacks == nullptr) return 0;
    // No thread of an earlier registration is left to touch the backup: a
    // new registration starts it from its own lists alone.
    clearRecoverData(h);
    initRecoverData(h, allocs, containers);
    if (vem_thread_create(&h->thread, callbacker, h) != 0) {
        vem_mutex_lock(&h->mutex);
        h->registration = nullptr;
        vem_mutex_unlock(&h->mutex);
        vem_free_registerreq(kept);
        h->threadStarted = 0;
        vemerrno = kErrThread;
        return -1;
    }
    h->threadStarted = 1;
    return 0;
}

int vem_register(vem_handle *h, vem_registerreq *req, vem_allocation_info_reply *allocs,
                 vem_container_info_reply *containers) {
    return vem_doregister(h, req, allocs, containers, nullptr, kOpRegister);
}

int vem_register2(vem_handle *h, vem_registerreq *req, vem_allocation_info_reply *allocs,
                  vem_container_info_reply *containers, vem_reclaim_info_reply *reclaims) {
    return vem_doregister(h, req, allocs, containers, reclaims, kOpRegister);
}

int vem_register3(vem_handle *h, vem_registerreq *req, vem_allocation_info_reply *allocs,
                  vem_container_info_reply *containers, void *reclaims) {
    return vem_doregister(h, req, allocs, containers, reclaims, kOpRegisterExt);
}

int vem_unregister(vem_handle *h) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    vem_mutex_lock(&h->mutex);
    char *name = nullptr;
    bool registered = h->registration != nullptr;
    if (registered && h->registration->clientName != nullptr) name = strdup(h->registration->clientName);
    vem_mutex_unlock(&h->mutex);
    if (!registered) {
        vemerrno = kErrUnregistered;
        return -1;
    }
    int bodySize = 4 * (static_cast<int>(name != nullptr ? strlen(name) : 0) + 61) - VEM_HEADER_LEN;
    int rc = vemRequest(h, kOpUnregister, &name, stringBody, bodySize, nullptr, nullptr);
    free(name);
    if (rc < 0) return -1;
    releaseRegistration(h);
    return 0;
}

void releaseRegistration(vem_handle *h) {
    vem_mutex_lock(&h->mutex);
    vem_free_registerreq(h->registration);
    h->registration = nullptr;
    h->closing = 1;
    vem_mutex_unlock(&h->mutex);
}
