// Null-safe text routines; see batch/jobmsg/var_string.h.
#include "batch/jobmsg/var_string.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/wire/xdr_prim.h"

// Codes a single text in each XDR direction, with a null pointer sent as a length word of 0. The
// first routine does its own decoding: it reads the length, allocates to fit, then rewinds and
// reads the text whole. The second handles only a null on encoding and leaves the rest to
// xdr_var_string.
bool_t xdr_VAR_stringA(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr) return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            free(*text);
            *text = nullptr;
            return TRUE;
        case XDR_ENCODE: {
            char empty[] = "";
            char *p = *text != nullptr ? *text : empty;
            if (!xdr_string(xdrs, &p, UINT_MAX - 1)) {
                vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "xdr_VAR_stringA",
                          "xdr_string");
                return FALSE;
            }
            return TRUE;
        }
        case XDR_DECODE: {
            *text = nullptr;
            u_int pos = xdr_getpos(xdrs);
            u_int len = 0;
            if (!xdr_u_int(xdrs, &len)) return FALSE;
            // The bound keeps len + 1 from wrapping, and the stream check refuses a huge claimed
            // length before memory is allocated for it.
            if (len >= UINT_MAX - 1 || !xdrStreamHolds(xdrs, len)) return FALSE;
            auto *buf = static_cast<char *>(calloc(static_cast<size_t>(len) + 1, 1));
            if (buf == nullptr) return FALSE;
            // The rewind is needed because xdr_string reads the length word itself. For a length
            // of 5 it fills the 6 bytes of buf in place, as buf is not null.
            if (!xdr_setpos(xdrs, pos) || !xdr_string(xdrs, &buf, len + 1)) {
                free(buf);
                vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "xdr_VAR_stringA",
                          "xdr_string");
                return FALSE;
            }
            *text = buf;
            return TRUE;
        }
    }
    return FALSE;
}

bool_t xdr_var_string2(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr) return FALSE;
    if (xdrs->x_op == XDR_ENCODE && *text == nullptr) {
        u_int zero = 0;
        return xdr_u_int(xdrs, &zero);
    }
    return xdr_var_string(xdrs, text);
}
