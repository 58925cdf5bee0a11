// Codec and size of the authentication block; see auth_block.h.
#include "base/wire/auth_block.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"

namespace {

bool hasToken(int32_t kind) {
    return kind == VQD_AUTH_DATA || kind == VQD_AUTH_IDGATE || kind == VQD_AUTH_TICKET;
}

bool_t codeUserName(XDR *xdrs, vqdAuth *auth) {
    char *name = auth->userName;
    // The name lives in the block itself: nothing to release.
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        name[0] = '\0';
        // The field keeps a terminator, so 39 bytes is the longest name taken.
        return xdr_string(xdrs, &name, VQD_AUTH_NAMELEN - 1);
    }
    if (xdrs->x_op == XDR_ENCODE && memchr(name, '\0', VQD_AUTH_NAMELEN) == nullptr) return FALSE;
    return xdr_string(xdrs, &name, VQD_AUTH_NAMELEN);
}

bool_t encodeToken(XDR *xdrs, vqdAuthToken *tok) {
    if (tok->len < 0 || (tok->len > 0 && tok->data == nullptr)) return FALSE;
    u_int count = static_cast<u_int>(tok->len);
    if (!xdr_int(xdrs, &tok->len) || !xdr_u_int(xdrs, &count)) return FALSE;
    return count == 0 || xdr_opaque(xdrs, tok->data, count);
}

// The length, then the opaque count (at most the length) and the bytes. Both
// are checked against what may still arrive before anything is allocated.
bool_t decodeToken(XDR *xdrs, vqdAuthToken *tok) {
    tok->data = nullptr;
    if (!xdr_int(xdrs, &tok->len)) return FALSE;
    if (tok->len < 0 || static_cast<uint32_t>(tok->len) > VQD_MAX_BODY_LEN) return FALSE;
    u_int count = 0;
    if (!xdr_u_int(xdrs, &count)) return FALSE;
    if (count > static_cast<u_int>(tok->len) || !xdrStreamHolds(xdrs, count)) return FALSE;
    auto *data = static_cast<char *>(malloc(static_cast<size_t>(count) + 1));
    if (data == nullptr) return FALSE;
    if (count > 0 && !xdr_opaque(xdrs, data, count)) {
        free(data);
        return FALSE;
    }
    data[count] = '\0';
    tok->data = data;
    tok->len = static_cast<int32_t>(count);
    return TRUE;
}

bool_t codeToken(XDR *xdrs, vqdAuthToken *tok) {
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return encodeToken(xdrs, tok);
    case XDR_DECODE:
        return decodeToken(xdrs, tok);
    case XDR_FREE:
        free(tok->data);
        tok->data = nullptr;
        return TRUE;
    }
    return FALSE;
}

}  // namespace

bool_t xdr_vqdAuth(XDR *xdrs, vqdAuth *auth, VQDHeader *hdr) {
    if (xdrs == nullptr || auth == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE && hdr == nullptr) return FALSE;
    if (!xdr_int(xdrs, &auth->uid) || !xdr_int(xdrs, &auth->gid)) return FALSE;
    if (!codeUserName(xdrs, auth)) return FALSE;
    if (!xdr_int(xdrs, &auth->kind)) return FALSE;
    if (hasToken(auth->kind)) {
        if (!codeToken(xdrs, &auth->k.authToken)) return FALSE;
    } else if (!xdr_arrayElement(xdrs, &auth->k.filler, hdr, xdrElemCodecOf<xdr_int>)) {
        return FALSE;
    }
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        auth->options = VQD_AUTH_OPTIONS;
        return xdr_int(xdrs, &auth->options);
    case XDR_DECODE:
        if (hdr->version < VQD_AUTH_OPTIONS_VERSION) {
            auth->options = -1;
            return TRUE;
        }
        return xdr_int(xdrs, &auth->options);
    case XDR_FREE:
        return TRUE;
    }
    return FALSE;
}

int xdr_vqdAuthSize(const vqdAuth *auth) {
    if (auth == nullptr) return 0;
    const int nameLen = static_cast<int>(strnlen(auth->userName, VQD_AUTH_NAMELEN)) & ~3;
    int64_t size = nameLen + 36;
    if (hasToken(auth->kind)) {
        const int32_t len = auth->k.authToken.len > 0 ? auth->k.authToken.len : 0;
        size += (len & ~3) + 12;
    } else {
        size += 8;
    }
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}
