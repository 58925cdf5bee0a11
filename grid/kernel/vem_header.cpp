/*
 * Builds and reads the framing of grid messages. xdr_encodemsg joins a header and a body coded by
 * the caller's codec, and xdr_vem_lendata is such a codec for byte blocks. The stream's direction
 * decides whether a codec writes, reads or releases, which lets xdr_vemfree reuse it for cleaning
 * up.
 */
#include "grid/kernel/vem_header.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"

void initheader(vemHeader *hdr) {
    memset(hdr, 0, sizeof(*hdr));
    hdr->version = VEM_HEADER_VERSION;
}

bool_t xdr_header(XDR *xdrs, vemHeader *hdr) {
    return xdr_int32_t(xdrs, &hdr->version) && xdr_int32_t(xdrs, &hdr->opcode) &&
           xdr_int32_t(xdrs, &hdr->length) && xdr_int32_t(xdrs, &hdr->reserved1) &&
           xdr_int32_t(xdrs, &hdr->status) && xdr_int32_t(xdrs, &hdr->options) &&
           xdr_int32_t(xdrs, &hdr->reserved2);
}

bool_t xdr_encodemsg(XDR *xdrs, void *body, vemHeader *hdr, vemBodyCodec codec) {
    if (xdrs == nullptr || hdr == nullptr) return FALSE;
    // The body goes first because the header's length is known only afterwards: a body ending at
    // position 40 gives length 12.
    if (!xdr_setpos(xdrs, VEM_HEADER_LEN)) return FALSE;
    hdr->version = VEM_HEADER_VERSION;
    if (body != nullptr && (codec == nullptr || !codec(xdrs, body, hdr))) return FALSE;
    u_int end = xdr_getpos(xdrs);
    hdr->length = static_cast<int32_t>(end - VEM_HEADER_LEN);
    if (!xdr_setpos(xdrs, 0) || !xdr_header(xdrs, hdr)) return FALSE;
    return xdr_setpos(xdrs, end);
}

bool_t xdr_vem_lendata(XDR *xdrs, vem_lendata *block, vemHeader *) {
    if (block == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(block->data);
        block->data = nullptr;
        block->len = 0;
        return TRUE;
    }
    if (!xdr_int32_t(xdrs, &block->len)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        block->data = nullptr;
        // The bytes can be no more than the stream still holds (memory streams).
        if (block->len < 0 || !xdrStreamHolds(xdrs, static_cast<uint64_t>(block->len))) {
            block->len = 0;
            return FALSE;
        }
        // malloc(0) may return null, which would pass for a failed allocation.
        block->data = static_cast<char *>(malloc(block->len > 0 ? block->len : 1));
        if (block->data == nullptr) {
            block->len = 0;
            return FALSE;
        }
    }
    u_int n = static_cast<u_int>(block->len);
    // The first length is also the limit for the second, as the buffer has room for no more.
    if (!xdr_bytes(xdrs, &block->data, &n, static_cast<u_int>(block->len))) {
        if (xdrs->x_op == XDR_DECODE) {
            free(block->data);
            block->data = nullptr;
            block->len = 0;
        }
        return FALSE;
    }
    return TRUE;
}

int32_t xdrsize_vem_lendata(const vem_lendata *block) {
    if (block == nullptr) return 0;
    // Length 5 gives 4 + 12 = 16, exactly two lengths, 5 bytes and 3 of padding; length 8 gives 20
    // where 16 are used.
    return (block->len & ~3) + 12;
}

void xdr_vemfree(vemBodyCodec codec, void *body, vemHeader *hdr) {
    XDR xdrs;
    // No buffer is needed, since free mode transfers no bytes.
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    codec(&xdrs, body, hdr);
    xdr_destroy(&xdrs);
}
