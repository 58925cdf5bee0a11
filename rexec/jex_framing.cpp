#include "rexec/jex_framing.h"

#include <algorithm>

#include "base/runtime/vq_errno.h"

int currentSN = 0;

int vqSendMsg_(int fd, int opCode, int length, void *body, char *buf, int bufSize, vqdBodyCodec encoder,
               vqdIoFn writeFn, vqdAuth *auth) {
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = static_cast<int16_t>(opCode);
    hdr.refCode = static_cast<uint16_t>(currentSN);
    if (body == nullptr) hdr.length = static_cast<uint32_t>(length);
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(bufSize), XDR_ENCODE);
    int options = body == nullptr ? 1 : 0;
    if (!xdr_encodeMsg(&xdrs, body, &hdr, body != nullptr ? encoder : nullptr, options, auth)) {
        xdr_destroy(&xdrs);
        vqerrno = 1;
        return -1;
    }
    int len = static_cast<int>(XDR_GETPOS(&xdrs));
    xdr_destroy(&xdrs);
    if (writeFn(fd, buf, len) != len) {
        vqerrno = 2;
        return -2;
    }
    return 0;
}

int vqDrainBody_(int fd, uint32_t length, vqdIoFn readFn) {
    if (length > VQD_MAX_BODY_LEN) {
        vqerrno = 2;
        return -1;
    }
    char sink[8192];
    while (length > 0) {
        int n = static_cast<int>(std::min<uint32_t>(length, sizeof(sink)));
        if (readFn(fd, sink, n) != n) {
            vqerrno = 2;
            return -1;
        }
        length -= static_cast<uint32_t>(n);
    }
    return 0;
}

int vqRecvMsg_(int fd, char *buf, int bufSize, VQDHeader *hdr, void *body, vqdBodyCodec decoder,
               vqdIoFn readFn) {
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(bufSize), XDR_DECODE);
    int rc = readDecodeHdr_(fd, buf, readFn, &xdrs, hdr);
    if (rc < 0) {
        xdr_destroy(&xdrs);
        return rc;
    }
    if (hdr->length == 0 || body == nullptr) {
        xdr_destroy(&xdrs);
        return 0;
    }
    if (hdr->length > static_cast<uint32_t>(bufSize)) {
        xdr_destroy(&xdrs);
        vqDrainBody_(fd, hdr->length, readFn);
        vqerrno = 2;
        return -2;
    }
    XDR_SETPOS(&xdrs, 0);
    rc = readDecodeMsg_(fd, buf, hdr, readFn, &xdrs, body, decoder, nullptr);
    xdr_destroy(&xdrs);
    return rc;
}
