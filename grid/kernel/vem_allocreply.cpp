/*
 * Moves allocation replies and reclaim notices between XDR streams and heap records, and also
 * sizes, deep copies and releases them. The codecs take their direction from x_op, so one routine
 * can encode, decode or free, while the two allocreclaim decoders only read. Decoding empties the
 * record first and raises its counts as parts come into being, so that a failure part way can
 * release what exists through the same clear routines that callers use later. Plain reclaim
 * entries lie inline in their array, but extended ones are separate heap records behind pointers,
 * which decides who frees the entry itself.
 */
#include "grid/kernel/vem_allocreply.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_xdr.h"

namespace {

// Asks about vem_header_version, not the version in a message's header. It decides whether the
// linger fields of a reply are coded, sized, copied and cleared; the header separately decides
// whether the stream has a linger count at all.
bool apiHasLingers() { return vem_header_version >= VEM_API_LINGERTAGS; }

// Null stays null. A failed strdup gives null too, so the copy routines below do not report a
// string that could not be copied.
char *dupText(const char *s) { return s != nullptr ? strdup(s) : nullptr; }

// The element callbacks let xdr_arrayelement handle differing types through void pointers. The
// cast must match what the array holds: hosts and attributes lie inline, so the element is the
// record.
bool_t hostElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_host(xdrs, static_cast<vem_host *>(elem), hdr);
}
bool_t hostattrElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_hostattr(xdrs, static_cast<vem_hostattr *>(elem), hdr);
}
// The lingers array holds pointers, so the element passed in is the address of a slot and not of a
// linger.
bool_t lingerElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_linger(xdrs, static_cast<vem_linger **>(elem), hdr);
}

// Takes both addresses so that it can reset them: a second call finds a null array and a zero
// count and does nothing.
void freeHosts(vem_host **hosts, int32_t *count) {
    for (int32_t i = 0; *hosts != nullptr && i < *count; i++) vem_clear_host(&(*hosts)[i]);
    free(*hosts);
    *hosts = nullptr;
    *count = 0;
}

// Host entries without element framing: name and slots each.
bool_t codeBareHosts(XDR *xdrs, int32_t *count, vem_host **hosts) {
    if (!xdr_int32_t(xdrs, count)) return FALSE;
    // Only decoding makes the array; encoding walks the caller's. The count goes back to zero on
    // failure so that later cleanup does not trust a number from the stream that has no array
    // behind it.
    if (xdrs->x_op == XDR_DECODE && !vemAllocCounted(xdrs, *count, hosts)) {
        *count = 0;
        return FALSE;
    }
    for (int32_t i = 0; i < *count; i++) {
        if (!xdr_string2(xdrs, &(*hosts)[i].host) || !xdr_int32_t(xdrs, &(*hosts)[i].slots)) {
            // The whole array is released, including entries not yet reached. When encoding, the
            // hosts still belong to the caller and stay untouched.
            if (xdrs->x_op == XDR_DECODE) freeHosts(hosts, count);
            return FALSE;
        }
    }
    return TRUE;
}

// Shared by plain and extended reclaims, which is why it takes the fields one by one. It leaves
// the record itself and wholeAllocation alone, and the reset pointers make a repeated call
// harmless.
void clearReclaimParts(char **allocId, char **consumer, vem_host **hosts, int32_t *numHosts) {
    freeHosts(hosts, numHosts);
    free(*allocId);
    free(*consumer);
    *allocId = *consumer = nullptr;
}

void freeLingers(vem_allocreply *rec) {
    for (int32_t i = 0; rec->lingers != nullptr && i < rec->numLingers; i++) vem_free_linger(rec->lingers[i]);
    free(rec->lingers);
    rec->lingers = nullptr;
    rec->numLingers = 0;
}

// Empties a reply but keeps the record. The arrays hosts and hostAttrs run in parallel under the
// one count numHosts, and each is tested separately because either may be missing.
void clearAllocreply(vem_allocreply *rec) {
    free(rec->allocId);
    free(rec->consumer);
    for (int32_t i = 0; i < rec->numHosts; i++) {
        if (rec->hosts != nullptr) vem_clear_host(&rec->hosts[i]);
        if (rec->hostAttrs != nullptr) vem_clear_hostattr(&rec->hostAttrs[i]);
    }
    free(rec->hosts);
    free(rec->hostAttrs);
    free(rec->clientName);
    rec->allocId = rec->consumer = rec->clientName = nullptr;
    rec->hosts = nullptr;
    rec->hostAttrs = nullptr;
    rec->numHosts = 0;
    // Below the linger API level the two linger fields are neither read nor written here.
    if (apiHasLingers()) freeLingers(rec);
}

