/*
 * Codes the allocation requests and replies of the kernel client to and from XDR and sends them to
 * the daemon. A call checks its arguments, prepares a shallow copy of the request where fields
 * must be adjusted, computes a size bound for the body, and hands both with a body codec to the
 * exchange, which reports failure through vemerrno. The codecs handle encode, decode and free in
 * one function, and lend hdr->options to the sub-demand codec, restoring it before they return.
 * Size functions, codecs and clear routines walk the same fields, so a field added to one has to
 * be added to the others.
 */
#include "grid/kernel/vem_alloc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "grid/kernel/vem_allocreply.h"
#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_exchange.h"
#include "grid/kernel/vem_request.h"
#include "grid/kernel/vem_xdr.h"

namespace {

// Set when a reallocation or a release arrives without an allocation id.
const int kErrNoAllocId = 23;
// Set when the sub-demands ask for more slots in total than the request's maxSlots.
const int kErrRange = 39;

// Tests the client's own API level, which is separate from the hdr->version that the codecs test.
// In a release the linger field exists on the wire from header version 6, but it carries entries
// only if this holds too.
bool apiHasLingers() { return vem_header_version >= VEM_API_LINGERTAGS; }

// This and the following adapters give the typed codecs the void pointer signature that
// xdr_arrayelement takes. The cast must match the element type of the array being walked, as the
// compiler cannot check it.
bool_t hostElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_host(xdrs, static_cast<vem_host *>(elem), hdr);
}
bool_t hostattrElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_hostattr(xdrs, static_cast<vem_hostattr *>(elem), hdr);
}
// Lingers are held as an array of pointers, so the element passed here is the address of a
// pointer, not of a record. The sub-demand adapter below works the same way.
bool_t lingerElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_linger(xdrs, static_cast<vem_linger **>(elem), hdr);
}
bool_t subDemandElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_alloc_sub_demand_new(xdrs, static_cast<vem_alloc_sub_demand **>(elem), hdr);
}
bool_t allocreqElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_allocreq(xdrs, static_cast<vem_allocreq *>(elem), hdr);
}
bool_t allocreqExtElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_allocreq_ext(xdrs, static_cast<vem_allocreq *>(elem), hdr);
}
bool_t allocationElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_allocation(xdrs, static_cast<vem_allocation *>(elem), hdr);
}
bool_t allocationExtElem(XDR *xdrs, void *elem, vemHeader *hdr) {
    return xdr_vem_allocation_ext(xdrs, static_cast<vem_allocation *>(elem), hdr);
}

// A counted list of pointer records, framed or not. On a decode failure the
// count is cut to the entries decoded.
bool_t codeSubDemands(XDR *xdrs, int32_t *count, vem_alloc_sub_demand ***arr, vemHeader *hdr, bool framed) {
    int32_t n = *count;
    if (!xdr_int32_t(xdrs, &n)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        *count = 0;
        // The count is zeroed before the allocation, so a failure here leaves a list that
        // freeSubDemands can walk without touching an entry.
        if (!vemAllocCounted(xdrs, n, arr)) return FALSE;
    }
    for (int32_t i = 0; i < n; i++) {
        bool_t ok = framed ? xdr_arrayelement(xdrs, &(*arr)[i], hdr, subDemandElem, nullptr)
                           : xdr_vem_alloc_sub_demand_new(xdrs, &(*arr)[i], hdr);
        if (!ok) return FALSE;
        // Raised one entry at a time because freeSubDemands trusts the count: if the third of five
        // entries fails, the count stays 2 and the cleanup visits those two.
        if (xdrs->x_op == XDR_DECODE) *count = i + 1;
    }
    return TRUE;
}

// Frees each entry by running its codec with XDR_FREE, then the pointer array. The XDR has no
// stream behind it and only x_op is set, so the codec must not use other fields of it when
// freeing. A null array is accepted, and a second call finds nothing left to do.
void freeSubDemands(int32_t *count, vem_alloc_sub_demand ***arr, vemHeader *hdr) {
    XDR fx;
    fx.x_op = XDR_FREE;
    for (int32_t i = 0; *arr != nullptr && i < *count; i++)
        xdr_vem_alloc_sub_demand_new(&fx, &(*arr)[i], hdr);
    free(*arr);
    *arr = nullptr;
    *count = 0;
}

