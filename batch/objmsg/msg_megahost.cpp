// Mega-host and cluster-link replies; see batch/objmsg/msg_megahost.h.
#include "batch/objmsg/msg_megahost.h"

#include <cstdlib>
#include <initializer_list>

#include "base/wire/xdr_prim.h"
#include "batch/objmsg/codec_util.h"

using objmsg::codeElemList;
using objmsg::codeTextList;
using objmsg::textSize;

namespace {

// Smallest wire forms of the reply entries, length word included.
constexpr uint64_t kMegaHostBytes = 4 + 5 * 4 + 13 * 4;
// Element length, name length, then the integer and four floats: 28 bytes.
constexpr uint64_t kResourceBytes = 4 + 4 + 5 * 4;
// Element length, three text lengths, three integers and five counts (three text lists, figures
// and pairs): 48 bytes. A field added to the codec without a change here still leaves a valid
// lower limit; a field removed does not.
constexpr uint64_t kFlMegaHostBytes = 4 + 3 * 4 + 3 * 4 + 5 * 4;

bool_t text(XDR *xdrs, char **t) { return xdr_var_string(xdrs, t); }

bool_t codeFigure(XDR *xdrs, flFigure *f) { return text(xdrs, &f->name) && xdr_float(xdrs, &f->value); }
// Like codeFigure, this also runs with XDR_FREE from codeItems. Either item takes at least 8 bytes
// on the wire, which is the minimum xdr_flMegaHost passes for both.
bool_t codePair(XDR *xdrs, flTextPair *p) { return text(xdrs, &p->key) && text(xdrs, &p->value); }

// A count, then that many items with no element words. Decoding allocates
// the array zero-filled and keeps count and array together even when an item
// fails, so that a free pass of the whole record releases it. Freeing runs
// the item codec over every item.
template <typename T>
bool_t codeItems(XDR *xdrs, int32_t *count, T **arr, bool_t (*item)(XDR *, T *), uint64_t minBytes) {
    if (xdrs->x_op == XDR_FREE) {
        // The count comes from the record, not the stream, and minBytes plays no part, so callers
        // that free may pass 0.
        for (int32_t i = 0; *arr != nullptr && i < *count; i++) item(xdrs, &(*arr)[i]);
        free(*arr);
        *arr = nullptr;
        *count = 0;
        return TRUE;
    }
    // The pointer is cleared before the count is read, so a failed read leaves an empty list and
    // not an old pointer.
    if (xdrs->x_op == XDR_DECODE) *arr = nullptr;
    if (!xdr_int(xdrs, count)) {
        if (xdrs->x_op == XDR_DECODE) *count = 0;
        return FALSE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // Checked before allocating: three items of at least 8 bytes need 24 bytes left in the
        // stream.
        if (!objmsg::countFits(xdrs, *count, minBytes)) {
            *count = 0;
            return FALSE;
        }
        if (*count > 0 && (*arr = objmsg::callocArray<T>(*count)) == nullptr) {
            *count = 0;
            return FALSE;
        }
    } else if (*count > 0 && *arr == nullptr) {
        return FALSE;
    }
    // Items after a failed one are still zero-filled, so the later free pass can run over the full
    // count.
    for (int32_t i = 0; i < *count; i++)
        if (!item(xdrs, &(*arr)[i])) return FALSE;
    return TRUE;
}

// Releases the record through its own codec after a failed decode.
template <auto Codec, typename T>
bool_t failDecode(XDR *xdrs, T *rec, VQDHeader *hdr) {
    // Only a decode owns what it has built so far. When encoding fails the record belongs to the
    // caller and is left as it was.
    if (xdrs->x_op == XDR_DECODE) objmsg::releaseWith<Codec>(rec, hdr);
    return FALSE;
}

// Covers the texts only. The list's count word is part of the constant that each caller adds.
unsigned listSize(int32_t n, char *const *list) {
    unsigned size = 0;
    for (int32_t i = 0; list != nullptr && i < n; i++) size += textSize(list[i]);
    return size;
}

}  // namespace

