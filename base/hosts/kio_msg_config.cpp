/*
 * Codes one configuration-file record in the three stream directions: file name, length word, the
 * text when that length is at least 1 and, from version 18, a count with its further texts. The
 * decoder nulls both pointers before it reads, so one helper can release whatever a half-finished
 * decoding has made.
 */
#include "base/hosts/kio_msg_config.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"

namespace {

// The line count and lines are on the wire from this header version on.
const unsigned kExtraTextsVersion = 18;

// The file name travels as a string of at most 255 bytes, so that it fits
// the record's field with its terminator.
bool_t xdrFileName(XDR *xdrs, char *name) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    // The scan stops at 256 bytes, so an unterminated field is refused instead of being read past
    // its end; 255 bytes is the longest name that passes.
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
            if (!xdr_var_string(xdrs, &rec->extraTexts[i])) return FALSE;
        }
        return TRUE;
    }
    // Decoding: every text takes at least its length word.
    rec->extraTexts = nullptr;
    if (!xdrStreamHolds(xdrs, static_cast<uint64_t>(rec->extraCount) * 4)) return FALSE;
    auto **texts = static_cast<char **>(calloc(static_cast<size_t>(rec->extraCount), sizeof(char *)));
    if (texts == nullptr) return FALSE;
    // Attached to the record before the loop, so that decodeFailed can reach the texts already
    // read; the untouched slots are null from calloc and freeing them does nothing.
    rec->extraTexts = texts;
    for (int i = 0; i < rec->extraCount; ++i) {
        if (!xdr_var_string(xdrs, &texts[i])) return FALSE;
    }
    return TRUE;
}

bool_t decodeFailed(vqdConfFile *rec) {
    free(rec->content);
    rec->content = nullptr;
    freeExtraTexts(rec);
    // Cleared last, because freeExtraTexts needs the count as its loop bound.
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
    if (rec->contentLen >= 1 && !xdr_var_string(xdrs, &rec->content))
        return decoding ? decodeFailed(rec) : FALSE;

    if (hdr->version < kExtraTextsVersion) {
        // Distinguishes a peer that cannot send further texts (-1) from one that sent none (0).
        if (decoding) rec->extraCount = -1;
        return TRUE;
    }
    if (!xdr_int(xdrs, &rec->extraCount)) return decoding ? decodeFailed(rec) : FALSE;
    if (rec->extraCount > 0 && !codeExtraTexts(xdrs, rec)) return decoding ? decodeFailed(rec) : FALSE;
    return TRUE;
}
