#include "base/wire/xdr_prim.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Header version from which xdr_stringLen2 sends its VarStringSet.
const unsigned kStringLen2SetVersion = 17;
// Header version from which the debug request carries logClass2.
const unsigned kDebugReqClass2Version = 24;
// Names at least this long travel through the VarStringSet.
const size_t kStringLen2LongName = 256;
// Work area of xdr_array_string.
const size_t kArrayStringWork = XDR_ARRAY_STRING_MAXLEN + 1;
// Smallest encoded key-value entry: element length word, flags, key length.
const uint64_t kMinParamEntryBytes = 12;

// Library-owned storage of the debug request decoder.
struct XdrPrimState {
    char *debugHostName = nullptr;  // DEBUGREQ_HOSTNAME_LEN + 1 bytes
    char *debugLogClass2 = nullptr;
};
XdrPrimState g_state;

void resetState() {
    free(g_state.debugHostName);
    free(g_state.debugLogClass2);
    g_state = XdrPrimState{};
}

bool isMemoryStream(const XDR *xdrs) {
    static const void *memOps[2] = {nullptr, nullptr};
    if (memOps[0] == nullptr) {
        alignas(8) static char probe[8];
        XDR aligned, unaligned;
        xdrmem_create(&aligned, probe, 4, XDR_DECODE);
        xdrmem_create(&unaligned, probe + 1, 4, XDR_DECODE);
        memOps[1] = unaligned.x_ops;
        memOps[0] = aligned.x_ops;
    }
    const void *ops = xdrs->x_ops;
    return ops == memOps[0] || ops == memOps[1];
}

// Frames one element; `run` codes the element itself.
template <typename Run>
bool_t frameElement(XDR *xdrs, Run run) {
    if (xdrs == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return run();

    u_int start = xdr_getpos(xdrs);
    if (xdrs->x_op == XDR_ENCODE) {
        if (start > UINT_MAX - 4 || !xdr_setpos(xdrs, start + 4)) return FALSE;
        if (!run()) return FALSE;
        u_int end = xdr_getpos(xdrs);
        if (end < start + 4 || end - start > static_cast<u_int>(INT_MAX)) return FALSE;
        int len = static_cast<int>(end - start);
        if (!xdr_setpos(xdrs, start) || !xdr_int(xdrs, &len)) return FALSE;
        return xdr_setpos(xdrs, end);
    }

    int len = 0;
    if (!xdr_int(xdrs, &len)) return FALSE;
    if (len < 4 || !xdrStreamHolds(xdrs, static_cast<uint64_t>(len) - 4)) return FALSE;
    if (static_cast<uint64_t>(start) + static_cast<uint64_t>(len) > UINT_MAX) return FALSE;
    u_int end = start + static_cast<u_int>(len);
    if (!run()) return FALSE;
    // An element that claims fewer bytes than its codec consumed would put
    // the stream back inside it.
    if (xdr_getpos(xdrs) > end) return FALSE;
    return xdr_setpos(xdrs, end);
}

// Decodes a length-counted text into new storage; any stream.
bool_t decodeVarString(XDR *xdrs, char **text) {
    *text = nullptr;
    u_int n = 0;
    if (!xdr_u_int(xdrs, &n)) return FALSE;
    if (n == UINT_MAX || !xdrStreamHolds(xdrs, n)) return FALSE;
    auto *buf = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
    if (buf == nullptr) return FALSE;
    if (n > 0 && !xdr_opaque(xdrs, buf, n)) {
        free(buf);
        return FALSE;
    }
    buf[n] = '\0';
    *text = buf;
    return TRUE;
}

bool_t encodeVarString(XDR *xdrs, char *text) {
    size_t len = strlen(text);
    if (len >= UINT_MAX) return FALSE;
    return xdr_string(xdrs, &text, static_cast<u_int>(len) + 1);
}

// A text as a string of at most `maxlen` bytes in a caller buffer of
// maxlen + 1 bytes; never frees.
bool_t inPlaceString(XDR *xdrs, char *buf, u_int maxlen) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) buf[0] = '\0';
    return xdr_string(xdrs, &buf, maxlen);
}