// The hosts lie in the array by value, so each one's contents are cleared and the records go with
// the array. Compare freeLingerArray, where each record is a separate block.
void freeHostArray(vem_host **hosts, int32_t *count) {
    for (int32_t i = 0; *hosts != nullptr && i < *count; i++) vem_clear_host(&(*hosts)[i]);
    free(*hosts);
    *hosts = nullptr;
    *count = 0;
}

void freeLingerArray(vem_linger ***lingers, int32_t *count) {
    for (int32_t i = 0; *lingers != nullptr && i < *count; i++) vem_free_linger((*lingers)[i]);
    free(*lingers);
    *lingers = nullptr;
    *count = 0;
}

// Releases what a decoded reallocation holds, not the record itself. The sub-demands are released
// only under the flag that also makes the codec read them, so the flags must still be those of the
// decode.
void clearRealloc(vem_reallocreq *req, vemHeader *hdr) {
    free(req->allocId);
    req->allocId = nullptr;
    if (req->flags & VEM_ALLOC_SUBDEMANDS) freeSubDemands(&req->numSubDemands, &req->subDemands, hdr);
}

void clearRelease(vem_releasereq *req, vemHeader *hdr) {
    free(req->allocId);
    req->allocId = nullptr;
    freeHostArray(&req->hosts, &req->numHosts);
    if (req->flags & VEM_ALLOC_SUBDEMANDS) freeSubDemands(&req->numSubDemands, &req->subDemands, hdr);
    if (apiHasLingers()) freeLingerArray(&req->lingers, &req->numLingers);
}

// Codes both forms of an allocation; ext changes only how the embedded request is coded. The order
// on the wire is the three strings, the framed request, one host count, the hosts, their
// attributes and the text list.
bool_t codeAllocation(XDR *xdrs, vem_allocation *a, vemHeader *hdr, bool ext) {
    if (xdrs == nullptr || a == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_allocation(a);
        return TRUE;
    }
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        // Zeroed first so that vem_clear_allocation can run after a failure at any later step and
        // meets null for the fields not yet reached.
        memset(a, 0, sizeof(*a));
        // The request is a pointer in the record but is coded as an inline element, so decoding
        // has to supply the storage. When encoding, a null request makes the call fail further
        // down.
        if ((a->request = static_cast<vem_allocreq *>(calloc(1, sizeof(vem_allocreq)))) == nullptr)
            return FALSE;
    }
    bool_t ok = xdr_string2(xdrs, &a->allocId) && xdr_string2(xdrs, &a->allocText1) &&
                xdr_string2(xdrs, &a->allocText2) && a->request != nullptr &&
                xdr_arrayelement(xdrs, a->request, hdr, ext ? allocreqExtElem : allocreqElem, nullptr);
    int32_t n = a->numHosts;
    ok = ok && xdr_int32_t(xdrs, &n);
    if (ok && decoding) {
        // Hosts and attributes share one count, so numHosts is set only once both arrays exist.
        // From then on a clear visits all n entries, including those not yet decoded, which is why
        // the arrays have to start out zeroed.
        ok = vemAllocCounted(xdrs, n, &a->hosts) && vemAllocCounted(xdrs, n, &a->hostAttrs);
        if (ok) a->numHosts = n;
    }
    // All hosts come before all attributes; the two are not interleaved. With two hosts the order
    // is host 0, host 1, attributes 0, attributes 1.
    for (int32_t i = 0; ok && i < n; i++) ok = xdr_arrayelement(xdrs, &a->hosts[i], hdr, hostElem, nullptr);
    for (int32_t i = 0; ok && i < n; i++)
        ok = xdr_arrayelement(xdrs, &a->hostAttrs[i], hdr, hostattrElem, nullptr);
    ok = ok && xdr_vem_textlist(xdrs, &a->numTexts, &a->texts);
    if (!ok && decoding) vem_clear_allocation(a);
    return ok;
}

bool_t codeInfoReply(XDR *xdrs, vem_allocation_info_reply *r, vemHeader *hdr, bool ext) {
    if (xdrs == nullptr || r == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_allocationInfoReply(r);
        return TRUE;
    }
    bool decoding = xdrs->x_op == XDR_DECODE;
    // Read before the memset below wipes the record. When encoding this is the count that is sent;
    // when decoding it is overwritten from the stream.
    int32_t n = r->numAllocations;
    if (decoding) memset(r, 0, sizeof(*r));
    if (!xdr_int32_t(xdrs, &n)) return FALSE;
    if (decoding) {
        if (!vemAllocCounted(xdrs, n, &r->allocations)) return FALSE;
        r->numAllocations = n;
    }
    for (int32_t i = 0; i < n; i++) {
        if (!xdr_arrayelement(xdrs, &r->allocations[i], hdr, ext ? allocationExtElem : allocationElem,
                              nullptr)) {
            // Drops the allocations decoded so far and resets the reply to an empty one, so a
            // caller that clears it again after the failure frees nothing twice.
            if (decoding) vem_clear_allocationInfoReply(r);
            return FALSE;
        }
    }
    return TRUE;
}