bool_t xdr_megaHostInfo(XDR *xdrs, megaHostInfo *e, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        if (e == nullptr) return TRUE;
        // Besides the five texts only the two lists own memory; the integers need no release.
        for (char **t : {&e->text1, &e->text2, &e->text3, &e->text4, &e->text5}) objmsg::freeText(t);
        objmsg::releaseTextList(&e->numList1, &e->list1);
        objmsg::releaseTextList(&e->numList2, &e->list2);
        return TRUE;
    }
    // Resetting first means that fields not reached by a failed decode are null or zero when
    // failDecode frees the record.
    if (xdrs->x_op == XDR_DECODE) *e = megaHostInfo{};
    // The chain is the wire order. The lists sit among the integers, list1 after value3 and list2
    // after value5, so moving a field changes the message format.
    if (text(xdrs, &e->text1) && text(xdrs, &e->text2) && text(xdrs, &e->text3) && text(xdrs, &e->text4) &&
        text(xdrs, &e->text5) && xdr_int(xdrs, &e->value1) && xdr_int(xdrs, &e->value2) &&
        xdr_int(xdrs, &e->value3) && codeTextList(xdrs, &e->numList1, &e->list1) &&
        xdr_int(xdrs, &e->value4) && xdr_int(xdrs, &e->value5) &&
        codeTextList(xdrs, &e->numList2, &e->list2) && xdr_int(xdrs, &e->value6) &&
        xdr_int(xdrs, &e->value7) && xdr_int(xdrs, &e->value8) && xdr_int(xdrs, &e->value9) &&
        xdr_int(xdrs, &e->value10) && xdr_int(xdrs, &e->value11))
        return TRUE;
    return failDecode<xdr_megaHostInfo>(xdrs, e, hdr);
}

bool_t xdr_meshgateInfoReply(XDR *xdrs, meshgateInfoReply *r, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_DECODE) *r = meshgateInfoReply{};
    // There is no separate free branch, because the list codec is called for every operation and
    // the list is all this reply owns.
    return codeElemList<xdr_megaHostInfo>(xdrs, hdr, &r->numMegaHosts, &r->megaHosts, kMegaHostBytes);
}

bool_t xdr_mgResourceInfo(XDR *xdrs, mgResourceInfo *e, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        if (e != nullptr) objmsg::freeText(&e->name);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *e = mgResourceInfo{};
    // A failure on one of the numbers comes after the name was decoded, so the name is released
    // through failDecode.
    if (text(xdrs, &e->name) && xdr_int(xdrs, &e->value) && xdr_float(xdrs, &e->figure1) &&
        xdr_float(xdrs, &e->figure2) && xdr_float(xdrs, &e->figure3) && xdr_float(xdrs, &e->figure4))
        return TRUE;
    return failDecode<xdr_mgResourceInfo>(xdrs, e, hdr);
}

bool_t xdr_meshgateResourceReply(XDR *xdrs, meshgateResourceReply *r, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_DECODE) *r = meshgateResourceReply{};
    return codeElemList<xdr_mgResourceInfo>(xdrs, hdr, &r->numResources, &r->resources, kResourceBytes);
}

bool_t xdr_flMegaHost(XDR *xdrs, flMegaHost *e, VQDHeader *hdr) {
    // Null is accepted only for freeing; the other operations use the entry without a test.
    if (xdrs->x_op == XDR_FREE && e == nullptr) return TRUE;
    if (xdrs->x_op == XDR_FREE) {
        for (char **t : {&e->text1, &e->text2, &e->text3}) objmsg::freeText(t);
        objmsg::releaseTextList(&e->numList1, &e->list1);
        objmsg::releaseTextList(&e->numList2, &e->list2);
        objmsg::releaseTextList(&e->numList3, &e->list3);
        // Freeing hands the same item codecs to codeItems that coding uses, so figure names and
        // both texts of a pair are released there.
        codeItems(xdrs, &e->numFigures, &e->figures, codeFigure, 0);
        codeItems(xdrs, &e->numPairs, &e->pairs, codePair, 0);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *e = flMegaHost{};
    if (text(xdrs, &e->text1) && text(xdrs, &e->text2) && text(xdrs, &e->text3) &&
        xdr_int(xdrs, &e->value1) && xdr_int(xdrs, &e->value2) && xdr_int(xdrs, &e->value3) &&
        codeTextList(xdrs, &e->numList1, &e->list1) && codeTextList(xdrs, &e->numList2, &e->list2) &&
        codeTextList(xdrs, &e->numList3, &e->list3) &&
        codeItems(xdrs, &e->numFigures, &e->figures, codeFigure, 8) &&
        codeItems(xdrs, &e->numPairs, &e->pairs, codePair, 8))
        return TRUE;
    return failDecode<xdr_flMegaHost>(xdrs, e, hdr);
}

bool_t xdr_flMegaHostInfo(XDR *xdrs, flMegaHostInfo *info, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        // The record is used without a null test; xdr_flMegaHostInfoReply checks its pointers
        // before it calls this to free.
        objmsg::releaseTextList(&info->numNames, &info->names);
        return codeElemList<xdr_flMegaHost>(xdrs, hdr, &info->numMegaHosts, &info->megaHosts, 0);
    }
    if (xdrs->x_op == XDR_DECODE) *info = flMegaHostInfo{};
    if (codeTextList(xdrs, &info->numNames, &info->names) &&
        codeElemList<xdr_flMegaHost>(xdrs, hdr, &info->numMegaHosts, &info->megaHosts, kFlMegaHostBytes))
        return TRUE;
    // Needed above all when the host list fails after the names were decoded.
    return failDecode<xdr_flMegaHostInfo>(xdrs, info, hdr);
}