// Exactly `size` bytes as opaque: the length word, the bytes, zero fill.
// Decoding accepts up to `size` bytes into the cleared field.
bool_t fixedOpaque(XDR *xdrs, void *field, u_int size) {
    if (xdrs == nullptr || field == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) memset(field, 0, size);
    u_int n = size;
    if (!xdr_u_int(xdrs, &n)) return FALSE;
    if (n > size) return FALSE;
    return n == 0 ? TRUE : xdr_opaque(xdrs, static_cast<char *>(field), n);
}

// Size estimate of one text inside a key-value list.
int sizeOfText(const char *s) {
    if (s == nullptr) return 8;
    return static_cast<int>((strlen(s) + 1) & ~static_cast<size_t>(3)) + 8;
}

void releaseEntry(param_entry *e) {
    free(e->key);
    free(e->value);
    free(e->extra);
    e->key = e->value = e->extra = nullptr;
}

}  // namespace

int xdrStreamHolds(const XDR *xdrs, uint64_t bytes) {
    if (xdrs == nullptr || !isMemoryStream(xdrs)) return 1;
    return bytes <= xdrs->x_handy ? 1 : 0;
}

bool_t xdr_arrayElement(XDR *xdrs, void *elem, VQDHeader *hdr, xdrElemCodec codec) {
    if (codec == nullptr) return FALSE;
    return frameElement(xdrs, [&] { return codec(xdrs, elem, hdr); });
}

bool_t xdr_arrayElement(XDR *xdrs, void *elem, VQDHeader *hdr, xdrElemCodecExt codec, void *extra) {
    if (codec == nullptr) return FALSE;
    return frameElement(xdrs, [&] { return codec(xdrs, elem, hdr, extra); });
}

bool_t xdr_frameElement(XDR *xdrs, bool_t (*run)(void *ctx), void *ctx) {
    if (run == nullptr) return FALSE;
    return frameElement(xdrs, [&] { return run(ctx); });
}

void xdr_vqdfree(xdrElemCodec codec, void *rec, VQDHeader *hdr) {
    if (codec == nullptr || rec == nullptr) return;
    XDR xdrs;
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    codec(&xdrs, rec, hdr);
    xdr_destroy(&xdrs);
}

// ---- Texts ----

bool_t xdr_var_string(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        free(*text);
        *text = nullptr;
        return TRUE;
    case XDR_DECODE:
        return decodeVarString(xdrs, text);
    case XDR_ENCODE:
        if (*text == nullptr) return FALSE;
        return encodeVarString(xdrs, *text);
    }
    return FALSE;
}

bool_t xdr_var_string4CallKio(XDR *xdrs, char **text, VQDHeader *) {
    return xdr_var_string(xdrs, text);
}

bool_t xdr_var_errMsg(XDR *xdrs, char **text) {
    if (xdrs == nullptr || text == nullptr) return FALSE;
    if (xdrs->x_op == XDR_ENCODE && *text == nullptr) {
        char empty[] = "";
        return encodeVarString(xdrs, empty);
    }
    return xdr_var_string(xdrs, text);
}

int getXdrStrlen(const char *text) {
    if (text == nullptr) return 4;
    return static_cast<int>((strlen(text) + 7) & ~static_cast<size_t>(3));
}

bool_t xdr_stringLen(XDR *xdrs, stringLen *s, VQDHeader *) {
    if (xdrs == nullptr || s == nullptr || s->name == nullptr || s->len < 0) return FALSE;
    return inPlaceString(xdrs, s->name, static_cast<u_int>(s->len));
}