// Adds up a bound in bytes: the strings, the request, then 8 for the request's frame and the host
// count. Each host adds 8 for two frames, one for itself and one for its attributes, and the last
// 4 is the text count.
int allocationSize(const vem_allocation *a, bool ext) {
    if (a == nullptr) return 0;
    int size = xdrsize_string2(a->allocId) + xdrsize_string2(a->allocText1) + xdrsize_string2(a->allocText2) +
               (ext ? xdrsize_vem_allocreq_ext(a->request) : xdrsize_vem_allocreq(a->request)) + 8;
    for (int32_t i = 0; i < a->numHosts; i++)
        size += xdrsize_vem_host(a->hosts != nullptr ? &a->hosts[i] : nullptr) +
                xdrsize_vem_hostattr(a->hostAttrs != nullptr ? &a->hostAttrs[i] : nullptr) + 8;
    return size + 4 + xdrsize_texts(a->texts, a->numTexts);
}

int infoReplySize(const vem_allocation_info_reply *r, bool ext) {
    if (r == nullptr) return 0;
    int size = 4;
    for (int32_t i = 0; r->allocations != nullptr && i < r->numAllocations; i++)
        size += allocationSize(&r->allocations[i], ext) + 4;
    return size;
}

// The checks of a request with sub-demands and the setting of maxSlots to
// their sum; hostsBit is the flag that says preferred hosts travel.
int checkSubDemands(int32_t flags, int32_t numSubDemands, vem_alloc_sub_demand **subDemands,
                    int32_t *maxSlots, int32_t hostsBit) {
    // Summed in 64 bits so that many large slot counts cannot wrap around and slip under maxSlots.
    int64_t sum = 0;
    for (int32_t i = 0; subDemands != nullptr && i < numSubDemands; i++)
        if (subDemands[i] != nullptr) sum += subDemands[i]->slots;
    if (apiHasLingers()) {
        for (int32_t i = 0; subDemands != nullptr && i < numSubDemands; i++) {
            const vem_alloc_sub_demand *sd = subDemands[i];
            if (sd == nullptr) continue;
            // A sub-demand may name preferred hosts or linger tags, not both. The clash counts
            // only if hostsBit is set in the flags, since otherwise the preferred hosts are not
            // sent.
            if ((flags & hostsBit) && sd->numPreferHosts > 0 && sd->numLingerTags > 0) return VEME_BAD_ARGS;
            for (int32_t t = 0; t < sd->numLingerTags; t++) {
                const vem_lingertag *tag = sd->lingerTags != nullptr ? sd->lingerTags[t] : nullptr;
                if (tag == nullptr || tag->tagText1 == nullptr || tag->tagText1[0] == '\0' ||
                    tag->tagText2 == nullptr || tag->tagText2[0] == '\0')
                    return VEME_BAD_ARGS;
            }
        }
    }
    // Sub-demands of 2 and 3 slots with maxSlots 8 lower maxSlots to 5; with maxSlots 4 the
    // request is refused and maxSlots stays as it was. Past this test the sum is no greater than
    // an int32_t, so the cast cannot cut off a large value.
    if (*maxSlots < sum) return kErrRange;
    *maxSlots = static_cast<int32_t>(sum);
    return 0;
}

// The copy of an allocation or reallocation request that is sent: with
// sub-demands they are checked and maxSlots becomes their sum (in the
// caller's request too), else none travel. false with vemerrno set when
// the sub-demands are refused.
template <typename Req>
bool prepareSubDemands(Req *req, Req *sent, int32_t hostsBit) {
    *sent = *req;
    // The size functions look at the sub-demand pointer while the codecs look at the flag.
    // Emptying the list here keeps the two in step when the caller left a list in place without
    // setting the flag.
    if (!(req->flags & VEM_ALLOC_SUBDEMANDS)) {
        sent->numSubDemands = 0;
        sent->subDemands = nullptr;
        return true;
    }
    int err = checkSubDemands(req->flags, req->numSubDemands, req->subDemands, &req->maxSlots, hostsBit);
    if (err != 0) {
        vemerrno = err;
        return false;
    }
    // The copy was taken before the check changed the caller's maxSlots, so the new value has to
    // be carried over. The copy shares its pointers with the caller's request and must not be
    // cleared.
    sent->maxSlots = req->maxSlots;
    return true;
}

