// Requeue exit-value lists on the wire; see batch/jobmsg/msg_requeue.h.
#include "batch/jobmsg/msg_requeue.h"

#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// Smallest wire form of one entry: its length word and three words.
constexpr uint64_t kEntryBytes = 16;

void releaseEntries(requeue *list) {
    // Only the array is released and nulled; numReqValues keeps its value, so callers that need a
    // consistent pair reset the count themselves.
    free(list->reqValues);
    list->reqValues = nullptr;
}

}  // namespace

bool_t xdr_requeueExitValue(XDR *xdrs, requeueEStruct *ent, VQDHeader *) {
    if (!xdr_int(xdrs, &ent->type) || !xdr_int(xdrs, &ent->value) || !xdr_int(xdrs, &ent->inUse)) {
        jobmsgLogFail_("xdr_requeueExitValue", "xdr_int");
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_requeue(XDR *xdrs, requeue *list, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        releaseEntries(list);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) list->reqValues = nullptr;
    if (!xdr_int(xdrs, &list->numReqValues)) {
        jobmsgLogFail_("xdr_requeue", "xdr_int");
        return FALSE;
    }
    const int n = list->numReqValues;
    // A count of 0 or less is kept as it is, and a decoded record then has a null array.
    if (n <= 0) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        // The test precedes calloc, so the size of the allocation is bounded by what the stream
        // can still hold. Three entries, for example, need at least 48 bytes.
        if (!jobmsgCountFits_(xdrs, n, kEntryBytes)) {
            list->numReqValues = 0;
            return FALSE;
        }
        list->reqValues =
            static_cast<requeueEStruct *>(calloc(static_cast<size_t>(n), sizeof(requeueEStruct)));
        if (list->reqValues == nullptr) {
            list->numReqValues = 0;
            return FALSE;
        }
    } else if (list->reqValues == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &list->reqValues[i], hdr, xdrElemCodecOf<xdr_requeueExitValue>)) {
            jobmsgLogFail2_("xdr_requeue", "xdr_arrayElement", "xdr_requeueExitValues");
            // Only a decoder owns the entries at this point; on encoding they belong to the caller
            // and must survive the failure.
            if (xdrs->x_op == XDR_DECODE) {
                releaseEntries(list);
                list->numReqValues = 0;
            }
            return FALSE;
        }
    }
    return TRUE;
}