bool_t xdr_stringLen2(XDR *xdrs, stringLen *s, VQDHeader *hdr) {
    if (xdrs == nullptr || s == nullptr || s->name == nullptr || s->len < 0 || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;

    VarStringSet set;
    set.count = 0;
    if (xdrs->x_op == XDR_DECODE) s->name[0] = '\0';
    if (xdrs->x_op == XDR_ENCODE && strlen(s->name) >= kStringLen2LongName) {
        char empty[kStringLen2LongName + 1] = "";
        if (!inPlaceString(xdrs, empty, kStringLen2LongName)) return FALSE;
        if (!add_VarStringSet(&set, VARSTR_ID_STRINGLEN2, s->name)) {
            freeId_VarStringSet(&set);
            return FALSE;
        }
    } else if (!inPlaceString(xdrs, s->name, static_cast<u_int>(s->len))) {
        return FALSE;
    }

    if (hdr->version < kStringLen2SetVersion) {
        freeId_VarStringSet(&set);
        return TRUE;
    }
    if (!xdr_id_VarStringSet(xdrs, &set)) {
        freeId_VarStringSet(&set);
        return FALSE;
    }
    bool_t ok = TRUE;
    if (xdrs->x_op == XDR_DECODE && set.count > 0 && set.entries[0].type == VARSTR_ID_STRINGLEN2 &&
        set.entries[0].str != nullptr) {
        size_t n = strlen(set.entries[0].str);
        if (n > static_cast<size_t>(s->len)) {
            ok = FALSE;  // the receiver's buffer cannot hold the name
        } else {
            memcpy(s->name, set.entries[0].str, n + 1);
        }
    }
    freeId_VarStringSet(&set);
    return ok;
}

bool_t xdr_array_string(XDR *xdrs, char **array, int maxlen, int count) {
    if (xdrs == nullptr || maxlen < 0) return FALSE;
    if (count <= 0) return TRUE;
    if (array == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        for (int i = 0; i < count; i++) {
            free(array[i]);
            array[i] = nullptr;
        }
        return TRUE;
    case XDR_ENCODE:
        for (int i = 0; i < count; i++) {
            if (!xdr_string(xdrs, &array[i], static_cast<u_int>(maxlen))) return FALSE;
        }
        return TRUE;
    case XDR_DECODE: {
        if (maxlen > XDR_ARRAY_STRING_MAXLEN) return FALSE;
        char work[kArrayStringWork];
        for (int i = 0; i < count; i++) {
            char *p = work;
            work[0] = '\0';
            char *copy = nullptr;
            if (xdr_string(xdrs, &p, static_cast<u_int>(maxlen))) copy = strdup(work);
            if (copy == nullptr) {
                for (int j = 0; j < i; j++) {
                    free(array[j]);
                    array[j] = nullptr;
                }
                return FALSE;
            }
            array[i] = copy;
        }
        return TRUE;
    }
    }
    return FALSE;
}

bool_t xdr_passwd(XDR *xdrs, char **data, u_int *len) {
    if (xdrs == nullptr || data == nullptr || len == nullptr) return FALSE;
    return xdr_bytes(xdrs, data, len, 65);
}

// ---- Numbers, ports and addresses ----

bool_t xdr_time_t(XDR *xdrs, time_t *t) {
    if (xdrs == nullptr || t == nullptr) return FALSE;
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*t)));
    if (!xdr_int32_t(xdrs, &v)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *t = static_cast<time_t>(v);
    return TRUE;
}

