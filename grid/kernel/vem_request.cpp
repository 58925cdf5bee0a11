#include "grid/kernel/vem_request.h"

#include <cstdlib>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"

char *vemFrame(int opcode, void *body, vemBodyCodec codec, int bodySize, int *len, int *err) {
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = opcode;
    size_t size = VEM_HEADER_LEN + static_cast<size_t>(bodySize > 0 ? bodySize : 0);
    char *buf = static_cast<char *>(calloc(1, size));
    if (buf == nullptr) {
        *err = VEME_NO_MEM;
        return nullptr;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(size), XDR_ENCODE);
    bool_t ok = xdr_encodemsg(&xdrs, body, &hdr, codec);
    *len = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (!ok) {
        free(buf);
        *err = VEME_XDR;
        return nullptr;
    }
    return buf;
}

int vemRequest(vem_handle *h, int opcode, void *body, vemBodyCodec codec, int bodySize, vemBodyCodec decoder,
               void *rec, char **keepBody, vemHeader *replyHdr) {
    int total = 0;
    int err = 0;
    char *req = vemFrame(opcode, body, codec, bodySize, &total, &err);
    if (req == nullptr) {
        vemerrno = err;
        return -1;
    }
    vemHeader hdr;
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
    bool_t ok = TRUE;
    if (decoder != nullptr) {
        XDR xdrs;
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
