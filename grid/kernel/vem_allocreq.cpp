/*
 * Encodes, decodes, releases and sizes allocation requests and their nested records through XDR.
 * Shared helpers serve the public variants: codeAllocreq handles the request, codePtrList its
 * counted lists and codeSubDemand the sub-demands, with the direction taken from the stream's
 * x_op. What a sub-demand carries is passed down in hdr->options, which codeAllocreq sets for the
 * nested codecs and puts back before it returns. A decode that fails part way releases what it
 * built, so the caller is left with an emptied request or a nulled pointer.
 */
#include "grid/kernel/vem_allocreq.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "grid/kernel/vem_xdr.h"

namespace {

// Read afresh from the global level at each use, so the level has to stay the same between
// decoding a record and releasing or sizing it. Were it lowered in between, the linger tags and
// subText3 would be skipped by the release.
bool apiHasLingerTags() { return vem_header_version >= VEM_API_LINGERTAGS; }

// xdr_arrayelement hands its codec an untyped address. Here that is the address of a pointer slot
// in the list, hence the cast to a double pointer; the codec fills the slot itself when decoding.
bool_t preferHostElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_alloc_prefer_host(xdrs, static_cast<vem_alloc_prefer_host **>(elem), hdr);
}
bool_t lingerTagElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_lingertag(xdrs, static_cast<vem_lingertag **>(elem), hdr);
}
bool_t subDemandElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_alloc_sub_demand_new(xdrs, static_cast<vem_alloc_sub_demand **>(elem), hdr);
}

// The array comes from calloc and is filled in order, so after a decode that stopped early the
// slots beyond the failure are null. The release function therefore has to accept null, as
// freePreferHost does.
template <typename T>
void freePtrArray(T ***arr, int32_t count, void (*release)(T *)) {
    if (*arr == nullptr) return;
    for (int32_t i = 0; i < count; i++) release((*arr)[i]);
    free(*arr);
    *arr = nullptr;
}

void freePreferHost(vem_alloc_prefer_host *ph) {
    if (ph == nullptr) return;
    free(ph->host);
    free(ph);
}

// Codes a counted list of element-framed records held by pointer.
template <typename T>
bool_t codePtrList(XDR *xdrs, int32_t *count, T ***arr, vemHeader *hdr, vemBodyCodec elem) {
    if (!xdr_int(xdrs, count)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        *arr = nullptr;
        // The count comes from the stream, so it is checked before it sizes the calloc. Resetting
        // it to 0 keeps count and array in step for the cleanup that follows a failure.
        if (*count < 0 || !vemCountFits(xdrs, *count)) {
            *count = 0;
            return FALSE;
        }
        // An empty list keeps a null array, so a null array with count 0 is a valid result and not
        // an error.
        if (*count > 0 &&
            (*arr = static_cast<T **>(calloc(static_cast<size_t>(*count), sizeof(T *)))) == nullptr) {
            *count = 0;
            return FALSE;
        }
    }
    // A failure here leaves the array and its full count in place; the caller releases both, which
    // works because undecoded slots are still null.
    for (int32_t i = 0; i < *count; i++)
        if (!xdr_arrayelement(xdrs, &(*arr)[i], hdr, elem, nullptr)) return FALSE;
    return TRUE;
}

// The three switches say which optional parts to release along with the base fields. A part whose
// switch is false is left alone, so the caller must pass true for whatever the record may hold.
void freeSubDemand(vem_alloc_sub_demand *sd, bool hosts, bool tags, bool text3) {
    if (sd == nullptr) return;
    free(sd->subText1);
    free(sd->subText2);
    if (hosts) freePtrArray(&sd->preferHosts, sd->numPreferHosts, freePreferHost);
    if (tags) freePtrArray(&sd->lingerTags, sd->numLingerTags, vem_free_lingertag);
    if (text3) free(sd->subText3);
    free(sd);
}