bool_t xdr_ulonglong(XDR *xdrs, uint64_t *v) {
    if (xdrs == nullptr || v == nullptr) return FALSE;
    u_int low = static_cast<u_int>(*v & 0xFFFFFFFFu);
    u_int high = static_cast<u_int>(*v >> 32);
    if (!xdr_u_int(xdrs, &low) || !xdr_u_int(xdrs, &high)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *v = (static_cast<uint64_t>(high) << 32) | low;
    return TRUE;
}

bool_t xdr_VQDlong(XDR *xdrs, int64_t *v) {
    if (xdrs == nullptr || v == nullptr) return FALSE;
    uint64_t bits = static_cast<uint64_t>(*v);
    int high = static_cast<int>(static_cast<int32_t>(bits >> 32));
    int low = static_cast<int>(static_cast<int32_t>(bits & 0xFFFFFFFFu));
    if (!xdr_int(xdrs, &high) || !xdr_int(xdrs, &low)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        uint64_t hi = static_cast<uint64_t>(static_cast<uint32_t>(high));
        uint64_t lo = static_cast<uint64_t>(static_cast<uint32_t>(low));
        *v = static_cast<int64_t>((hi << 32) | lo);
    }
    return TRUE;
}

bool_t my_xdr_float(XDR *xdrs, float *f) {
    if (xdrs == nullptr || f == nullptr) return FALSE;
    return xdr_float(xdrs, f);
}

bool_t xdr_vqdLimit(XDR *xdrs, vqdLimit *lim) {
    if (xdrs == nullptr || lim == nullptr) return FALSE;
    return xdr_u_int32_t(xdrs, &lim->curl) && xdr_u_int32_t(xdrs, &lim->curh) &&
           xdr_u_int32_t(xdrs, &lim->maxl) && xdr_u_int32_t(xdrs, &lim->maxh);
}

bool_t xdr_portno(XDR *xdrs, uint16_t *port) {
    return fixedOpaque(xdrs, port, sizeof *port);
}

bool_t xdr_address(XDR *xdrs, uint32_t *addr) {
    return fixedOpaque(xdrs, addr, sizeof *addr);
}

// ---- The daemon debug request ----

bool_t xdr_debugReq(XDR *xdrs, debugReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return TRUE;  // decoded texts are the library's

    if (xdrs->x_op == XDR_DECODE) {
        req->logFileName[0] = '\0';
        if (g_state.debugHostName == nullptr) {
            g_state.debugHostName = static_cast<char *>(malloc(DEBUGREQ_HOSTNAME_LEN + 1));
            if (g_state.debugHostName == nullptr) return FALSE;
        }
        req->hostName = g_state.debugHostName;
        req->hostName[0] = '\0';
    } else if (req->hostName == nullptr) {
        return FALSE;
    }

    if (!xdr_int32_t(xdrs, &req->opCode) || !xdr_int32_t(xdrs, &req->level) ||
        !xdr_int32_t(xdrs, &req->logClass) || !xdr_int32_t(xdrs, &req->options))
        return FALSE;
    if (!inPlaceString(xdrs, req->hostName, DEBUGREQ_HOSTNAME_LEN)) return FALSE;
    if (!inPlaceString(xdrs, req->logFileName, DEBUGREQ_LOGFILE_LEN)) return FALSE;

    if (hdr->version >= kDebugReqClass2Version) {
        if (xdrs->x_op == XDR_ENCODE) return xdr_var_string(xdrs, &req->logClass2);
        free(g_state.debugLogClass2);
        g_state.debugLogClass2 = nullptr;
        req->logClass2 = nullptr;
        if (!xdr_var_string(xdrs, &g_state.debugLogClass2)) return FALSE;
        req->logClass2 = g_state.debugLogClass2;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        free(g_state.debugLogClass2);
        g_state.debugLogClass2 = strdup("");
        req->logClass2 = g_state.debugLogClass2;
        if (req->logClass2 == nullptr) return FALSE;
    }
    return TRUE;
}

void xdrPrimCleanup_(void) {
    resetState();
}

// ---- Long texts keyed by type ----

int add_VarStringSet(VarStringSet *set, int type, const char *text) {
    if (set == nullptr || set->count < 0 || set->count >= VAR_STRING_SET_MAX) return 0;
    VarStringEntry &e = set->entries[set->count++];
    e.type = type;
    e.str = strdup(text != nullptr ? text : "");
    return e.str != nullptr ? 1 : 0;
}

bool_t xdr_id_VarStringSet(XDR *xdrs, VarStringSet *set) {
    if (xdrs == nullptr || set == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) set->count = 0;
    if (!xdr_int32_t(xdrs, &set->count)) return FALSE;
    if (set->count < 0 || set->count > VAR_STRING_SET_MAX) {
        if (xdrs->x_op == XDR_DECODE) set->count = 0;
        return FALSE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        for (int i = 0; i < set->count; i++) set->entries[i].str = nullptr;
    }
    for (int i = 0; i < set->count; i++) {
        VarStringEntry &e = set->entries[i];
        if (!xdr_int32_t(xdrs, &e.type) || !xdr_var_string(xdrs, &e.str)) {
            if (xdrs->x_op == XDR_DECODE) {
                freeId_VarStringSet(set);
                set->count = 0;
            }
            return FALSE;
        }
    }
    return TRUE;
}

void freeId_VarStringSet(VarStringSet *set) {
    if (set == nullptr) return;
    int n = set->count < 0 ? 0 : (set->count > VAR_STRING_SET_MAX ? VAR_STRING_SET_MAX : set->count);
    for (int i = 0; i < n; i++) {
        free(set->entries[i].str);
        set->entries[i].str = nullptr;
    }
}

// ---- Key-value lists ----

bool_t xdr_param_entry(XDR *xdrs, param_entry *e) {
    if (xdrs == nullptr || e == nullptr) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        releaseEntry(e);
        return TRUE;
    case XDR_ENCODE:
        e->flags = (e->value != nullptr ? PARAM_VALUE_PRESENT : 0) |
                   (e->extra != nullptr ? PARAM_EXTRA_PRESENT : 0);
        break;
    case XDR_DECODE:
        *e = param_entry{};
        break;
    }
    if (!xdr_int32_t(xdrs, &e->flags) || !xdr_var_string(xdrs, &e->key)) return FALSE;
    if ((e->flags & PARAM_VALUE_PRESENT) && !xdr_var_string(xdrs, &e->value)) return FALSE;
    if ((e->flags & PARAM_EXTRA_PRESENT) && !xdr_var_string(xdrs, &e->extra)) return FALSE;
    return TRUE;
}

