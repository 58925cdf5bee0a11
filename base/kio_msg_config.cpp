#include "base/kio_msg_config.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The line count and lines are on the wire from this header version on.
const unsigned kExtraTextsVersion = 18;

// Decoding checks every length and count against what a memory stream still
// holds before it allocates, so a hostile count cannot ask for more memory
// than the message itself could carry. Memory streams are recognised by
// their operations table (one for aligned and one for unaligned buffers).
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

bool streamHolds(const XDR *xdrs, uint64_t bytes) {
    if (!isMemoryStream(xdrs)) return true;
    return bytes <= xdrs->x_handy;
}

// A text of any length: length word, bytes, zero fill. Decoding allocates
// length + 1 bytes; encoding refuses a null text; freeing releases it.
bool_t xdrVarString(XDR *xdrs, char **text) {
    switch (xdrs->x_op) {
    case XDR_FREE:
        free(*text);
        *text = nullptr;
        return TRUE;
    case XDR_ENCODE: {
        if (*text == nullptr) return FALSE;
        size_t len = strlen(*text);
        if (len >= UINT32_MAX) return FALSE;
        u_int n = static_cast<u_int>(len);
        return xdr_u_int(xdrs, &n) && xdr_opaque(xdrs, *text, n);
    }
    case XDR_DECODE: {
        *text = nullptr;
        u_int n = 0;
        if (!xdr_u_int(xdrs, &n) || n == UINT32_MAX || !streamHolds(xdrs, n)) return FALSE;
        auto *buf = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
        if (buf == nullptr) return FALSE;
        if (!xdr_opaque(xdrs, buf, n)) {
            free(buf);
            return FALSE;
        }
        buf[n] = '\0';
        *text = buf;
        return TRUE;
    }
    }
    return FALSE;
}

// The file name travels as a string of at most 255 bytes, so that it fits
// the record's field with its terminator.
bool_t xdrFileName(XDR *xdrs, char *name) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_ENCODE && strnlen(name, VQD_CONFFILE_NAMELEN) >= VQD_CONFFILE_NAMELEN) return FALSE;
    if (xdrs->x_op == XDR_DECODE) name[0] = '\0';
    return xdr_string(xdrs, &name, VQD_CONFFILE_NAMELEN - 1);
}

void freeExtraTexts(vqdConfFile *rec) {
    if (rec->extraTexts != nullptr) {
        for (int i = 0; i < rec->extraCount; ++i) free(rec->extraTexts[i]);
        free(rec->extraTexts);
        rec->extraTexts = nullptr;
    }
}

bool_t codeExtraTexts(XDR *xdrs, vqdConfFile *rec) {
    if (xdrs->x_op == XDR_ENCODE) {
        if (rec->extraTexts == nullptr) return FALSE;
        for (int i = 0; i < rec->extraCount; ++i) {
            if (!xdrVarString(xdrs, &rec->extraTexts[i])) return FALSE;
        }
        return TRUE;
    }
    // Decoding: every text takes at least its length word.
    rec->extraTexts = nullptr;
    if (!streamHolds(xdrs, static_cast<uint64_t>(rec->extraCount) * 4)) return FALSE;
    auto **texts = static_cast<char **>(calloc(static_cast<size_t>(rec->extraCount), sizeof(char *)));
    if (texts == nullptr) return FALSE;
    rec->extraTexts = texts;
    for (int i = 0; i < rec->extraCount; ++i) {
        if (!xdrVarString(xdrs, &texts[i])) return FALSE;
    }
    return TRUE;
}

bool_t decodeFailed(vqdConfFile *rec) {
    free(rec->content);
    rec->content = nullptr;
    freeExtraTexts(rec);
    rec->extraCount = 0;
    return FALSE;
}

}  // namespace

bool_t xdr_vqdConfFile(XDR *xdrs, vqdConfFile *rec, RUKHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr || hdr == nullptr) return FALSE;

    if (xdrs->x_op == XDR_FREE) {
        free(rec->content);
        rec->content = nullptr;
        freeExtraTexts(rec);
        return TRUE;
    }
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        rec->content = nullptr;
        rec->extraTexts = nullptr;
    }

    if (!xdrFileName(xdrs, rec->fileName)) return FALSE;
    if (!xdr_int(xdrs, &rec->contentLen)) return FALSE;
    if (rec->contentLen >= 1 && !xdrVarString(xdrs, &rec->content))
        return decoding ? decodeFailed(rec) : FALSE;

    if (hdr->version < kExtraTextsVersion) {
        if (decoding) rec->extraCount = -1;
        return TRUE;
    }
    if (!xdr_int(xdrs, &rec->extraCount)) return decoding ? decodeFailed(rec) : FALSE;
    if (rec->extraCount > 0 && !codeExtraTexts(xdrs, rec)) return decoding ? decodeFailed(rec) : FALSE;
    return TRUE;
}
