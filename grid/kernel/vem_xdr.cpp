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

int xdrsize_string2(const char *text) {
    if (text == nullptr) return 8;
    return static_cast<int>(((strlen(text) + 1) & ~static_cast<size_t>(3)) + 8);
}

bool vemCountFits(XDR *xdrs, int32_t count) {
    return count >= 0 && xdrStreamHolds(xdrs, static_cast<uint64_t>(count) * 4) != 0;
}

void vem_free_texts(char ***texts, int32_t count) {
    if (texts == nullptr || *texts == nullptr) return;
    for (int32_t i = 0; i < count; i++) free((*texts)[i]);
    free(*texts);
    *texts = nullptr;
}

namespace {

// The texts of a counted list; decoding allocates extra further (null) slots.
bool_t codeTexts(XDR *xdrs, int32_t count, char ***texts, size_t extra) {
    if (xdrs == nullptr || texts == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_texts(texts, count);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *texts = nullptr;
        if (count < 0 || !vemCountFits(xdrs, count)) return FALSE;
        if (count == 0) return TRUE;
        *texts = static_cast<char **>(calloc(static_cast<size_t>(count) + extra, sizeof(char *)));
        if (*texts == nullptr) return FALSE;
    }
    for (int32_t i = 0; i < count; i++) {
        if (!xdr_string2(xdrs, &(*texts)[i])) {
            if (xdrs->x_op == XDR_DECODE) vem_free_texts(texts, count);
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

bool_t xdr_vem_texts(XDR *xdrs, int32_t count, char ***texts) { return codeTexts(xdrs, count, texts, 0); }

bool_t xdr_vem_texts_term(XDR *xdrs, int32_t count, char ***texts) {
    return codeTexts(xdrs, count, texts, 1);
}

bool_t xdr_vem_textlist(XDR *xdrs, int32_t *count, char ***texts) {
    if (xdrs == nullptr || count == nullptr || texts == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_texts(texts, *count);
        *count = 0;
        return TRUE;
    }
    if (!xdr_int(xdrs, count)) return FALSE;
    if (xdr_vem_texts(xdrs, *count, texts)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) *count = 0;
    return FALSE;
}

int xdrsize_texts(char *const *texts, int32_t count) {
    int size = 0;
    for (int32_t i = 0; texts != nullptr && i < count; i++) size += xdrsize_string2(texts[i]);
    return size;
}