// Decodes only: it zeroes the record without looking at the stream's direction, so rec must own
// nothing beforehand.
bool_t allocreclaimPlain(XDR *xdrs, vem_allocreclaim *rec, vemHeader *hdr) {
    memset(rec, 0, sizeof(*rec));
    if (!xdr_int32_t(xdrs, &rec->numReclaims)) return FALSE;
    int32_t n = rec->numReclaims;
    // The count is parked in n and numReclaims climbs again as entries are completed. If n is 3
    // and the entry at index 1 fails, numReclaims is 1, so only entry 0 is cleared here; the
    // failing one was already released by xdr_reclaim.
    rec->numReclaims = 0;
    if (!vemAllocCounted(xdrs, n, &rec->reclaims)) return FALSE;
    for (int32_t i = 0; i < n; i++) {
        if (!xdr_reclaim(xdrs, &rec->reclaims[i], hdr)) {
            for (int32_t k = 0; k < rec->numReclaims; k++) vem_clear_reclaim(&rec->reclaims[k]);
            free(rec->reclaims);
            rec->reclaims = nullptr;
            rec->numReclaims = 0;
            return FALSE;
        }
        rec->numReclaims = i + 1;
    }
    // By now all n entries are whole, so a failure in these last two fields must release each of
    // them as well as clientName. The final memset leaves no dangling pointer behind.
    if (xdr_string2(xdrs, &rec->clientName) && xdr_int32_t(xdrs, &rec->reclaimValue)) return TRUE;
    for (int32_t k = 0; k < rec->numReclaims; k++) vem_clear_reclaim(&rec->reclaims[k]);
    free(rec->reclaims);
    free(rec->clientName);
    memset(rec, 0, sizeof(*rec));
    return FALSE;
}

// Each entry is its own heap record, which vem_clear_reclaim_ext frees together with its contents.
// That call ignores null, so an array only partly filled with records can be passed too.
void releaseExtEntries(vem_reclaim_ext ***arr, int32_t *count) {
    for (int32_t k = 0; *arr != nullptr && k < *count; k++) vem_clear_reclaim_ext((*arr)[k]);
    free(*arr);
    *arr = nullptr;
    *count = 0;
}

bool_t allocreclaimExt(XDR *xdrs, vem_allocreclaim_ext *rec, vemHeader *hdr) {
    memset(rec, 0, sizeof(*rec));
    int32_t n = 0;
    if (!xdr_int32_t(xdrs, &n) || !vemAllocCounted(xdrs, n, &rec->reclaims)) return FALSE;
    // Unlike the plain decoder, the full count is set at once, since cleanup skips slots that are
    // still null.
    rec->numReclaims = n;
    // Every entry record exists before the first is decoded, so a failure
    // releases each exactly once.
    for (int32_t i = 0; i < n; i++) {
        rec->reclaims[i] = static_cast<vem_reclaim_ext *>(calloc(1, sizeof(vem_reclaim_ext)));
        if (rec->reclaims[i] == nullptr) {
            releaseExtEntries(&rec->reclaims, &rec->numReclaims);
            return FALSE;
        }
    }
    bool_t ok = TRUE;
    // A failing entry empties its own fields but keeps its record, so releaseExtEntries can still
    // visit it and free the record without releasing the contents twice.
    for (int32_t i = 0; ok && i < n; i++) ok = xdr_reclaim_ext(xdrs, rec->reclaims[i], hdr);
    ok = ok && xdr_string2(xdrs, &rec->clientName) && xdr_int32_t(xdrs, &rec->reclaimValue);
    if (ok) return TRUE;
    releaseExtEntries(&rec->reclaims, &rec->numReclaims);
    free(rec->clientName);
    memset(rec, 0, sizeof(*rec));
    return FALSE;
}