// The sub-demand in one of its three forms: the base four fields, then the
// optional parts the bits ask for.
bool_t codeSubDemand(XDR *xdrs, vem_alloc_sub_demand **place, vemHeader *hdr, int parts) {
    if (xdrs == nullptr || place == nullptr || hdr == nullptr) return FALSE;
    bool full = apiHasLingerTags();
    if (xdrs->x_op == XDR_FREE) {
        // Releases the same parts that a decode with these bits and this API level would have
        // allocated; the placeholders below the level leave nothing in the record.
        freeSubDemand(*place, parts & VEM_SUBDEM_PREFERHOSTS, (parts & VEM_SUBDEM_LINGERTAGS) && full,
                      (parts & VEM_SUBDEM_TEXT3) && full);
        *place = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE &&
        (*place = static_cast<vem_alloc_sub_demand *>(calloc(1, sizeof(vem_alloc_sub_demand)))) == nullptr)
        return FALSE;
    vem_alloc_sub_demand *sd = *place;
    if (sd == nullptr) return FALSE;
    bool_t ok = xdr_int(xdrs, &sd->slots) && xdr_string2(xdrs, &sd->subText1) &&
                xdr_string2(xdrs, &sd->subText2) && xdr_int(xdrs, &sd->subValue);
    if (ok && (parts & VEM_SUBDEM_PREFERHOSTS))
        ok = codePtrList(xdrs, &sd->numPreferHosts, &sd->preferHosts, hdr, preferHostElem);
    if (ok && (parts & VEM_SUBDEM_LINGERTAGS)) {
        if (full) {
            ok = codePtrList(xdrs, &sd->numLingerTags, &sd->lingerTags, hdr, lingerTagElem);
        } else {
            // Keeps the field positions the same at both API levels: the encoder writes a 0 count,
            // and the decoder reads the number and drops it, so the record's own tag list is not
            // touched.
            int32_t placeholder = 0;
            ok = xdr_int(xdrs, &placeholder);
        }
    }
    if (ok && (parts & VEM_SUBDEM_TEXT3)) {
        if (full) {
            ok = xdr_string2(xdrs, &sd->subText3);
        } else {
            char *placeholder = nullptr;
            ok = xdr_string2(xdrs, &placeholder);
            // When decoding, the placeholder string belongs to this function and not to the
            // record, so it must be released here.
            if (xdrs->x_op == XDR_DECODE) free(placeholder);
        }
    }
    if (!ok && xdrs->x_op == XDR_DECODE) {
        // All parts may be released whatever the bits say, because the record was zeroed on
        // allocation and parts not yet decoded are null with count 0.
        freeSubDemand(sd, true, true, true);
        *place = nullptr;
    }
    return ok;
}

// Serves both request codecs; ext only decides whether the preferred hosts bit in the flags is
// honoured. The options word is borrowed as a side channel to the nested codec, so the way out
// after this point must pass the line that restores it.
bool_t codeAllocreq(XDR *xdrs, vem_allocreq *req, vemHeader *hdr, bool ext) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    int32_t saved = hdr->options;
    // The sub-demands' parts follow from the flags, which a decode has only
    // once the fixed fields are read.
    auto setParts = [&] {
        hdr->options = hdr->version > 5 ? VEM_SUBDEM_LINGERTAGS | VEM_SUBDEM_TEXT3 : 0;
        // With header version 6, ext and flags 40 (8 + 32), the options become 2 + 4 + 1 = 7. With
        // version 5 and the same flags they are 1, and without ext they are 0.
        if (ext && (req->flags & VEM_ALLOC_PREFERHOSTS)) hdr->options |= VEM_SUBDEM_PREFERHOSTS;
    };
    setParts();
    bool_t ok = TRUE;
    if (xdrs->x_op == XDR_FREE) {
        for (char **t : {&req->label, &req->consumer, &req->extraText1, &req->extraText2}) {
            free(*t);
            *t = nullptr;
        }
        // The flag guards the list here as it does in the decode, so the flags must still hold the
        // value they had when the list was built; they are zeroed only after this.
        if (req->flags & VEM_ALLOC_SUBDEMANDS) {
            for (int32_t i = 0; req->subDemands != nullptr && i < req->numSubDemands; i++)
                xdr_vem_alloc_sub_demand_new(xdrs, &req->subDemands[i], hdr);
            free(req->subDemands);
            req->subDemands = nullptr;
        }
        req->numSubDemands = req->minSlots = req->maxSlots = req->flags = req->extraInt = 0;
    } else {
        // Clears the caller's record first, so that cleanup after an early failure finds null
        // pointers and zero flags instead of leftover values.
        if (xdrs->x_op == XDR_DECODE) memset(req, 0, sizeof(*req));
        ok = xdr_string2(xdrs, &req->label) && xdr_string2(xdrs, &req->consumer) &&
             xdr_string2(xdrs, &req->extraText1) && xdr_string2(xdrs, &req->extraText2) &&
             xdr_int(xdrs, &req->minSlots) && xdr_int(xdrs, &req->maxSlots) && xdr_int(xdrs, &req->flags) &&
             xdr_int(xdrs, &req->extraInt);
        setParts();
        if (ok && (req->flags & VEM_ALLOC_SUBDEMANDS))
            ok = codePtrList(xdrs, &req->numSubDemands, &req->subDemands, hdr, subDemandElem);
        if (!ok && xdrs->x_op == XDR_DECODE) {
            // The free path reads nothing from the stream but x_op, so a bare XDR is enough. The
            // nested call saves and restores the options set here, and the outer call then puts
            // back the caller's value.
            XDR freeStream;
            freeStream.x_op = XDR_FREE;
            codeAllocreq(&freeStream, req, hdr, ext);
        }
    }
    hdr->options = saved;
    return ok;
}

}  // namespace

bool_t xdr_vem_alloc_sub_demand_new(XDR *xdrs, vem_alloc_sub_demand **sd, vemHeader *hdr) {
    // The options word is read before codeSubDemand can check its arguments, hence the null test
    // here.
    return codeSubDemand(xdrs, sd, hdr, hdr != nullptr ? hdr->options : 0);
}

bool_t xdr_vem_alloc_sub_demand(XDR *xdrs, vem_alloc_sub_demand **sd, vemHeader *hdr) {
    return codeSubDemand(xdrs, sd, hdr, 0);
}

