#include "rexec/rfile_records.h"

#include <fcntl.h>

#include <cstdlib>
#include <cstring>

#include "base/runtime/rusage.h"
#include "base/wire/xdr_prim.h"
#include "base/wire/xdr_usage.h"

namespace {

const struct {
    int32_t wire;
    int local;
} kFlagTable[] = {{RF_O_WRONLY, O_WRONLY},     {RF_O_RDWR, O_RDWR},     {RF_O_NDELAY, O_NDELAY},
                  {RF_O_NONBLOCK, O_NONBLOCK}, {RF_O_APPEND, O_APPEND}, {RF_O_CREAT, O_CREAT},
                  {RF_O_TRUNC, O_TRUNC},       {RF_O_EXCL, O_EXCL},     {RF_O_NOCTTY, O_NOCTTY},
                  {RF_O_NOCTTY2, O_NOCTTY}};

// Frees and clears a list of pairs.
void freePairs(tiosKeyValue **pairs, int32_t *count) {
    if (*pairs != nullptr)
        for (int i = 0; i < *count; i++) {
            free((*pairs)[i].key);
            free((*pairs)[i].value);
        }
    free(*pairs);
    *pairs = nullptr;
    *count = 0;
}

// The pairs of a list, each an element. Decoding refuses a count the stream
// cannot carry and frees the list on failure.
bool_t xdr_pairs(XDR *xdrs, int32_t *count, tiosKeyValue **pairs, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        freePairs(pairs, count);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *pairs = nullptr;
        if (!xdr_int(xdrs, count)) return FALSE;
        if (*count < 0 || !xdrStreamHolds(xdrs, static_cast<uint64_t>(*count) * 12)) {
            *count = 0;
            return FALSE;
        }
        if (*count > 0 && (*pairs = static_cast<tiosKeyValue *>(
                               calloc(static_cast<size_t>(*count), sizeof(tiosKeyValue)))) == nullptr) {
            *count = 0;
            return FALSE;
        }
    } else if (!xdr_int(xdrs, count)) {
        return FALSE;
    }
    for (int i = 0; i < *count; i++) {
        if (!xdr_arrayElement(xdrs, &(*pairs)[i], hdr, xdrElemCodecOf<xdr_tiosKeyValue>)) {
            if (xdrs->x_op == XDR_DECODE) freePairs(pairs, count);
            return FALSE;
        }
    }
    return TRUE;
}

int stringSize(const char *s) { return s == nullptr ? 8 : 8 + ((static_cast<int>(strlen(s)) + 1) & ~3); }

}  // namespace

int32_t rfFlagsEncode_(int flags) {
    int32_t bits = 0;
    int access = flags & O_ACCMODE;
    for (const auto &f : kFlagTable) {
        if (f.local == O_WRONLY || f.local == O_RDWR) {
            if (access == f.local) bits |= f.wire;
        } else if ((flags & f.local) == f.local) {
            bits |= f.wire;
        }
    }
    return bits;
}

int rfFlagsDecode_(int32_t bits) {
    int flags = 0;
    for (const auto &f : kFlagTable)
        if (bits & f.wire) flags |= f.local;
    return flags;
}

bool_t xdr_ropenReq(XDR *xdrs, ropenReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    VarStringSet set = {};
    if (xdrs->x_op == XDR_ENCODE) {
        char empty[1] = "";
        char *inline_ = req->fn;
        if (strlen(req->fn) > ROPEN_INLINE_MAXLEN) {
            if (!add_VarStringSet(&set, VARSTR_ID_ROPEN_PATH, req->fn)) {
                freeId_VarStringSet(&set);
                return FALSE;
            }
            inline_ = empty;
        }
        int32_t bits = rfFlagsEncode_(req->flags);
        bool_t ok = xdr_string(xdrs, &inline_, ROPEN_INLINE_MAXLEN + 1) && xdr_int(xdrs, &bits) &&
                    xdr_int(xdrs, &req->mode) && (hdr->version < 17 || xdr_id_VarStringSet(xdrs, &set));
        freeId_VarStringSet(&set);
        return ok;
    }
    if (req->fn == nullptr || req->fnArea < 1) return FALSE;
    req->fn[0] = '\0';
    u_int maxInline = static_cast<u_int>(req->fnArea - 1);
    if (maxInline > ROPEN_INLINE_MAXLEN + 1) maxInline = ROPEN_INLINE_MAXLEN + 1;
    char *fn = req->fn;
    int32_t bits = 0;
    if (!xdr_string(xdrs, &fn, maxInline) || !xdr_int(xdrs, &bits) || !xdr_int(xdrs, &req->mode))
        return FALSE;
    req->flags = rfFlagsDecode_(bits);
    if (hdr->version < 17) return TRUE;
    if (!xdr_id_VarStringSet(xdrs, &set)) return FALSE;
    bool_t ok = TRUE;
    if (set.count > 0 && set.entries[0].type == VARSTR_ID_ROPEN_PATH && set.entries[0].str != nullptr) {
        size_t len = strlen(set.entries[0].str);
        if (len >= static_cast<size_t>(req->fnArea))
            ok = FALSE;
        else
            memcpy(req->fn, set.entries[0].str, len + 1);
    }
    freeId_VarStringSet(&set);
    return ok;
}