// What both reclaim information replies begin with: the count, and when
// decoding the record emptied and its two arrays made for that count.
template <typename Reply>
bool_t reclaimReplyHead(XDR *xdrs, Reply *rec, int32_t *n, bool decoding) {
    *n = rec->numReclaims;
    // The memset comes after the count was saved, as encoding needs that value, and before the
    // read, so a stream that ends here leaves an empty record.
    if (decoding) memset(rec, 0, sizeof(*rec));
    if (!xdr_int32_t(xdrs, n)) return FALSE;
    // When decoding, numReclaims is still zero on return; the callers raise it in their own way.
    // If only the second array fails, the first is freed here and callers have nothing to undo.
    if (decoding && (!vemAllocCounted(xdrs, *n, &rec->reclaims) || !vemAllocCounted(xdrs, *n, &rec->reclaimValues))) {
        free(rec->reclaims);
        rec->reclaims = nullptr;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The stream order is allocId, consumer, the host count, then for each host its record and its
// attributes, then clientName and, from header version 6, the lingers. Decoding zeroes rec without
// freeing, so it must own nothing; encoding needs both host arrays to hold numHosts entries.
// XDR_FREE empties the record but does not free it.
bool_t xdr_allocreply(XDR *xdrs, vem_allocreply *rec, vemHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        clearAllocreply(rec);
        return TRUE;
    }
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) memset(rec, 0, sizeof(*rec));
    bool_t ok = xdr_string2(xdrs, &rec->allocId) && xdr_string2(xdrs, &rec->consumer);
    // For encoding n is the number to send. For decoding it is overwritten from the stream, and
    // numHosts follows only once both arrays exist.
    int32_t n = rec->numHosts;
    ok = ok && xdr_int32_t(xdrs, &n);
    if (ok && decoding) {
        ok = vemAllocCounted(xdrs, n, &rec->hosts) && vemAllocCounted(xdrs, n, &rec->hostAttrs);
        if (ok) rec->numHosts = n;
    }
    for (int32_t i = 0; ok && i < n; i++)
        ok = xdr_arrayelement(xdrs, &rec->hosts[i], hdr, hostElem, nullptr) &&
             xdr_arrayelement(xdrs, &rec->hostAttrs[i], hdr, hostattrElem, nullptr);
    ok = ok && xdr_string2(xdrs, &rec->clientName);
    if (ok && hdr->version >= 6) {
        if (apiHasLingers()) {
            int32_t count = rec->numLingers;
            ok = xdr_int32_t(xdrs, &count);
            if (ok && decoding) {
                ok = vemAllocCounted(xdrs, count, &rec->lingers);
                if (ok) rec->numLingers = count;
            }
            for (int32_t i = 0; ok && i < count; i++) {
                ok = xdr_arrayelement(xdrs, &rec->lingers[i], hdr, lingerElem, nullptr);
                // With a count of 3 and a failure at index 1, numLingers becomes 1 and cleanup
                // frees linger 0 alone.
                if (!ok && decoding) rec->numLingers = i;  // the lingers decoded so far
            }
        } else {
            // The count word belongs to the message from version 6 on, whatever the API level, so
            // it is coded even here. Encoding sends zero; decoding reads the word and drops it.
            int32_t placeholder = 0;
            ok = xdr_int32_t(xdrs, &placeholder);
        }
    }
    if (!ok && decoding) {
        // Host entries not reached are zero, which the release skips.
        clearAllocreply(rec);
        freeLingers(rec);
    }
    return ok;
}

vem_allocreply *xdr_allocreply_a(XDR *xdrs, vemHeader *hdr) { return vemDecodeNew(xdrs, hdr, xdr_allocreply); }

// The host entries here have no element framing, unlike those of the allocation reply. A failed
// decode releases what it had read and leaves rec in place, which the array decoders rely on in
// their cleanup.
bool_t xdr_reclaim(XDR *xdrs, vem_reclaim *rec, vemHeader *) {
    if (xdrs == nullptr || rec == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_reclaim(rec);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(rec, 0, sizeof(*rec));
    if (xdr_string2(xdrs, &rec->allocId) && xdr_string2(xdrs, &rec->consumer) &&
        xdr_int32_t(xdrs, &rec->wholeAllocation) && codeBareHosts(xdrs, &rec->numHosts, &rec->hosts))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) vem_clear_reclaim(rec);
    return FALSE;
}

