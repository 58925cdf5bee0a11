// Helpers the cluster-object codecs share; see batch/objmsg/codec_util.h.
#include "batch/objmsg/codec_util.h"

#include <climits>

namespace objmsg {

// Codes counted text lists, runs of ints and fields that exist only from some header version on.
// The list codec handles the count word, then hands over to the array codec, which needs *count
// set beforehand. The gated routines code a field or, when decoding an older message, store a
// default. The last two routines work on texts without a stream.
bool_t codeTextArray(XDR *xdrs, int32_t *count, char ***texts) {
    switch (xdrs->x_op) {
        case XDR_FREE:
            releaseTextList(count, texts);
            return TRUE;
        case XDR_ENCODE:
            if (*count > 0 && *texts == nullptr) return FALSE;
            for (int i = 0; i < *count; i++)
                if (!xdr_var_string(xdrs, &(*texts)[i])) return FALSE;
            return TRUE;
        case XDR_DECODE: {
            *texts = nullptr;
            int32_t n = *count;
            // Every text takes at least its length word.
            if (!countFits(xdrs, n, 4)) {
                *count = 0;
                return FALSE;
            }
            if (n == 0) return TRUE;
            char **arr = callocArray<char *>(n);
            if (arr == nullptr) {
                *count = 0;
                return FALSE;
            }
            for (int i = 0; i < n; i++) {
                if (!xdr_var_string(xdrs, &arr[i])) {
                    // A failure at index 2 releases texts 0 and 1 before the array itself goes.
                    releaseTexts(arr, i);
                    free(arr);
                    *count = 0;
                    return FALSE;
                }
            }
            *texts = arr;
            return TRUE;
        }
    }
    return FALSE;
}

bool_t codeTextList(XDR *xdrs, int32_t *count, char ***texts) {
    // Freeing skips the count word, because *count must still tell how many texts to release.
    if (xdrs->x_op != XDR_FREE && !xdr_int(xdrs, count)) {
        if (xdrs->x_op == XDR_DECODE) {
            *count = 0;
            *texts = nullptr;
        }
        return FALSE;
    }
    return codeTextArray(xdrs, count, texts);
}

bool_t codeInts(XDR *xdrs, int32_t *v, int n) {
    for (int i = 0; i < n; i++)
        if (!xdr_int(xdrs, &v[i])) return FALSE;
    return TRUE;
}

bool_t gatedInt(XDR *xdrs, const VQDHeader *hdr, int v, int32_t *field, int32_t def) {
    if (gate(xdrs, hdr, v)) return xdr_int(xdrs, field);
    // Encoding passes the gate at every version, so the default is stored only when decoding a
    // header below v.
    if (xdrs->x_op == XDR_DECODE) *field = def;
    return TRUE;
}

bool_t gatedFloat(XDR *xdrs, const VQDHeader *hdr, int v, float *field, float def) {
    if (gate(xdrs, hdr, v)) return xdr_float(xdrs, field);
    if (xdrs->x_op == XDR_DECODE) *field = def;
    return TRUE;
}

bool_t gatedText(XDR *xdrs, const VQDHeader *hdr, int v, char **field, const char *def) {
    if (gate(xdrs, hdr, v)) return xdr_var_string(xdrs, field);
    if (xdrs->x_op != XDR_DECODE) return TRUE;
    *field = nullptr;
    // A null default is a success with a null field; below, a null field means the copy failed.
    if (def == nullptr) return TRUE;
    *field = strdup(def);
    return *field != nullptr;
}

int32_t leadingInt(const char *s) {
    // Parsing in the wider type lets 3000000000 be clamped to INT_MAX instead of being cut by the
    // cast.
    long long v = strtoll(s != nullptr ? s : "", nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(v);
}

unsigned textListSize(int32_t count, char *const *texts) {
    unsigned size = 0;
    // For "abc" and a null text this adds (4 + 8) + 4 = 16 and 8 + 4 = 12, giving 28; a null array
    // gives 0.
    for (int i = 0; texts != nullptr && i < count; i++) size += textSize(texts[i]) + 4;
    return size;
}

}  // namespace objmsg