bool_t xdr_rrdwrReq(XDR *xdrs, rrdwrReq *req, VQDHeader *) {
    return xdr_int(xdrs, &req->fd) && xdr_int(xdrs, &req->len);
}

bool_t xdr_rlseekReq(XDR *xdrs, rlseekReq *req, VQDHeader *) {
    int32_t origin = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        if (req->whence == SEEK_CUR) origin = RF_SEEK_CUR;
        if (req->whence == SEEK_END) origin = RF_SEEK_END;
    }
    if (!xdr_int(xdrs, &req->fd) || !xdr_int(xdrs, &origin) || !xdr_int(xdrs, &req->offset)) return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        req->whence = ((origin & RF_SEEK_CUR) ? SEEK_CUR : 0) | ((origin & RF_SEEK_END) ? SEEK_END : 0);
    return TRUE;
}

bool_t xdr_rfFd(XDR *xdrs, int32_t *fd, VQDHeader *) { return xdr_int(xdrs, fd); }

bool_t xdr_noxdr(XDR *xdrs, int len) {
    XDR_SETPOS(xdrs, static_cast<u_int>(getVqdHeaderLen() + len));
    return TRUE;
}

bool_t xdr_tiosConnect(XDR *xdrs, tiosConnect *rec, VQDHeader *hdr) {
    if (!xdr_int(xdrs, &rec->first)) return FALSE;
    if (xdrs->x_op == XDR_DECODE && hdr->version < 5) {
        rec->second = rec->third = -1;
        return TRUE;
    }
    return xdr_int(xdrs, &rec->second) && xdr_int(xdrs, &rec->third);
}

bool_t xdr_tiosKeyValue(XDR *xdrs, tiosKeyValue *kv, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        free(kv->key);
        free(kv->value);
        kv->key = kv->value = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) kv->key = kv->value = nullptr;
    if (xdr_var_string(xdrs, &kv->key) && xdr_var_string(xdrs, &kv->value)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) xdr_vqdfree(xdrElemCodecOf<xdr_tiosKeyValue>, kv, hdr);
    return FALSE;
}

bool_t xdr_tiosConnectKVP(XDR *xdrs, tiosConnectKVP *rec, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return xdr_pairs(xdrs, &rec->count, &rec->pairs, hdr);
    if (!xdr_int(xdrs, &rec->first) || !xdr_int(xdrs, &rec->second) || !xdr_int(xdrs, &rec->third))
        return FALSE;
    return xdr_pairs(xdrs, &rec->count, &rec->pairs, hdr);
}

bool_t xdr_tiosReplyKVP(XDR *xdrs, tiosReplyKVP *rec, VQDHeader *hdr) {
    return xdr_pairs(xdrs, &rec->count, &rec->pairs, hdr);
}

namespace {
bool_t xdr_rusageElem(XDR *xdrs, vqdRusage *ru, VQDHeader *) { return xdr_vqdRusage(xdrs, ru); }
}  // namespace

bool_t xdr_tiosStatus(XDR *xdrs, tiosStatus *rec, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (!xdr_int(xdrs, &rec->status)) return FALSE;
    if (rec->status != 1) return TRUE;
    if (!xdr_int(xdrs, &rec->value)) return FALSE;
    vqdRusage portable = {};
    if (xdrs->x_op == XDR_ENCODE) vq_ruunix2vqd(&rec->ru, &portable);
    if (!xdr_arrayElement(xdrs, &portable, hdr, xdrElemCodecOf<xdr_rusageElem>)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) vq_ruvqd2unix(&portable, &rec->ru);
    return TRUE;
}

int xdrsize_tiosKeyValue(const tiosKeyValue *kv) {
    return kv == nullptr ? 0 : stringSize(kv->key) + stringSize(kv->value);
}

int xdrsize_tiosConnectKVP(const tiosConnectKVP *rec) {
    if (rec == nullptr) return 0;
    int size = 16;
    for (int i = 0; i < rec->count; i++) size += xdrsize_tiosKeyValue(&rec->pairs[i]) + 4;
    return size;
}

int xdrsize_tiosReplyKVP(const tiosReplyKVP *rec) {
    if (rec == nullptr) return 0;
    int size = 4;
    for (int i = 0; i < rec->count; i++) size += xdrsize_tiosKeyValue(&rec->pairs[i]) + 4;
    return size;
}
