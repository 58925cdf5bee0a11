// Group entries of job records; see batch/jobmsg/msg_jobgroup.h.
#include "batch/jobmsg/msg_jobgroup.h"

#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// Smallest wire form of one item: its length word, an empty name and five
// words.
constexpr uint64_t kItemBytes = 28;

// Works on a half-decoded group too: the item array comes from calloc, so items that were never
// reached have null names. With a null array numItems is not looked at, so it may still be unset.
// The count itself is left to the caller.
void releaseGroup(jobInfoGroup *group, VQDHeader *hdr) {
    free(group->name);
    group->name = nullptr;
    if (group->items != nullptr)
        for (int i = 0; i < group->numItems; i++)
            xdr_vqdfree(xdrElemCodecOf<xdr_jobInfoGroupItem>, &group->items[i], hdr);
    free(group->items);
    group->items = nullptr;
}

}  // namespace

bool_t xdr_jobInfoGroupItem(XDR *xdrs, jobInfoGroupItem *item, VQDHeader *hdr) {
    if (item == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(item->name);
        item->name = nullptr;
        return TRUE;
    }
    // The old pointer is dropped, not freed, so a caller that reuses an item must free it first.
    if (xdrs->x_op == XDR_DECODE) item->name = nullptr;
    return xdr_var_string(xdrs, &item->name) && xdr_int(xdrs, &item->itemNum) &&
           xdr_int(xdrs, &item->value1) && xdr_int(xdrs, &item->value2) && xdr_int(xdrs, &item->value3) &&
           xdr_int(xdrs, &item->value4);
}

bool_t xdr_jobInfoGroup(XDR *xdrs, jobInfoGroup *group, VQDHeader *hdr) {
    if (group == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseGroup(group, hdr);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        group->name = nullptr;
        group->items = nullptr;
    }
    bool_t ok = xdr_var_string(xdrs, &group->name) && xdr_int(xdrs, &group->numItems) &&
                xdr_float(xdrs, &group->value);
    const int n = group->numItems;
    // A negative count is refused here because the size check below runs only for positive ones.
    if (ok && decoding && n < 0) ok = FALSE;
    if (ok && decoding && n > 0) {
        // The count is checked against the stream before it sizes an allocation: 10 items need at
        // least 10 * 28 = 280 bytes.
        ok = jobmsgCountFits_(xdrs, n, kItemBytes) &&
             (group->items = static_cast<jobInfoGroupItem *>(
                  calloc(static_cast<size_t>(n), sizeof(jobInfoGroupItem)))) != nullptr;
    } else if (ok && !decoding && n > 0 && group->items == nullptr) {
        // Refuses to encode a count that has no array behind it, which the loop below would
        // otherwise dereference.
        ok = FALSE;
    }
    // After a failure `n` may be meaningless, so `ok` is tested before it.
    for (int i = 0; ok && i < n; i++)
        ok = xdr_arrayElement(xdrs, &group->items[i], hdr, xdrElemCodecOf<xdr_jobInfoGroupItem>);
    // Only a decode cleans up; a failed encode must leave the caller's group intact.
    if (!ok && decoding) {
        releaseGroup(group, hdr);
        group->numItems = 0;
    }
    return ok;
}
