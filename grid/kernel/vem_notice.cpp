#include "grid/kernel/vem_notice.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_xdr.h"

namespace {

// Bound of one text: its XDR size, or 4 more.
int textBound(const char *s) {
    return s == nullptr ? 8 : static_cast<int>(((strlen(s) + 1) & ~size_t(3)) + 8);
}

}  // namespace

bool_t xdr_containerstatechg(XDR *xdrs, vem_containerstatechg *rec, vemHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_containerstatechg(rec);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(rec, 0, sizeof(*rec));
    if (xdr_string2(xdrs, &rec->containerId) && xdr_int32_t(xdrs, &rec->state) &&
        xdr_string2(xdrs, &rec->containerText) && xdr_string2(xdrs, &rec->clientName) &&
        xdr_int32_t(xdrs, &rec->detail1) && xdr_int32_t(xdrs, &rec->detail2))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) vem_clear_containerstatechg(rec);
    return FALSE;
}

bool_t xdr_hoststatechange(XDR *xdrs, vem_hoststatechange *rec, vemHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_hoststatechange(rec);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(rec, 0, sizeof(*rec));
    if (xdr_string2(xdrs, &rec->host) && xdr_int32_t(xdrs, &rec->state) && xdr_string2(xdrs, &rec->allocId) &&
        xdr_string2(xdrs, &rec->clientName) && xdr_string2(xdrs, &rec->consumer) &&
        xdr_int32_t(xdrs, &rec->slots))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) vem_clear_hoststatechange(rec);
    return FALSE;
}

bool_t xdr_datachgnotify(XDR *xdrs, vem_datachgnotify *rec, vemHeader *) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) memset(rec, 0, sizeof(*rec));
    return xdr_int32_t(xdrs, &rec->dataKind);
}

vem_containerstatechg *xdr_containerstatechg_a(XDR *xdrs, vemHeader *hdr) {
    return vemDecodeNew(xdrs, hdr, xdr_containerstatechg);
}

vem_hoststatechange *xdr_hoststatechange_a(XDR *xdrs, vemHeader *hdr) {
    return vemDecodeNew(xdrs, hdr, xdr_hoststatechange);
}

vem_datachgnotify *xdr_clientdatanotify_a(XDR *xdrs, vemHeader *hdr) {
    return vemDecodeNew(xdrs, hdr, xdr_datachgnotify);
}

int xdrsize_containerstatechg(const vem_containerstatechg *rec) {
    if (rec == nullptr) return 0;
    return textBound(rec->containerId) + textBound(rec->containerText) + textBound(rec->clientName) + 12;
}

int xdrsize_hoststatechange(const vem_hoststatechange *rec) {
    if (rec == nullptr) return 0;
    return textBound(rec->host) + textBound(rec->allocId) + textBound(rec->clientName) +
           textBound(rec->consumer) + 8;
}

int xdrsize_datachgnotify(const vem_datachgnotify *rec) { return rec == nullptr ? 0 : 4; }

void vem_clear_containerstatechg(vem_containerstatechg *rec) {
    if (rec == nullptr) return;
    free(rec->containerId);
    free(rec->containerText);
    free(rec->clientName);
    rec->containerId = rec->containerText = rec->clientName = nullptr;
}

void vem_free_containerstatechg(vem_containerstatechg *rec) {
    vem_clear_containerstatechg(rec);
    free(rec);
}

void vem_clear_hoststatechange(vem_hoststatechange *rec) {
    if (rec == nullptr) return;
    free(rec->host);
    free(rec->allocId);
    free(rec->clientName);
    free(rec->consumer);
    rec->host = rec->allocId = rec->clientName = rec->consumer = nullptr;
}

void vem_free_hoststatechange(vem_hoststatechange *rec) {
    vem_clear_hoststatechange(rec);
    free(rec);
}

void vem_clear_datachgnotify(vem_datachgnotify *) {}

void vem_free_datachgnotify(vem_datachgnotify *rec) { free(rec); }