int xdrsize_param_entry(const param_entry *e) {
    if (e == nullptr) return 0;
    return 4 + sizeOfText(e->key) + sizeOfText(e->value) + sizeOfText(e->extra);
}

bool_t xdr_PKVPs(XDR *xdrs, PKVPs *list, VQDHeader *hdr) {
    if (xdrs == nullptr || list == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        if (list->params != nullptr) {
            for (int i = 0; i < list->count; i++)
                xdr_vqdfree(xdrElemCodecOf<xdr_param_entry>, &list->params[i], hdr);
        }
        free(list->params);
        free(list->name);
        list->params = nullptr;
        list->name = nullptr;
        return TRUE;
    }

    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) *list = PKVPs{};
    if (!xdr_int32_t(xdrs, &list->count) || !xdr_var_string(xdrs, &list->name)) {
        if (decoding) free_PKVPs(list);
        return FALSE;
    }
    if (list->count <= 0) {
        if (decoding && list->count < 0) {
            free_PKVPs(list);
            return FALSE;
        }
        return TRUE;
    }
    if (decoding) {
        if (!xdrStreamHolds(xdrs, static_cast<uint64_t>(list->count) * kMinParamEntryBytes)) {
            free_PKVPs(list);
            return FALSE;
        }
        list->params = static_cast<param_entry *>(calloc(static_cast<size_t>(list->count), sizeof(param_entry)));
        if (list->params == nullptr) {
            free_PKVPs(list);
            return FALSE;
        }
    } else if (list->params == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < list->count; i++) {
        if (!xdr_arrayElement(xdrs, &list->params[i], hdr, xdrElemCodecOf<xdr_param_entry>)) {
            if (decoding) free_PKVPs(list);  // the calloc'ed rest holds nulls
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_PKVPs(const PKVPs *list) {
    if (list == nullptr) return 0;
    int size = 4 + sizeOfText(list->name);
    if (list->params != nullptr) {
        for (int i = 0; i < list->count; i++) size += xdrsize_param_entry(&list->params[i]) + 4;
    }
    return size;
}

void free_PKVPs(PKVPs *list) {
    if (list == nullptr) return;
    if (list->params != nullptr) {
        for (int i = 0; i < list->count; i++) releaseEntry(&list->params[i]);
    }
    free(list->name);
    list->name = nullptr;
    free(list->params);
    list->params = nullptr;
    list->count = 0;
}

// ---- Opaque blocks ----

bool_t xdr_lenData(XDR *xdrs, lenData *d) {
    if (xdrs == nullptr || d == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(d->data);
        d->data = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) d->data = nullptr;
    if (!xdr_int32_t(xdrs, &d->len)) return FALSE;
    if (d->len < 0) return FALSE;
    if (d->len == 0) {
        if (xdrs->x_op == XDR_DECODE) d->data = nullptr;
        return TRUE;
    }
    u_int n = static_cast<u_int>(d->len);
    if (xdrs->x_op == XDR_DECODE) {
        if (!xdrStreamHolds(xdrs, n)) return FALSE;
        d->data = static_cast<char *>(calloc(n, 1));
        if (d->data == nullptr) return FALSE;
    } else if (d->data == nullptr) {
        return FALSE;
    }
    if (!xdr_bytes(xdrs, &d->data, &n, static_cast<u_int>(d->len))) {
        if (xdrs->x_op == XDR_DECODE) {
            free(d->data);
            d->data = nullptr;
        }
        return FALSE;
    }
    return TRUE;
}
