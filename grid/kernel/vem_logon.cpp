#include "grid/kernel/vem_logon.h"

#include <cstdlib>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"

int sec_init = 0;

namespace {

const int kOpLogoff = 94;

}  // namespace

int vem_logoff(vem_handle *h) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if (h->secCtx == nullptr) return 0;
    char req[VEM_HEADER_LEN] = {};
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = kOpLogoff;
    XDR xdrs;
    xdrmem_create(&xdrs, req, sizeof(req), XDR_ENCODE);
    bool_t ok = xdr_header(&xdrs, &hdr);
    int len = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (!ok) {
        vemerrno = VEME_XDR;
        return -1;
    }
    if (callcorekd(h, req, len, &hdr, nullptr, kOpLogoff + 1) < 0) {
        vemerrno = VEME_NO_CLUSTER;
        return -1;
    }
    if (hdr.status != 0) {
        vemerrno = hdr.status;
        return -1;
    }
    if (sec_client_finalize(&h->secCtx) != 0) {
        vemerrno = VEME_AUTH;
        return -1;
    }
    h->credLifetime = 0;
    return 0;
}
