#include "grid/kernel/vem_xdr.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"

uint32_t vem_header_version = 0x10000;

bool_t xdr_string2(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr) return FALSE;
    // A decoded length is checked against what the stream still holds
    // before anything is allocated.
    if (xdrs->x_op != XDR_ENCODE || *text != nullptr) return xdr_var_string(xdrs, text);
    char empty[] = "";
    char *p = empty;
    return xdr_var_string(xdrs, &p);
}

bool_t xdr_vem_ulongint(XDR *xdrs, uint64_t *value) { return xdr_ulonglong(xdrs, value); }

bool_t xdr_vem_longint(XDR *xdrs, int64_t *value) {
    if (xdrs == nullptr || value == nullptr) return FALSE;
    auto u = static_cast<uint64_t>(*value);
    if (!xdr_ulonglong(xdrs, &u)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *value = static_cast<int64_t>(u);
    return TRUE;
}

bool_t xdr_vem_time_t(XDR *xdrs, int64_t *value) { return xdr_vem_longint(xdrs, value); }

namespace {

struct ElementCall {
    XDR *xdrs;
    void *elem;
    vemHeader *hdr;
    vemBodyCodec codec;
    void *extra;
};

bool_t runElement(void *ctx) {
    auto *c = static_cast<ElementCall *>(ctx);
    if (c->extra != nullptr)
        return reinterpret_cast<vemBodyCodecExt>(reinterpret_cast<void (*)()>(c->codec))(c->xdrs, c->elem,
                                                                                         c->hdr, c->extra);
    return c->codec(c->xdrs, c->elem, c->hdr);
}

}  // namespace

bool_t xdr_arrayelement(XDR *xdrs, void *elem, vemHeader *hdr, vemBodyCodec codec, void *extra) {
    if (codec == nullptr) return FALSE;
    ElementCall call = {xdrs, elem, hdr, codec, extra};
    return xdr_frameElement(xdrs, runElement, &call);
}