bool_t xdr_vem_alloc_sub_demand_ext(XDR *xdrs, vem_alloc_sub_demand **sd, vemHeader *hdr) {
    return codeSubDemand(xdrs, sd, hdr, VEM_SUBDEM_PREFERHOSTS);
}

bool_t xdr_vem_alloc_prefer_host(XDR *xdrs, vem_alloc_prefer_host **place, vemHeader *) {
    if (xdrs == nullptr || place == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freePreferHost(*place);
        *place = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE &&
        (*place = static_cast<vem_alloc_prefer_host *>(calloc(1, sizeof(vem_alloc_prefer_host)))) == nullptr)
        return FALSE;
    vem_alloc_prefer_host *ph = *place;
    if (ph == nullptr) return FALSE;
    if (xdr_string2(xdrs, &ph->host) && xdr_int(xdrs, &ph->value1) && xdr_int(xdrs, &ph->value2)) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        freePreferHost(ph);
        *place = nullptr;
    }
    return FALSE;
}

bool_t xdr_vem_host(XDR *xdrs, vem_host *host, vemHeader *) {
    if (xdrs == nullptr || host == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_host(host);
        return TRUE;
    }
    if (xdr_string2(xdrs, &host->host) && xdr_int(xdrs, &host->slots)) return TRUE;
    // The record belongs to the caller's array, so a failed decode only clears its contents.
    if (xdrs->x_op == XDR_DECODE) vem_clear_host(host);
    return FALSE;
}

bool_t xdr_vem_allocreq(XDR *xdrs, vem_allocreq *req, vemHeader *hdr) {
    return codeAllocreq(xdrs, req, hdr, false);
}

bool_t xdr_vem_allocreq_ext(XDR *xdrs, vem_allocreq *req, vemHeader *hdr) {
    return codeAllocreq(xdrs, req, hdr, true);
}

int xdrsize_vem_alloc_sub_demand(const vem_alloc_sub_demand *sd) {
    if (sd == nullptr) return 0;
    // The 12 bytes are three int32 values: slots, subValue and the linger tag count.
    int size = xdrsize_string2(sd->subText1) + xdrsize_string2(sd->subText2) + 12;
    if (!apiHasLingerTags()) return size + 8;
    for (int32_t i = 0; sd->lingerTags != nullptr && i < sd->numLingerTags; i++)
        size += xdrsize_vem_lingertag(sd->lingerTags[i]) + 4;
    return size + xdrsize_string2(sd->subText3);
}

int xdrsize_vem_alloc_sub_demand_ext(const vem_alloc_sub_demand *sd) {
    if (sd == nullptr) return 0;
    // Adds 4 bytes for the preferred host count, then 4 per entry on top of the entry's own size.
    int size = xdrsize_vem_alloc_sub_demand(sd) + 4;
    for (int32_t i = 0; sd->preferHosts != nullptr && i < sd->numPreferHosts; i++)
        size += xdrsize_vem_alloc_prefer_host(sd->preferHosts[i]) + 4;
    return size;
}

namespace {

int allocreqSize(const vem_allocreq *req, bool ext) {
    if (req == nullptr) return 0;
    // The 20 bytes are five int32 values: minSlots, maxSlots, flags, extraInt and the sub-demand
    // count. The count is included even when the flags keep the list from travelling.
    int size = xdrsize_string2(req->label) + xdrsize_string2(req->consumer) +
               xdrsize_string2(req->extraText1) + xdrsize_string2(req->extraText2) + 20;
    bool hosts = ext && (req->flags & VEM_ALLOC_PREFERHOSTS);
    for (int32_t i = 0; req->subDemands != nullptr && i < req->numSubDemands; i++)
        size += (hosts ? xdrsize_vem_alloc_sub_demand_ext(req->subDemands[i])
                       : xdrsize_vem_alloc_sub_demand(req->subDemands[i])) +
                4;
    return size;
}

}  // namespace

int xdrsize_vem_allocreq(const vem_allocreq *req) { return allocreqSize(req, false); }
int xdrsize_vem_allocreq_ext(const vem_allocreq *req) { return allocreqSize(req, true); }

int xdrsize_vem_alloc_prefer_host(const vem_alloc_prefer_host *ph) {
    return ph == nullptr ? 0 : xdrsize_string2(ph->host) + 8;
}

int xdrsize_vem_host(const vem_host *host) { return host == nullptr ? 0 : xdrsize_string2(host->host) + 4; }

void vem_free_allocreq(vem_allocreq *req) {
    if (req == nullptr) return;
    free(req->label);
    free(req->consumer);
    free(req->extraText1);
    free(req->extraText2);
    bool full = apiHasLingerTags();
    // Preferred hosts are released without looking at the flags, while tags and subText3 follow
    // the API level, as in the decode.
    for (int32_t i = 0; req->subDemands != nullptr && i < req->numSubDemands; i++)
        freeSubDemand(req->subDemands[i], true, full, full);
    free(req->subDemands);
    free(req);
}

void vem_clear_host(vem_host *host) {
    if (host == nullptr) return;
    free(host->host);
    host->host = nullptr;
    host->slots = 0;
}