// The body adapters below do for the exchange what the element adapters above do for arrays: each
// casts the untyped body back to the type its caller passed in.
bool_t allocreqExtBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_allocreq_ext(xdrs, static_cast<vem_allocreq *>(body), hdr);
}
bool_t reallocBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_reallocreq(xdrs, static_cast<vem_reallocreq *>(body), hdr);
}
bool_t releaseBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_releasereq(xdrs, static_cast<vem_releasereq *>(body), hdr);
}
bool_t stringBody(XDR *xdrs, void *body, vemHeader *) {
    return xdr_string2(xdrs, static_cast<char **>(body));
}

// The body of an unblock request. The strings belong to the caller of vem_unblock4alloc and are
// borrowed for the length of the call.
struct UnblockBody {
    char *allocId;
    std::vector<char *> hosts;
};
// Sends the id, the number of hosts and then the names. It suits encoding only: the loop runs over
// the vector as it stands and does not resize it to a count that was read.
bool_t unblockBody(XDR *xdrs, void *body, vemHeader *) {
    auto *b = static_cast<UnblockBody *>(body);
    int32_t n = static_cast<int32_t>(b->hosts.size());
    if (!xdr_string2(xdrs, &b->allocId) || !xdr_int32_t(xdrs, &n)) return FALSE;
    for (char *&host : b->hosts)
        if (!xdr_string2(xdrs, &host)) return FALSE;
    return TRUE;
}

// Frames and exchanges a request whose failed exchange the caller may turn
// into 25; the reply body is dropped. 0, or -1 with the error set.
int simpleCall(vem_handle *h, int opcode, void *body, vemBodyCodec codec, int bodySize, bool failIs25) {
    // The exchange is given the opcode and the number after it, for example 45 and 46 for a
    // reallocation, the same pairing as the 8 and 9 in vem_alloc. An opcode that breaks this
    // pairing cannot use this helper.
    VemReply reply;
    return vemExchange(h, opcode, opcode + 1, body, codec, bodySize, failIs25 ? VEME_NO_CLUSTER : 0, &reply);
}

