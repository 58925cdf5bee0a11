// Small helpers the cluster-object codecs share: version gates, the check of
// a decoded count against what the stream can still carry, text size
// allowances, enum fields, counted text lists and the failure log line.
// Internal to batch/objmsg; not part of the library's interface.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <rpc/xdr.h>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"

namespace objmsg {

// A field of version `v`: coded on encode, and for headers of v or more.
inline bool gate(const XDR *xdrs, const VQDHeader *hdr, int v) {
    return xdrs->x_op == XDR_ENCODE || hdr->version >= v;
}

// A field of version `v` "both ways": coded only for headers of v or more,
// when encoding as well.
inline bool gateBoth(const VQDHeader *hdr, int v) { return hdr->version >= v; }

// True when `count` elements of at least `minBytes` each (plus `extra`
// bytes) can still follow on a decoding stream; false for a negative count
// or a product that overflows.
inline bool countFits(XDR *xdrs, int32_t count, uint64_t minBytes, uint64_t extra = 0) {
    if (count < 0) return false;
    uint64_t total = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(count), minBytes, &total)) return false;
    if (__builtin_add_overflow(total, extra, &total)) return false;
    return xdrStreamHolds(xdrs, total) != 0;
}

// Zero-filled array of n records; null for n <= 0 or when the allocation
// fails (tell the two apart by n).
template <typename T>
T *callocArray(int64_t n) {
    if (n <= 0) return nullptr;
    return static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
}

// Text allowance of the size routines: ((length + 1) with the two low bits
// cleared) + 8, or 8 for none.
inline unsigned textSize(const char *s) {
    if (s == nullptr) return 8;
    return static_cast<unsigned>((strlen(s) + 1) & ~static_cast<size_t>(3)) + 8;
}

// Rounds down to a four-byte boundary.
inline unsigned roundDown4(unsigned n) { return n & ~3u; }

// An enum field as one XDR enum word.
template <typename E>
bool_t codeEnum(XDR *xdrs, E *field) {
    enum_t v = static_cast<enum_t>(*field);
    if (!xdr_enum(xdrs, &v)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *field = static_cast<E>(v);
    return TRUE;
}

// `n` ints in a row.
bool_t codeInts(XDR *xdrs, int32_t *v, int n);

// A field of version v; below the gate a decode stores `def` (texts: a new
// copy of `def`, or null when `def` is null).
bool_t gatedInt(XDR *xdrs, const VQDHeader *hdr, int v, int32_t *field, int32_t def);
bool_t gatedFloat(XDR *xdrs, const VQDHeader *hdr, int v, float *field, float def);
bool_t gatedText(XDR *xdrs, const VQDHeader *hdr, int v, char **field, const char *def);

// The leading decimal integer of a text, 0 when there is none or the text is
// null; clamped to the int range.
int32_t leadingInt(const char *s);

// Stores a new empty text; false when it cannot be allocated.
inline bool newEmptyText(char **text) {
    *text = strdup("");
    return *text != nullptr;
}

inline void freeText(char **text) {
    free(*text);
    *text = nullptr;
}

// Releases the first n texts of the array (nothing for a null array).
inline void releaseTexts(char **texts, int n) {
    if (texts == nullptr) return;
    for (int i = 0; i < n; i++) freeText(&texts[i]);
}

// Releases the n texts and the array, and leaves an empty list.
inline void releaseTextList(int32_t *count, char ***texts) {
    if (*texts != nullptr && *count > 0) releaseTexts(*texts, *count);
    free(*texts);
    *texts = nullptr;
    *count = 0;
}

// The `count` texts of *texts with xdr_var_string; the count itself is coded
// by the caller. Decoding refuses a count the stream cannot carry, allocates
// the array (none for 0) and on a failure releases what it made, leaving
// the count 0 and the array null. Freeing releases texts and array.
bool_t codeTextArray(XDR *xdrs, int32_t *count, char ***texts);

// The count word, then the texts as codeTextArray codes them.
bool_t codeTextList(XDR *xdrs, int32_t *count, char ***texts);

// The size allowance of a counted text list: per text (textSize + 4).
unsigned textListSize(int32_t count, char *const *texts);

// Runs an element codec over the record in the free direction.
template <auto Codec, typename T>
void releaseWith(T *rec, VQDHeader *hdr) {
    xdr_vqdfree(xdrElemCodecOf<Codec>, rec, hdr);
}

// The `count` records of *arr, each one element (xdr_arrayElement) coded
// with Codec; the count itself is coded by the caller. Decoding refuses a
// count the stream cannot carry at `minBytes` per element, allocates the
// array zero-filled (none for 0) and on a failure releases every element and
// the array, leaving the count 0 and the array null. Freeing releases every
// element through the codec, then the array. Codec must free a zero-filled
// record safely.
template <auto Codec, typename T>
bool_t codeElemArray(XDR *xdrs, VQDHeader *hdr, int32_t *count, T **arr, uint64_t minBytes) {
    switch (xdrs->x_op) {
        case XDR_FREE:
            for (int32_t i = 0; *arr != nullptr && i < *count; i++) releaseWith<Codec>(&(*arr)[i], hdr);
            free(*arr);
            *arr = nullptr;
            *count = 0;
            return TRUE;
        case XDR_ENCODE:
            if (*count > 0 && *arr == nullptr) return FALSE;
            for (int32_t i = 0; i < *count; i++)
                if (!xdr_arrayElement(xdrs, &(*arr)[i], hdr, xdrElemCodecOf<Codec>)) return FALSE;
            return TRUE;
        case XDR_DECODE: {
            *arr = nullptr;
            int32_t n = *count;
            if (!countFits(xdrs, n, minBytes)) {
                *count = 0;
                return FALSE;
            }
            if (n == 0) return TRUE;
            T *a = callocArray<T>(n);
            if (a == nullptr) {
                *count = 0;
                return FALSE;
            }
            for (int32_t i = 0; i < n; i++) {
                if (!xdr_arrayElement(xdrs, &a[i], hdr, xdrElemCodecOf<Codec>)) {
                    for (int32_t j = 0; j <= i; j++) releaseWith<Codec>(&a[j], hdr);
                    free(a);
                    *count = 0;
                    return FALSE;
                }
            }
            *arr = a;
            return TRUE;
        }
    }
    return FALSE;
}

// The count word, then the elements as codeElemArray codes them.
template <auto Codec, typename T>
bool_t codeElemList(XDR *xdrs, VQDHeader *hdr, int32_t *count, T **arr, uint64_t minBytes) {
    if (xdrs->x_op != XDR_FREE && !xdr_int(xdrs, count)) {
        if (xdrs->x_op == XDR_DECODE) {
            *count = 0;
            *arr = nullptr;
        }
        return FALSE;
    }
    return codeElemArray<Codec>(xdrs, hdr, count, arr, minBytes);
}

// Logs "<codec>: <step>() failed." at error level.
inline void logFailed(const char *codec, const char *step) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), codec, step);
}

// Logs "<codec>: <step>() failed, <detail>." at error level.
inline void logFailedDetail(const char *codec, const char *step, const char *detail) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 4, "%s: %s() failed, %s."), codec, step, detail);
}

}  // namespace objmsg
