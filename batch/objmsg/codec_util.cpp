// Helpers the cluster-object codecs share; see batch/objmsg/codec_util.h.
#include "batch/objmsg/codec_util.h"

namespace objmsg {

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
    if (xdrs->x_op != XDR_FREE && !xdr_int(xdrs, count)) {
        if (xdrs->x_op == XDR_DECODE) {
            *count = 0;
            *texts = nullptr;
        }
        return FALSE;
    }
    return codeTextArray(xdrs, count, texts);
}

unsigned textListSize(int32_t count, char *const *texts) {
    unsigned size = 0;
    for (int i = 0; texts != nullptr && i < count; i++) size += textSize(texts[i]) + 4;
    return size;
}

}  // namespace objmsg