// Builds the key for comparing host names without regard to case. A null name becomes the empty
// string, so null and empty names compare equal. The cast to unsigned char is needed because
// tolower is undefined for negative char values.
std::string lowered(const char *s) {
    std::string out(s != nullptr ? s : "");
    for (char &c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// The lingers of a release against its hosts (names compared exactly).
int checkLingers(const vem_releasereq *req) {
    // Holds, for each host entry, the slots not yet claimed by lingers. A negative host count is
    // treated as zero here, as it would otherwise turn into a huge size.
    std::vector<int64_t> left(static_cast<size_t>(req->numHosts > 0 ? req->numHosts : 0));
    std::unordered_map<std::string, size_t> firstOf;
    for (int32_t i = 0; req->hosts != nullptr && i < req->numHosts; i++) {
        left[static_cast<size_t>(i)] = req->hosts[i].slots;
        // emplace keeps the first index for a name, so lingers on a name that is listed twice are
        // charged to the slots of its first entry.
        firstOf.emplace(req->hosts[i].host != nullptr ? req->hosts[i].host : "", static_cast<size_t>(i));
    }
    for (int32_t i = 0; req->lingers != nullptr && i < req->numLingers; i++) {
        const vem_linger *l = req->lingers[i];
        if (l == nullptr || l->host == nullptr) return VEME_BAD_ARGS;
        auto at = firstOf.find(l->host);
        if (at == firstOf.end()) return VEME_BAD_ARGS;
        // Lingers on one host add up. With 4 slots released on a host, a linger of 3 leaves 1, and
        // a further linger of 2 brings it to -1 and refuses the request.
        left[at->second] -= l->slots;
        if (left[at->second] < 0) return VEME_BAD_ARGS;
        // A linger needs at least one tag and one text, and the loops below require every one of
        // them to be non-empty.
        if (l->numTags < 1 || l->tags == nullptr || l->numTexts < 1 || l->texts == nullptr)
            return VEME_BAD_ARGS;
        for (int32_t t = 0; t < l->numTags; t++) {
            const vem_lingertag *tag = l->tags[t];
            if (tag == nullptr || tag->tagText1 == nullptr || tag->tagText1[0] == '\0' ||
                tag->tagText2 == nullptr || tag->tagText2[0] == '\0')
                return VEME_BAD_ARGS;
        }
        for (int32_t t = 0; t < l->numTexts; t++)
            if (l->texts[t] == nullptr || l->texts[t][0] == '\0') return VEME_BAD_ARGS;
    }
    return 0;
}

}  // namespace

// The request that is sent: entries naming one host ignoring case become one,
// at the place and with the spelling of the first. The host names are the
// caller's (not copied); only the array is new.
static int _collapseReleaseReq(const vem_releasereq *req, vem_releasereq *out) {
    *out = *req;
    // Cleared at once so that the copy never holds the caller's array: vem_release frees
    // out->hosts on its failure paths as well.
    out->hosts = nullptr;
    out->numHosts = 0;
    // As in prepareSubDemands, a list without its flag is dropped so that the size bound and the
    // encoded body agree.
    if (!(req->flags & VEM_ALLOC_SUBDEMANDS)) {
        out->numSubDemands = 0;
        out->subDemands = nullptr;
    }
    if (!apiHasLingers() || req->numLingers < 1) {
        out->numLingers = 0;
        out->lingers = nullptr;
    }
    if (req->numHosts <= 0 || req->hosts == nullptr) return 0;
    // Sized for the case that no names coincide; merging can only leave entries at the end unused.
    out->hosts = static_cast<vem_host *>(calloc(static_cast<size_t>(req->numHosts), sizeof(vem_host)));
    if (out->hosts == nullptr) return VEME_NO_MEM;
    std::unordered_map<std::string, int32_t> seen;
    seen.reserve(static_cast<size_t>(req->numHosts));
    for (int32_t i = 0; i < req->numHosts; i++) {
        // The map gives the position in the output for each lowered name. Entries HostA with 2
        // slots, b with 1 and hosta with 3 become HostA with 5 and b with 1. Fields other than
        // slots are taken from the first entry.
        auto [at, fresh] = seen.emplace(lowered(req->hosts[i].host), out->numHosts);
        if (fresh)
            out->hosts[out->numHosts++] = req->hosts[i];
        else
            out->hosts[at->second].slots += req->hosts[i].slots;
    }
    return 0;
}

bool_t xdr_vem_reallocreq(XDR *xdrs, vem_reallocreq *req, vemHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    // The options word belongs to the header and steers the sub-demand codec, so it is changed for
    // this request only and put back on the way out. An early return added in between would leave
    // it changed for whatever is coded next.
    int32_t saved = hdr->options;
    // Header version 5 gives no options and version 6 gives both bits.
    hdr->options = hdr->version > 5 ? VEM_SUBDEM_LINGERTAGS | VEM_SUBDEM_TEXT3 : 0;
    if (req->flags & VEM_REALLOC_PREFERHOSTS) hdr->options |= VEM_SUBDEM_PREFERHOSTS;
    bool_t ok = TRUE;
    if (xdrs->x_op == XDR_FREE) {
        clearRealloc(req, hdr);
    } else {
        if (xdrs->x_op == XDR_DECODE) memset(req, 0, sizeof(*req));
        ok = xdr_string2(xdrs, &req->allocId) && xdr_int32_t(xdrs, &req->minSlots) &&
             xdr_int32_t(xdrs, &req->maxSlots) && xdr_int32_t(xdrs, &req->flags);
        if (ok && (req->flags & VEM_ALLOC_SUBDEMANDS)) {
            // The options word may change with the flags just decoded.
            if (req->flags & VEM_REALLOC_PREFERHOSTS) hdr->options |= VEM_SUBDEM_PREFERHOSTS;
            // Sub-demands are framed only when preferred hosts travel with them.
            // xdrsize_vem_reallocreq makes the same choice and adds 4 bytes for each frame.
            ok = codeSubDemands(xdrs, &req->numSubDemands, &req->subDemands, hdr,
                                (req->flags & VEM_REALLOC_PREFERHOSTS) != 0);
        }
        // Frees what was decoded before the failure. It runs while hdr->options still has this
        // request's value, because the options are restored only afterwards.
        if (!ok && xdrs->x_op == XDR_DECODE) clearRealloc(req, hdr);
    }
    hdr->options = saved;
    return ok;
}

bool_t xdr_vem_releasereq(XDR *xdrs, vem_releasereq *req, vemHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    int32_t saved = hdr->options;
    hdr->options = hdr->version > 5 ? VEM_SUBDEM_LINGERTAGS | VEM_SUBDEM_TEXT3 : 0;
    bool_t ok = TRUE;
    if (xdrs->x_op == XDR_FREE) {
        clearRelease(req, hdr);
    } else {
        bool decoding = xdrs->x_op == XDR_DECODE;
        if (decoding) memset(req, 0, sizeof(*req));
        int32_t n = req->numHosts;
        // The host count precedes the flags on the wire although the hosts themselves follow them,
        // so it is kept in n until the array has been allocated.
        ok = xdr_string2(xdrs, &req->allocId) && xdr_int32_t(xdrs, &n) && xdr_int32_t(xdrs, &req->flags);
        if (ok && decoding) {
            ok = vemAllocCounted(xdrs, n, &req->hosts);
            if (ok) req->numHosts = n;
        }
        for (int32_t i = 0; ok && i < n; i++)
            ok = xdr_arrayelement(xdrs, &req->hosts[i], hdr, hostElem, nullptr);
        // Unlike in a reallocation, sub-demands are sent unframed here whatever the flags say, and
        // the size function adds no frame bytes for them.
        if (ok && (req->flags & VEM_ALLOC_SUBDEMANDS))
            ok = codeSubDemands(xdrs, &req->numSubDemands, &req->subDemands, hdr, false);
        if (ok && hdr->version >= 6) {
            if (apiHasLingers()) {
                int32_t count = req->numLingers;
                ok = xdr_int32_t(xdrs, &count);
                if (ok && decoding) ok = vemAllocCounted(xdrs, count, &req->lingers);
                for (int32_t i = 0; ok && i < count; i++) {
                    ok = xdr_arrayelement(xdrs, &req->lingers[i], hdr, lingerElem, nullptr);
                    // Counts the entries finished so far, so the cleanup after a failure frees
                    // only those.
                    if (ok && decoding) req->numLingers = i + 1;
                }
            } else {
                // From header version 6 on the linger count is part of the layout. A client with
                // an older API level still writes a zero, or reads and drops the word, to keep the
                // stream aligned.
                int32_t placeholder = 0;
                ok = xdr_int32_t(xdrs, &placeholder);
            }
        }
        if (!ok && decoding) {
            clearRelease(req, hdr);
            // clearRelease skips the lingers when the API level is too low for them. If it has
            // already freed them the pointer is null and this call does nothing.
            freeLingerArray(&req->lingers, &req->numLingers);
        }
    }
    hdr->options = saved;
    return ok;
}

bool_t xdr_vem_allocation(XDR *xdrs, vem_allocation *a, vemHeader *hdr) {
    return codeAllocation(xdrs, a, hdr, false);
}
bool_t xdr_vem_allocation_ext(XDR *xdrs, vem_allocation *a, vemHeader *hdr) {
    return codeAllocation(xdrs, a, hdr, true);
}
bool_t xdr_vem_allocation_info_reply(XDR *xdrs, vem_allocation_info_reply *r, vemHeader *hdr) {
    return codeInfoReply(xdrs, r, hdr, false);
}
bool_t xdr_vem_allocation_info_reply_ext(XDR *xdrs, vem_allocation_info_reply *r, vemHeader *hdr) {
    return codeInfoReply(xdrs, r, hdr, true);
}

int xdrsize_vem_reallocreq(const vem_reallocreq *req) {
    if (req == nullptr) return 0;
    // The 16 bytes are minSlots, maxSlots, the flags and the sub-demand count. The count is
    // included even when it is not sent, which is fine for an upper bound.
    int size = xdrsize_string2(req->allocId) + 16;
    for (int32_t i = 0; req->subDemands != nullptr && i < req->numSubDemands; i++)
        size += (req->flags & VEM_REALLOC_PREFERHOSTS)
                    ? xdrsize_vem_alloc_sub_demand_ext(req->subDemands[i]) + 4
                    : xdrsize_vem_alloc_sub_demand(req->subDemands[i]);
    return size;
}

int xdrsize_vem_releasereq(const vem_releasereq *req) {
    if (req == nullptr) return 0;
    // The 12 bytes are the host count, the flags and the sub-demand count. The linger count is
    // added below whatever the version, as this function sees no header.
    int size = xdrsize_string2(req->allocId) + 12;
    for (int32_t i = 0; req->hosts != nullptr && i < req->numHosts; i++)
        size += xdrsize_vem_host(&req->hosts[i]) + 4;
    for (int32_t i = 0; req->subDemands != nullptr && i < req->numSubDemands; i++)
        size += xdrsize_vem_alloc_sub_demand(req->subDemands[i]);
    size += 4;
    if (apiHasLingers())
        for (int32_t i = 0; req->lingers != nullptr && i < req->numLingers; i++)
            size += xdrsize_vem_linger(req->lingers[i]) + 4;
    return size;
}

int xdrsize_vem_allocation(const vem_allocation *a) { return allocationSize(a, false); }
int xdrsize_vem_allocation_ext(const vem_allocation *a) { return allocationSize(a, true); }
int xdrsize_vem_allocation_info_reply(const vem_allocation_info_reply *r) { return infoReplySize(r, false); }
int xdrsize_vem_allocation_info_reply_ext(const vem_allocation_info_reply *r) {
    return infoReplySize(r, true);
}

void vem_clear_allocation(vem_allocation *a) {
    if (a == nullptr) return;
    free(a->allocId);
    free(a->allocText1);
    free(a->allocText2);
    a->allocId = a->allocText1 = a->allocText2 = nullptr;
    vem_free_allocreq(a->request);
    a->request = nullptr;
    // The contents of the entries go first, as they are reached through the arrays freed next.
    // numHosts serves both arrays and may be reset only after this loop.
    for (int32_t i = 0; i < a->numHosts; i++) {
        if (a->hosts != nullptr) vem_clear_host(&a->hosts[i]);
        if (a->hostAttrs != nullptr) vem_clear_hostattr(&a->hostAttrs[i]);
    }
    free(a->hosts);
    free(a->hostAttrs);
    a->hosts = nullptr;
    a->hostAttrs = nullptr;
    a->numHosts = 0;
    vem_free_texts(&a->texts, a->numTexts);
    a->numTexts = 0;
}

void vem_clear_allocationInfoReply(vem_allocation_info_reply *r) {
    if (r == nullptr) return;
    for (int32_t i = 0; r->allocations != nullptr && i < r->numAllocations; i++)
        vem_clear_allocation(&r->allocations[i]);
    free(r->allocations);
    r->allocations = nullptr;
    r->numAllocations = 0;
}

// Frees the array that the consumer queries hand out. The count must be the value the query
// returned, as the array does not carry its own length.
void vem_free_allocation_array(vem_allocation **arr, int count) {
    if (arr == nullptr || *arr == nullptr) return;
    for (int i = 0; i < count; i++) vem_clear_allocation(&(*arr)[i]);
    free(*arr);
    *arr = nullptr;
}

// Requests an allocation and on success hands its id to the caller, who must free it. The caller's
// request may change: a null label is replaced by an allocated empty string that stays in the
// request, and maxSlots may be lowered to the sum of the sub-demands.
int vem_alloc(vem_handle *h, vem_allocreq *req, char **allocId) {
    if (h == nullptr || req == nullptr || allocId == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if (req->label == nullptr && (req->label = strdup("")) == nullptr) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    if (req->consumer == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    vem_allocreq sent;
    if (!prepareSubDemands(req, &sent, VEM_ALLOC_PREFERHOSTS)) return -1;
    // Reserves four times the bound with the header counted in, less the one header length taken
    // off again. A bound of 100 gives 400 plus three header lengths.
    int bodySize = 4 * (xdrsize_vem_allocreq_ext(&sent) + VEM_HEADER_LEN) - VEM_HEADER_LEN;
    VemReply reply;
    if (vemExchange(h, 8, 9, &sent, allocreqExtBody, bodySize, 0, &reply) != 0) return -1;
    vem_allocreply rec;
    auto decode = [&rec](XDR *xdrs, vemHeader *hdr) { return xdr_allocreply(xdrs, &rec, hdr) != FALSE; };
    if (!vemDecodeReply(&reply, decode, false)) {
        vemerrno = VEME_XDR;
        return -1;
    }
    *allocId = rec.allocId;
    // The id now belongs to the caller. Clearing the field keeps the XDR_FREE pass below, which
    // releases the rest of the reply, from freeing it.
    rec.allocId = nullptr;
    XDR fx;
    fx.x_op = XDR_FREE;
    xdr_allocreply(&fx, &rec, &reply.hdr);
    return 0;
}

// Sends a changed demand for an existing allocation. maxSlots in the caller's request may be
// lowered as in vem_alloc; the other fields stay as they are.
int vem_realloc(vem_handle *h, vem_reallocreq *req) {
    if (h == nullptr || req == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if (req->allocId == nullptr) {
        vemerrno = kErrNoAllocId;
        return -1;
    }
    vem_reallocreq sent;
    if (!prepareSubDemands(req, &sent, VEM_REALLOC_PREFERHOSTS)) return -1;
    int bodySize = 4 * (xdrsize_vem_reallocreq(&sent) + VEM_HEADER_LEN) - VEM_HEADER_LEN;
    return simpleCall(h, 45, &sent, reallocBody, bodySize, true);
}

int vem_release(vem_handle *h, vem_releasereq *req) {
    if (h == nullptr || req == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    if (req->allocId == nullptr) {
        vemerrno = kErrNoAllocId;
        return -1;
    }
    if (apiHasLingers()) {
        int err;
        try {
            // Runs on the caller's list before names are merged, so a linger has to spell its host
            // exactly as the list does. The containers may throw, and the catch turns that into
            // the memory error instead of letting it reach the caller.
            err = checkLingers(req);
        } catch (...) {
            err = VEME_NO_MEM;
        }
        if (err != 0) {
            vemerrno = err;
            return -1;
        }
    }
    vem_releasereq sent = {};
    int err;
    try {
        err = _collapseReleaseReq(req, &sent);
    } catch (...) {
        // The array may already exist when the map throws. sent starts out zeroed, so freeing is
        // also valid if it does not.
        free(sent.hosts);
        err = VEME_NO_MEM;
    }
    if (err != 0) {
        vemerrno = err;
        return -1;
    }
    int rc = simpleCall(h, 47, &sent, releaseBody, xdrsize_vem_releasereq(&sent), true);
    // Only the array is new; the names, sub-demands and lingers in sent are the caller's, so
    // clearRelease must not be used here.
    free(sent.hosts);
    return rc;
}

int vem_allocfree(vem_handle *h, char **allocId) {
    if (h == nullptr || allocId == nullptr || *allocId == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    int bodySize = 4 * static_cast<int>(strlen(*allocId)) + 4;
    // The codec takes the address of a string pointer, so it gets a local one. The caller's id is
    // neither freed nor set to null by this call.
    char *id = *allocId;
    return simpleCall(h, 10, &id, stringBody, bodySize, true);
}

int vem_unblock4alloc(vem_handle *h, const char *allocId, char **hosts) {
    if (h == nullptr || allocId == nullptr || hosts == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    // The cast only fits the codec's char pointer type; encoding reads the text. hosts ends at its
    // first null entry, and an empty list is sent as a count of zero.
    UnblockBody body{const_cast<char *>(allocId), {}};
    int bodySize = xdrsize_string2(allocId) + 4;
    for (char **p = hosts; *p != nullptr; p++) {
        body.hosts.push_back(*p);
        bodySize += xdrsize_string2(*p);
    }
    return simpleCall(h, 59, &body, unblockBody, bodySize, false);
}

// Returns the number of allocations and gives their array to the caller, to be released with
// vem_free_allocation_array; -1 on failure, with *allocs null.
int vem_getconsumerallocinfohelper(vem_handle *h, char **consumer, vem_allocation **allocs, int ext) {
    if (h == nullptr || consumer == nullptr || allocs == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    *allocs = nullptr;
    char *name = *consumer;
    vem_allocation_info_reply reply = {0, nullptr};
    vemBodyCodec decoder = ext ? [](XDR *x, void *r, vemHeader *hd) {
        return xdr_vem_allocation_info_reply_ext(x, static_cast<vem_allocation_info_reply *>(r), hd);
    }
                               : [](XDR *x, void *r, vemHeader *hd) {
                                     return xdr_vem_allocation_info_reply(
                                         x, static_cast<vem_allocation_info_reply *>(r), hd);
                                 };
    // The opcode and the decoder must be chosen by the same flag: 217 is paired with the extended
    // layout and 100 with the plain one.
    if (vemRequest(h, ext ? 217 : 100, &name, stringBody, xdrsize_string2(name), decoder, &reply) != 0) {
        vem_clear_allocationInfoReply(&reply);
        return -1;
    }
    // Resets the error number on success, so a result of 0 with vemerrno 0 means that there are no
    // allocations.
    vemerrno = 0;
    *allocs = reply.allocations;
    return reply.numAllocations;
}

int vem_getconsumerallocinfo(vem_handle *h, char **consumer, vem_allocation **allocs) {
    return vem_getconsumerallocinfohelper(h, consumer, allocs, 0);
}

int vem_getconsumerallocinfo2(vem_handle *h, char **consumer, vem_allocation **allocs) {
    return vem_getconsumerallocinfohelper(h, consumer, allocs, 1);
}
