#include "grid/kernel/vem_request.h"

#include <cstdlib>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"

int vemRequest(vem_handle *h, int opcode, void *body, vemBodyCodec codec, int bodySize, vemBodyCodec decoder,
               void *rec, char **keepBody, vemHeader *replyHdr) {
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = opcode;
    size_t size = VEM_HEADER_LEN + static_cast<size_t>(bodySize > 0 ? bodySize : 0);
    char *req = static_cast<char *>(calloc(1, size));
    if (req == nullptr) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, req, static_cast<u_int>(size), XDR_ENCODE);
    bool_t ok = xdr_encodemsg(&xdrs, body, &hdr, codec);
    int total = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (!ok) {
        free(req);
        vemerrno = VEME_XDR;
        return -1;
    }
    char *reply = nullptr;
    int len = callcorekd(h, req, total, &hdr, &reply, opcode + 1);
    free(req);
    if (len < 0) return -1;
    if (hdr.status != 0) {
        free(reply);
        vemerrno = hdr.status;
        return -1;
    }
    if (replyHdr != nullptr) *replyHdr = hdr;
    if (keepBody != nullptr) {
        *keepBody = reply;
        return len;
    }
    if (decoder != nullptr) {
        xdrmem_create(&xdrs, reply != nullptr ? reply : const_cast<char *>(""), static_cast<u_int>(len),
                      XDR_DECODE);
        ok = decoder(&xdrs, rec, &hdr);
        xdr_destroy(&xdrs);
    }
    free(reply);
    if (!ok) {
        vemerrno = VEME_XDR;
        return -1;
    }
    return 0;
}