bool_t xdr_reclaim_ext(XDR *xdrs, vem_reclaim_ext *rec, vemHeader *) {
    if (xdrs == nullptr || rec == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // The parts are released one by one because vem_clear_reclaim_ext would free rec itself,
        // which belongs to the caller. The failure path below does the same for that reason.
        clearReclaimParts(&rec->allocId, &rec->consumer, &rec->hosts, &rec->numHosts);
        vem_free_texts(&rec->texts, rec->numTexts);
        rec->numTexts = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) memset(rec, 0, sizeof(*rec));
    if (xdr_string2(xdrs, &rec->allocId) && xdr_string2(xdrs, &rec->consumer) &&
        xdr_int32_t(xdrs, &rec->wholeAllocation) && codeBareHosts(xdrs, &rec->numHosts, &rec->hosts) &&
        xdr_vem_textlist(xdrs, &rec->numTexts, &rec->texts))
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        clearReclaimParts(&rec->allocId, &rec->consumer, &rec->hosts, &rec->numHosts);
        vem_free_texts(&rec->texts, rec->numTexts);
        rec->numTexts = 0;
    }
    return FALSE;
}

vem_allocreclaim *xdr_allocreclaim_a(XDR *xdrs, vemHeader *hdr) {
    // The decoder behind this uses the stream without testing it, so null is turned away first.
    if (xdrs == nullptr) return nullptr;
    return vemDecodeNew(xdrs, hdr, allocreclaimPlain);
}

vem_allocreclaim_ext *xdr_allocreclaim_ext_a(XDR *xdrs, vemHeader *hdr) {
    if (xdrs == nullptr) return nullptr;
    return vemDecodeNew(xdrs, hdr, allocreclaimExt);
}

// In memory the entries and their values are two parallel arrays, but in the stream each entry is
// directly followed by its value.
bool_t xdr_vem_reclaim_info_reply(XDR *xdrs, vem_reclaim_info_reply *rec, vemHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_reclaimInfoReply(rec);
        return TRUE;
    }
    bool decoding = xdrs->x_op == XDR_DECODE;
    int32_t n = 0;
    if (!reclaimReplyHead(xdrs, rec, &n, decoding)) return FALSE;
    for (int32_t i = 0; i < n; i++) {
        if (!xdr_reclaim(xdrs, &rec->reclaims[i], hdr) || !xdr_int32_t(xdrs, &rec->reclaimValues[i])) {
            // Counting entry i covers both ways to fail. If its value could not be read, the entry
            // is complete and must be cleared; if the entry itself failed, it is already empty and
            // clearing it again does nothing.
            if (decoding) {
                rec->numReclaims = i + 1;  // entry i was released by its codec or is whole
                vem_clear_reclaimInfoReply(rec);
            }
            return FALSE;
        }
        if (decoding) rec->numReclaims = i + 1;
    }
    return TRUE;
}

bool_t xdr_vem_reclaim_ext_info_reply(XDR *xdrs, vem_reclaim_ext_info_reply *rec, vemHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_reclaimextInfoReply(rec);
        return TRUE;
    }
    bool decoding = xdrs->x_op == XDR_DECODE;
    int32_t n = 0;
    if (!reclaimReplyHead(xdrs, rec, &n, decoding)) return FALSE;
    if (decoding) {
        // Set before the entry records are made, so that the clear routine visits every slot if a
        // calloc fails; slots not yet filled are null and skipped.
        rec->numReclaims = n;
        for (int32_t i = 0; i < n; i++) {
            rec->reclaims[i] = static_cast<vem_reclaim_ext *>(calloc(1, sizeof(vem_reclaim_ext)));
            if (rec->reclaims[i] == nullptr) {
                vem_clear_reclaimextInfoReply(rec);
                return FALSE;
            }
        }
    }
    for (int32_t i = 0; i < n; i++) {
        if (!xdr_reclaim_ext(xdrs, rec->reclaims[i], hdr) || !xdr_int32_t(xdrs, &rec->reclaimValues[i])) {
            if (decoding) vem_clear_reclaimextInfoReply(rec);
            return FALSE;
        }
    }
    return TRUE;
}

