#include "grid/kernel/vem_linger.h"

#include <cstdlib>

#include "grid/kernel/vem_xdr.h"

bool_t xdr_vem_lingertag(XDR *xdrs, vem_lingertag **place, vemHeader *) {
    if (xdrs == nullptr || place == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_free_lingertag(*place);
        *place = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *place = static_cast<vem_lingertag *>(calloc(1, sizeof(vem_lingertag)));
        if (*place == nullptr) return FALSE;
    }
    vem_lingertag *tag = *place;
    if (tag == nullptr) return FALSE;
    if (xdr_string2(xdrs, &tag->tagText1) && xdr_string2(xdrs, &tag->tagText2)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        vem_free_lingertag(tag);
        *place = nullptr;
    }
    return FALSE;
}

int xdrsize_vem_lingertag(const vem_lingertag *tag) {
    if (tag == nullptr) return 0;
    return xdrsize_string2(tag->tagText1) + xdrsize_string2(tag->tagText2);
}

void vem_free_lingertag(vem_lingertag *tag) {
    if (tag == nullptr) return;
    free(tag->tagText1);
    free(tag->tagText2);
    free(tag);
}

const char *lingerstate2str(int state) {
    static const char *const names[] = {"NULL", "IDLE", "RESTORING", "CLEANUP"};
    return state < 0 || state > 3 ? "unknown state" : names[state];
}