bool_t xdr_flMegaHostInfoReply(XDR *xdrs, flMegaHostInfoReply *r, VQDHeader *hdr) {
    switch (xdrs->x_op) {
        case XDR_FREE:
            for (flMegaHostInfo **list : {&r->first, &r->second}) {
                // The contents must go before the structure that holds their pointers. Either half
                // may be null after a failed allocation.
                if (*list != nullptr) xdr_flMegaHostInfo(xdrs, *list, hdr);
                free(*list);
                *list = nullptr;
            }
            return TRUE;
        case XDR_ENCODE:
            // Both halves are required, and this is tested before the first is written. They
            // follow each other with no marker between them.
            return r->first != nullptr && r->second != nullptr && xdr_flMegaHostInfo(xdrs, r->first, hdr) &&
                   xdr_flMegaHostInfo(xdrs, r->second, hdr);
        case XDR_DECODE:
            // Both pointers are assigned before either is checked or decoded, so the free pass
            // after a failure sees new memory or null and never the caller's old values.
            r->first = objmsg::callocArray<flMegaHostInfo>(1);
            r->second = objmsg::callocArray<flMegaHostInfo>(1);
            if (r->first != nullptr && r->second != nullptr && xdr_flMegaHostInfo(xdrs, r->first, hdr) &&
                xdr_flMegaHostInfo(xdrs, r->second, hdr))
                return TRUE;
            return failDecode<xdr_flMegaHostInfoReply>(xdrs, r, hdr);
    }
    // Reached only for an operation other than the three handled above.
    return FALSE;
}

unsigned xdrsize_megaHostInfo(const megaHostInfo *e) {
    if (e == nullptr) return 0;
    // The 112 has to cover eleven integers and two list counts, 52 bytes, and leaves space over.
    // An entry with null texts and empty lists gives 5 * 8 + 112 = 152.
    return textSize(e->text1) + textSize(e->text2) + textSize(e->text3) + textSize(e->text4) +
           textSize(e->text5) + 112 + listSize(e->numList1, e->list1) + listSize(e->numList2, e->list2);
}

unsigned xdrsize_meshgateInfoReply(const meshgateInfoReply *r) {
    if (r == nullptr) return 0;
    unsigned size = 4;
    // Each host adds 4 for its element length word. Two empty hosts give 4 + 2 * 156 = 316.
    for (int32_t i = 0; r->megaHosts != nullptr && i < r->numMegaHosts; i++)
        size += xdrsize_megaHostInfo(&r->megaHosts[i]) + 4;
    return size;
}

// The 20 is the integer and the four floats, so a null name gives 28.
unsigned xdrsize_mgResourceInfo(const mgResourceInfo *e) { return e == nullptr ? 0 : textSize(e->name) + 20; }

unsigned xdrsize_meshgateResourceReply(const meshgateResourceReply *r) {
    if (r == nullptr) return 0;
    unsigned size = 4;
    for (int32_t i = 0; r->resources != nullptr && i < r->numResources; i++)
        size += xdrsize_mgResourceInfo(&r->resources[i]) + 4;
    return size;
}

unsigned xdrsize_flMegaHost(const flMegaHost *e) {
    if (e == nullptr) return 0;
    // The 32 is exactly the three integers and five counts. With null texts and nothing in the
    // lists the result is 24 + 32 = 56.
    unsigned size = textSize(e->text1) + textSize(e->text2) + textSize(e->text3) + 32 +
                    listSize(e->numList1, e->list1) + listSize(e->numList2, e->list2) +
                    listSize(e->numList3, e->list3);
    for (int32_t i = 0; e->figures != nullptr && i < e->numFigures; i++)
        size += textSize(e->figures[i].name) + 4;
    for (int32_t i = 0; e->pairs != nullptr && i < e->numPairs; i++)
        size += textSize(e->pairs[i].key) + textSize(e->pairs[i].value);
    return size;
}

unsigned xdrsize_flMegaHostInfo(const flMegaHostInfo *info) {
    if (info == nullptr) return 0;
    // One 4 is the name count and the other the host count; one empty host then brings the total
    // to 8 + 56 + 4 = 68.
    unsigned size = 4 + listSize(info->numNames, info->names) + 4;
    for (int32_t i = 0; info->megaHosts != nullptr && i < info->numMegaHosts; i++)
        size += xdrsize_flMegaHost(&info->megaHosts[i]) + 4;
    return size;
}

unsigned xdrsize_flMegaHostInfoReply(const flMegaHostInfoReply *r) {
    if (r == nullptr) return 0;
    // A null half counts as 0, although the encoder refuses such a reply. Two empty halves give
    // 16.
    return xdrsize_flMegaHostInfo(r->first) + xdrsize_flMegaHostInfo(r->second);
}