// No header is passed, so the word for the linger count is included even for a message below
// version 6, which does not carry it. Two hosts without lingers take 4 + 2 * 8 + 4 = 24 bytes
// besides the strings and the elements' own sizes; the 8 is one framing word each for the host and
// its attributes.
int xdrsize_vem_allocreply(const vem_allocreply *rec) {
    if (rec == nullptr) return 0;
    int size =
        xdrsize_string2(rec->allocId) + xdrsize_string2(rec->consumer) + xdrsize_string2(rec->clientName) + 4;
    for (int32_t i = 0; i < rec->numHosts; i++)
        size += xdrsize_vem_host(rec->hosts != nullptr ? &rec->hosts[i] : nullptr) +
                xdrsize_vem_hostattr(rec->hostAttrs != nullptr ? &rec->hostAttrs[i] : nullptr) + 8;
    size += 4;
    if (apiHasLingers())
        for (int32_t i = 0; rec->lingers != nullptr && i < rec->numLingers; i++)
            size += xdrsize_vem_linger(rec->lingers[i]) + 4;
    return size;
}

int xdrsize_vem_reclaim(const vem_reclaim *rec) {
    if (rec == nullptr) return 0;
    // The 8 bytes are wholeAllocation and the host count. Nothing is added per host for framing,
    // as codeBareHosts writes none.
    int size = xdrsize_string2(rec->allocId) + xdrsize_string2(rec->consumer) + 8;
    for (int32_t i = 0; rec->hosts != nullptr && i < rec->numHosts; i++)
        size += xdrsize_vem_host(&rec->hosts[i]);
    return size;
}

int xdrsize_vem_reclaim_ext(const vem_reclaim_ext *rec) {
    if (rec == nullptr) return 0;
    // A temporary view that borrows the pointers, so it must never be cleared. The initialiser
    // depends on the field order of vem_reclaim. The extra 4 bytes below are the text count.
    vem_reclaim plain = {rec->allocId, rec->consumer, rec->numHosts, rec->hosts, rec->wholeAllocation};
    return xdrsize_vem_reclaim(&plain) + 4 + xdrsize_texts(rec->texts, rec->numTexts);
}

int xdrsize_vem_reclaim_info_reply(const vem_reclaim_info_reply *rec) {
    if (rec == nullptr) return 0;
    // One word for the count and one for each entry's value: 3 entries give 4 + 4 * 3 = 16 before
    // the entries themselves.
    int size = 4 + 4 * rec->numReclaims;
    for (int32_t i = 0; rec->reclaims != nullptr && i < rec->numReclaims; i++)
        size += xdrsize_vem_reclaim(&rec->reclaims[i]);
    return size;
}

int xdrsize_vem_reclaim_ext_info_reply(const vem_reclaim_ext_info_reply *rec) {
    if (rec == nullptr) return 0;
    int size = 4 + 4 * rec->numReclaims;
    for (int32_t i = 0; rec->reclaims != nullptr && i < rec->numReclaims; i++)
        size += xdrsize_vem_reclaim_ext(rec->reclaims[i]);
    return size;
}

// Frees the record as well, so it must come from the heap, as the results of vem_dup_allocreply
// do.
void vem_free_allocreply(vem_allocreply *rec) {
    if (rec == nullptr) return;
    clearAllocreply(rec);
    free(rec);
}

// Keeps the record, because plain reclaims usually lie inside an array that is freed as a whole.
void vem_clear_reclaim(vem_reclaim *rec) {
    if (rec == nullptr) return;
    clearReclaimParts(&rec->allocId, &rec->consumer, &rec->hosts, &rec->numHosts);
}

// Unlike vem_clear_reclaim, this frees the record too. The caller must drop its pointer, and must
// not pass a record on the stack or inside an array.
void vem_clear_reclaim_ext(vem_reclaim_ext *rec) {
    if (rec == nullptr) return;
    clearReclaimParts(&rec->allocId, &rec->consumer, &rec->hosts, &rec->numHosts);
    vem_free_texts(&rec->texts, rec->numTexts);
    rec->numTexts = 0;
    free(rec);
}

void vem_free_allocreclaim(vem_allocreclaim *rec) {
    if (rec == nullptr) return;
    for (int32_t i = 0; rec->reclaims != nullptr && i < rec->numReclaims; i++)
        vem_clear_reclaim(&rec->reclaims[i]);
    free(rec->reclaims);
    free(rec->clientName);
    free(rec);
}

void vem_free_allocreclaim_ext(vem_allocreclaim_ext *rec) {
    if (rec == nullptr) return;
    releaseExtEntries(&rec->reclaims, &rec->numReclaims);
    free(rec->clientName);
    free(rec);
}

// The reply itself stays with its owner. With pointers nulled and the count at zero it can be
// cleared again.
void vem_clear_reclaimInfoReply(vem_reclaim_info_reply *rec) {
    if (rec == nullptr) return;
    for (int32_t i = 0; rec->reclaims != nullptr && i < rec->numReclaims; i++)
        vem_clear_reclaim(&rec->reclaims[i]);
    free(rec->reclaims);
    free(rec->reclaimValues);
    rec->reclaims = nullptr;
    rec->reclaimValues = nullptr;
    rec->numReclaims = 0;
}

void vem_clear_reclaimextInfoReply(vem_reclaim_ext_info_reply *rec) {
    if (rec == nullptr) return;
    // This also nulls the array and resets numReclaims, so only the values are left to release.
    releaseExtEntries(&rec->reclaims, &rec->numReclaims);
    free(rec->reclaimValues);
    rec->reclaimValues = nullptr;
}

// Releases the identifiers and hosts of the entries but leaves each consumer and the record's
// clientName alone. A record that owns those strings, such as one from vem_dup_allocreclaim,
// therefore belongs to vem_free_allocreclaim instead.
void vem_clear_allocreclaimbackup(vem_allocreclaim *rec) {
    if (rec == nullptr) return;
    for (int32_t i = 0; rec->reclaims != nullptr && i < rec->numReclaims; i++) {
        free(rec->reclaims[i].allocId);
        freeHosts(&rec->reclaims[i].hosts, &rec->reclaims[i].numHosts);
    }
    free(rec->reclaims);
    rec->reclaims = nullptr;
    rec->numReclaims = 0;
}

void vem_free_allocreclaimbackup(vem_allocreclaim *rec) {
    vem_clear_allocreclaimbackup(rec);
    free(rec);
}

// Follows the same ownership rule as the plain backup: consumer and clientName are not freed. The
// entries are separate records here, so each is freed after its parts.
void vem_clear_allocreclaim_extbackup(vem_allocreclaim_ext *rec) {
    if (rec == nullptr) return;
    for (int32_t i = 0; rec->reclaims != nullptr && i < rec->numReclaims; i++) {
        vem_reclaim_ext *e = rec->reclaims[i];
        if (e == nullptr) continue;
        free(e->allocId);
        freeHosts(&e->hosts, &e->numHosts);
        vem_free_texts(&e->texts, e->numTexts);
        free(e);
    }
    free(rec->reclaims);
    rec->reclaims = nullptr;
    rec->numReclaims = 0;
}

void vem_free_allocreclaim_extbackup(vem_allocreclaim_ext *rec) {
    vem_clear_allocreclaim_extbackup(rec);
    free(rec);
}

void dup_vem_host(vem_host *to, const vem_host *from) {
    to->host = dupText(from->host);
    to->slots = from->slots;
}

void copyVemAttr(vem_value *to, const vem_value *from) {
    *to = *from;
    // The assignment above copied the string's address, so it is replaced by a copy of the text;
    // otherwise both values would free the same string. Other types stay as assigned.
    if (from->type == VEM_VT_STRING) to->value.str = dupText(from->value.str);
}

// Overwrites the destination without freeing it. If the array cannot be made, the copy is left
// with no attributes and the caller is not told.
void dup_vem_hostattr(vem_hostattr *to, const vem_hostattr *from) {
    to->numAttrs = 0;
    to->attrs = nullptr;
    if (from->numAttrs <= 0 || from->attrs == nullptr) return;
    to->attrs =
        static_cast<vem_attribute *>(calloc(static_cast<size_t>(from->numAttrs), sizeof(vem_attribute)));
    if (to->attrs == nullptr) return;
    to->numAttrs = from->numAttrs;
    for (int32_t i = 0; i < from->numAttrs; i++) {
        to->attrs[i].name = dupText(from->attrs[i].name);
        copyVemAttr(&to->attrs[i].value, &from->attrs[i].value);
    }
}

int dup_vem_containerSpec(vem_container_spec *to, const vem_container_spec *from) {
    *to = *from;
    // After the assignment above both records point at the same strings. Each must be replaced
    // before the copy may be released, and a new string field needs its own line here.
    to->command = dupText(from->command);
    to->specText1 = dupText(from->specText1);
    to->specText2 = dupText(from->specText2);
    to->jobController = dupText(from->jobController);
    // Cleared before the list is copied, so that no path leaves the copy pointing at the source's
    // list.
    to->specTexts = nullptr;
    to->numSpecTexts = 0;
    if (from->numSpecTexts > 0 && from->specTexts != nullptr) {
        to->specTexts = static_cast<char **>(calloc(static_cast<size_t>(from->numSpecTexts), sizeof(char *)));
        if (to->specTexts == nullptr) {
            // Only the strings copied above are released; the destination record stays with the
            // caller, unlike in dup_vem_linger.
            free(to->command);
            free(to->specText1);
            free(to->specText2);
            free(to->jobController);
            to->command = to->specText1 = to->specText2 = to->jobController = nullptr;
            return -1;
        }
        to->numSpecTexts = from->numSpecTexts;
        for (int32_t i = 0; i < from->numSpecTexts; i++) to->specTexts[i] = dupText(from->specTexts[i]);
    }
    return 0;
}

int dup_vem_linger(vem_linger *to, const vem_linger *from) {
    // Starting from zero lets the failure path pass a half-built linger to vem_free_linger.
    memset(to, 0, sizeof(*to));
    to->lingerValue = from->lingerValue;
    to->slots = from->slots;
    to->lingerText1 = dupText(from->lingerText1);
    to->host = dupText(from->host);
    to->lingerText2 = dupText(from->lingerText2);
    bool ok = true;
    if (from->numTags > 0 && from->tags != nullptr) {
        to->tags = static_cast<vem_lingertag **>(
            calloc(static_cast<size_t>(from->numTags), sizeof(vem_lingertag *)));
        ok = to->tags != nullptr;
        for (int32_t i = 0; ok && i < from->numTags; i++) {
            to->tags[i] = static_cast<vem_lingertag *>(calloc(1, sizeof(vem_lingertag)));
            ok = to->tags[i] != nullptr;
            if (ok) {
                // Raised tag by tag, so the count never covers a slot without a record. With 3
                // tags and a failed calloc for the second, it stays at 1.
                to->numTags = i + 1;
                to->tags[i]->tagText1 = dupText(from->tags[i]->tagText1);
                to->tags[i]->tagText2 = dupText(from->tags[i]->tagText2);
            }
        }
    }
    if (ok && from->numTexts > 0 && from->texts != nullptr) {
        to->texts = static_cast<char **>(calloc(static_cast<size_t>(from->numTexts), sizeof(char *)));
        ok = to->texts != nullptr;
        if (ok) {
            to->numTexts = from->numTexts;
            for (int32_t i = 0; i < from->numTexts; i++) to->texts[i] = dupText(from->texts[i]);
        }
    }
    if (ok && from->spec != nullptr) {
        to->spec = vem_create_containerSpec();
        ok = to->spec != nullptr && dup_vem_containerSpec(to->spec, from->spec) == 0;
        if (!ok && to->spec != nullptr) {
            // A failed dup_vem_containerSpec has already freed its strings, so only the bare
            // record is left. Nulling the pointer keeps vem_free_linger from reaching it again.
            free(to->spec);
            to->spec = nullptr;
        }
    }
    if (ok) return 0;
    vem_free_linger(to);  // the destination record goes too, as callers expect
    return -1;
}

// Copies deeply, so source and copy can be released independently, the copy with
// vem_free_allocreply. Null gives null, as does a failure to make the record or either host array.
vem_allocreply *vem_dup_allocreply(const vem_allocreply *rec) {
    if (rec == nullptr) return nullptr;
    auto *copy = static_cast<vem_allocreply *>(calloc(1, sizeof(vem_allocreply)));
    if (copy == nullptr) return nullptr;
    copy->allocId = dupText(rec->allocId);
    copy->consumer = dupText(rec->consumer);
    copy->clientName = dupText(rec->clientName);
    if (rec->numHosts > 0) {
        copy->hosts = static_cast<vem_host *>(calloc(static_cast<size_t>(rec->numHosts), sizeof(vem_host)));
        copy->hostAttrs =
            static_cast<vem_hostattr *>(calloc(static_cast<size_t>(rec->numHosts), sizeof(vem_hostattr)));
        if (copy->hosts == nullptr || copy->hostAttrs == nullptr) {
            // numHosts is still zero here, so the release frees the strings and whichever array
            // exists without walking entries.
            vem_free_allocreply(copy);
            return nullptr;
        }
        copy->numHosts = rec->numHosts;
        for (int32_t i = 0; i < rec->numHosts; i++) {
            if (rec->hosts != nullptr) dup_vem_host(&copy->hosts[i], &rec->hosts[i]);
            if (rec->hostAttrs != nullptr) dup_vem_hostattr(&copy->hostAttrs[i], &rec->hostAttrs[i]);
        }
    }
    if (apiHasLingers() && rec->numLingers > 0 && rec->lingers != nullptr) {
        copy->lingers =
            static_cast<vem_linger **>(calloc(static_cast<size_t>(rec->numLingers), sizeof(vem_linger *)));
        for (int32_t i = 0; copy->lingers != nullptr && i < rec->numLingers; i++) {
            auto *l = static_cast<vem_linger *>(calloc(1, sizeof(vem_linger)));
            // When the copy fails, dup_vem_linger has already freed l, so the loop just stops. The
            // reply is still returned, with numLingers counting the finished lingers: 1 if the
            // second of 3 fails.
            if (l == nullptr || dup_vem_linger(l, rec->lingers[i]) != 0) break;
            copy->lingers[i] = l;
            copy->numLingers = i + 1;
        }
    }
    return copy;
}

// Returns nothing, so a failure shows only in the record: if the host array cannot be made, both
// identifiers are dropped and just wholeAllocation remains. The destination is overwritten without
// being freed.
void dup_vem_reclaim(vem_reclaim *to, const vem_reclaim *from) {
    memset(to, 0, sizeof(*to));
    to->allocId = dupText(from->allocId);
    to->consumer = dupText(from->consumer);
    to->wholeAllocation = from->wholeAllocation;
    if (from->numHosts <= 0 || from->hosts == nullptr) return;
    to->hosts = static_cast<vem_host *>(calloc(static_cast<size_t>(from->numHosts), sizeof(vem_host)));
    if (to->hosts == nullptr) {
        free(to->allocId);
        free(to->consumer);
        to->allocId = to->consumer = nullptr;
        return;
    }
    to->numHosts = from->numHosts;
    for (int32_t i = 0; i < from->numHosts; i++) dup_vem_host(&to->hosts[i], &from->hosts[i]);
}

// Every entry gets its own strings, consumer included, so the result is released with
// vem_free_allocreclaim. Null is returned when the source is null or when the record or its array
// cannot be made.
vem_allocreclaim *vem_dup_allocreclaim(const vem_allocreclaim *rec) {
    if (rec == nullptr) return nullptr;
    auto *copy = static_cast<vem_allocreclaim *>(calloc(1, sizeof(vem_allocreclaim)));
    if (copy == nullptr) return nullptr;
    if (rec->numReclaims > 0 && rec->reclaims != nullptr) {
        copy->reclaims =
            static_cast<vem_reclaim *>(calloc(static_cast<size_t>(rec->numReclaims), sizeof(vem_reclaim)));
        if (copy->reclaims == nullptr) {
            free(copy);
            return nullptr;
        }
        copy->numReclaims = rec->numReclaims;
        for (int32_t i = 0; i < rec->numReclaims; i++) dup_vem_reclaim(&copy->reclaims[i], &rec->reclaims[i]);
    }
    copy->clientName = dupText(rec->clientName);
    copy->reclaimValue = rec->reclaimValue;
    return copy;
}

vem_containerstatechg *vem_dup_containerstatechg(const vem_containerstatechg *rec) {
    if (rec == nullptr) return nullptr;
    auto *copy = static_cast<vem_containerstatechg *>(calloc(1, sizeof(vem_containerstatechg)));
    if (copy == nullptr) return nullptr;
    *copy = *rec;
    // The assignment above carries over the plain fields but shares the strings, so each one is
    // replaced here. A string field added to the record later needs a line of its own, or both
    // records would point at one buffer.
    copy->containerId = dupText(rec->containerId);
    copy->containerText = dupText(rec->containerText);
    copy->clientName = dupText(rec->clientName);
    return copy;
}

vem_hoststatechange *vem_dup_hoststatechange(const vem_hoststatechange *rec) {
    if (rec == nullptr) return nullptr;
    auto *copy = static_cast<vem_hoststatechange *>(calloc(1, sizeof(vem_hoststatechange)));
    if (copy == nullptr) return nullptr;
    *copy = *rec;
    // As with the container record, these four replace addresses shared by the assignment and give
    // the copy strings of its own.
    copy->host = dupText(rec->host);
    copy->allocId = dupText(rec->allocId);
    copy->clientName = dupText(rec->clientName);
    copy->consumer = dupText(rec->consumer);
    return copy;
}
