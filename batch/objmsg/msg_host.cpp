// Host replies of the master batch daemon; see batch/objmsg/msg_host.h.
#include "batch/objmsg/msg_host.h"

#include <cstdlib>
#include <cstring>

#include "base/hosts/host_topology.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/load_index_buf.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/core/batch_errno.h"

// Codes the host reply and its nested host and network records. Decoding goes from
// xdr_hostDataReply to decodeHostReply, which checks the counts, sizes one static store and runs
// each host through xdr_hostInfoEnt; that codes the fixed fields, then the middle ones, then
// networks and topology. The decoded hosts point into the store, so a result lasts until the next
// decode or free, and calls must not overlap. Message, networks, affinity and topology are
// allocated per record and released by freeHostInfoEntExt. The flag below is raised by a reply and
// is not lowered again here.
int vqbSharedResConfigured_ = 0;

namespace {

// The host reply's decode storage. Host i uses slices at i * nIdx of the
// load arrays and at i * (nIdx / 32 + 1) of the bitmaps; the names and
// windows of all hosts lie one after another in `text`, each with its
// terminator, so that a host costs what its texts hold. A host decodes its
// two texts into the scratch buffers first.
struct HostReplyStore {
    hostInfoEnt *entries;  // `held` records
    int held;
    char *text;            // textHeld bytes
    size_t textHeld;
    // Both buffers have room for the longest text xdr_string accepts plus its terminator.
    char nameScratch[HOSTINFO_NAME_MAX + 1];
    char windowsScratch[HOSTINFO_WINDOWS_MAX + 1];
    float *loadSched;      // thresholdsHeld values each
    float *loadStop;
    // Counts values over all hosts, not hosts. The threshold arrays are reused while they are
    // large enough, whereas the four arrays below are allocated anew for each reply.
    int32_t thresholdsHeld;
    float *loads;
    float *realLoads;
    int32_t *schedBusy;
    int32_t *stopBusy;
};
HostReplyStore gStore;

// Least bytes of a host element: its length word, the two texts' length
// words, the float and nine ints, the bitmaps and the thresholds.
constexpr uint64_t kHostFixedBytes = 4 + 4 + 4 + 4 + 9 * 4;
// Least bytes of a network element: length word, identifier, three ints.
constexpr uint64_t kNetworkBytes = 4 + 4 + 3 * 4;

void logStep(const char *step) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "xdr_hostInfoEnt", step);
}

// True when `count` elements of at least `minBytes` each can still follow.
bool countFits(XDR *xdrs, int32_t count, uint64_t minBytes) {
    // A negative count must go before the cast, which would turn it into a huge unsigned number.
    if (count < 0) return false;
    uint64_t total = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(count), minBytes, &total)) return false;
    return xdrStreamHolds(xdrs, total) != 0;
}

// Words per bitmap and host: 11 indices take 1 word, 32 take 2, and 0 still takes 1. The result
// shapes the wire format as well as the storage, so both ends must use the same formula.
int bitmapWords(int nIdx) { return nIdx / 32 + 1; }

// A field of version `v` is coded on encode and for headers of v or more.
bool gate(const XDR *xdrs, const VQDHeader *hdr, int v) {
    return xdrs->x_op == XDR_ENCODE || hdr->version >= v;
}

// Works on a partly decoded list, because the array comes from calloc and identifiers not reached
// are null. Pointer and count are reset together, so a second call does nothing.
void releaseNetworks(hostInfoEnt *ent) {
    if (ent->networks != nullptr) {
        for (int i = 0; i < ent->numNetwork; i++) {
            free(ent->networks[i].identifier);
            ent->networks[i].identifier = nullptr;
        }
        free(ent->networks);
    }
    ent->networks = nullptr;
    ent->numNetwork = 0;
}

}  // namespace

// Frees what a record owns by itself. The host name, windows, load arrays and bitmaps are left
// alone, since in a decoded reply they are slices of the shared store. The owned pointers must be
// null or valid on entry and are null afterwards, so repeated calls do no harm.
void freeHostInfoEntExt(hostInfoEnt *ent) {
    if (ent == nullptr) return;
    free(ent->hostMessage);
    ent->hostMessage = nullptr;
    releaseNetworks(ent);
    free(ent->affinity);
    ent->affinity = nullptr;
    xtree_destroy(ent->topology);
    ent->topology = nullptr;
}

namespace {

void releaseVectors() {
    free(gStore.loads);
    free(gStore.realLoads);
    free(gStore.schedBusy);
    free(gStore.stopBusy);
    gStore.loads = gStore.realLoads = nullptr;
    gStore.schedBusy = gStore.stopBusy = nullptr;
}

// Drops what the previous result holds and detaches every held record from
// the shared arrays, so that no record points into released storage.
void resetHeldEntries() {
    // Walks all held records, not just those of the last reply. Records not yet used are zeroed by
    // growEntries, so there is nothing to free in them.
    for (int i = 0; i < gStore.held; i++) {
        hostInfoEnt *e = &gStore.entries[i];
        freeHostInfoEntExt(e);
        e->schedBusy = e->stopBusy = nullptr;
        e->loads = e->realLoads = e->loadSched = e->loadStop = nullptr;
    }
}

void releaseStore() {
    // Must come first, as it walks the entries freed on the next line. The final memset also
    // zeroes the held sizes, without which the next decode would take the freed blocks for usable
    // room.
    resetHeldEntries();
    free(gStore.entries);
    free(gStore.text);
    free(gStore.loadSched);
    free(gStore.loadStop);
    releaseVectors();
    memset(&gStore, 0, sizeof gStore);
}

// Makes room for n records; keeps the old storage when the allocation fails.
bool growEntries(int n) {
    // The old records are not copied, so resetHeldEntries must have run before; otherwise what
    // they own would leak. calloc is required because xdr_hostInfoEnt frees a record's pointers
    // before it decodes into it.
    if (n <= gStore.held) return true;
    auto *entries = static_cast<hostInfoEnt *>(calloc(static_cast<size_t>(n), sizeof(hostInfoEnt)));
    if (entries == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return false;
    }
    free(gStore.entries);
    gStore.entries = entries;
    gStore.held = n;
    return true;
}

// Appends a decoded host's name and windows to the text block, grown
// geometrically; false with batch error 55 when it cannot grow.
bool keepTexts(size_t *used) {
    const size_t name = strlen(gStore.nameScratch) + 1;
    const size_t windows = strlen(gStore.windowsScratch) + 1;
    const size_t need = *used + name + windows;
    if (need > gStore.textHeld) {
        // Doubling from the present size: with 1000 bytes held and 2100 needed, the capacity goes
        // to 2000 and then 4000.
        size_t cap = gStore.textHeld > 0 ? gStore.textHeld : HOSTINFO_TEXT_SLOT * 16;
        while (cap < need) cap *= 2;
        auto *grown = static_cast<char *>(realloc(gStore.text, cap));
        // The old block stays in the store when realloc fails, so it is still released later.
        if (grown == nullptr) {
            vqberrno = VQBE_NO_MEM;
            return false;
        }
        gStore.text = grown;
        gStore.textHeld = cap;
    }
    // Both lengths include the terminator, which pointTexts relies on to find the next text.
    memcpy(gStore.text + *used, gStore.nameScratch, name);
    memcpy(gStore.text + *used + name, gStore.windowsScratch, windows);
    *used = need;
    return true;
}

// Points the first n records at their texts in the block.
void pointTexts(int n) {
    // Runs after the last keepTexts call, because realloc may move the block while hosts are still
    // being added. Names and windows must alternate as keepTexts wrote them: with "a1" and "w" for
    // the first host, its name is at 0, its windows at 3, and the second host's name at 5.
    char *at = gStore.text;
    for (int i = 0; i < n; i++) {
        gStore.entries[i].host = at;
        at += strlen(at) + 1;
        gStore.entries[i].windows = at;
        at += strlen(at) + 1;
    }
}

// calloc of n elements, at least one, so that an empty slice still has a
// place to point at.
template <typename T>
T *allocSlices(size_t n) {
    return static_cast<T *>(calloc(n > 0 ? n : 1, sizeof(T)));
}

// Adapts xdr_hostInfoEnt to the callback that xdr_arrayElement takes; extra carries the address of
// the index count.
bool_t hostElem(XDR *xdrs, void *elem, VQDHeader *hdr, void *extra) {
    return xdr_hostInfoEnt(xdrs, static_cast<hostInfoEnt *>(elem), hdr, static_cast<int *>(extra));
}

// Fields 1 to 14: always on the wire.
bool_t codeHostFixed(XDR *xdrs, hostInfoEnt *e, int nIdx) {
    // Local copies are passed because xdr_string takes the address of a pointer. Given a buffer it
    // decodes in place, while for a null pointer it would allocate one, hence the check below.
    // When decoding, the buffers must hold the maximum length plus a terminator.
    char *name = e->host;
    char *windows = e->windows;
    if (name == nullptr || windows == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // The scratch buffers are shared by all hosts, so a failed read must not leave the
        // previous host's texts in view.
        name[0] = '\0';
        windows[0] = '\0';
    }
    if (!xdr_string(xdrs, &name, HOSTINFO_NAME_MAX) || !xdr_float(xdrs, &e->cpuFactor) ||
        !xdr_string(xdrs, &windows, HOSTINFO_WINDOWS_MAX))
        return FALSE;
    if (!xdr_int(xdrs, &e->userJobLimit) || !xdr_int(xdrs, &e->maxJobs) || !xdr_int(xdrs, &e->numJobs) ||
        !xdr_int(xdrs, &e->numRun) || !xdr_int(xdrs, &e->numSsusp) || !xdr_int(xdrs, &e->numUsusp) ||
        !xdr_int(xdrs, &e->status) || !xdr_int(xdrs, &e->attributes) || !xdr_int(xdrs, &e->migThreshold))
        return FALSE;
    // Required even without load indices, as bitmapWords(0) is 1 and one word of each bitmap is
    // still coded.
    if (e->schedBusy == nullptr || e->stopBusy == nullptr) return FALSE;
    // The two bitmaps are interleaved word by word, and the thresholds below value by value.
    // Coding one array after the other would change the format.
    for (int w = 0; w < bitmapWords(nIdx); w++)
        if (!xdr_int(xdrs, &e->schedBusy[w]) || !xdr_int(xdrs, &e->stopBusy[w])) return FALSE;
    if (nIdx > 0 && (e->loadSched == nullptr || e->loadStop == nullptr)) return FALSE;
    for (int i = 0; i < nIdx; i++)
        if (!xdr_float(xdrs, &e->loadSched[i]) || !xdr_float(xdrs, &e->loadStop[i])) return FALSE;
    return TRUE;
}

// Fields 15 to 19.
bool_t codeHostMiddle(XDR *xdrs, hostInfoEnt *e, VQDHeader *hdr, int nIdx) {
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (gate(xdrs, hdr, HOSTINFO_LOADS_VERSION)) {
        if (nIdx > 0 && (e->loads == nullptr || e->realLoads == nullptr)) return FALSE;
        // realLoads comes before loads on the wire, the reverse of their order in the checks.
        for (int i = 0; i < nIdx; i++)
            if (!xdr_float(xdrs, &e->realLoads[i]) || !xdr_float(xdrs, &e->loads[i])) return FALSE;
        if (!xdr_int(xdrs, &e->numReserved)) return FALSE;
    } else {
        // The slices are detached, not freed; the store still owns the arrays. Null tells the
        // reader that the reply brought no loads.
        e->loads = e->realLoads = nullptr;
        e->numReserved = 0;
    }
    if (gate(xdrs, hdr, HOSTINFO_FIGURES_VERSION)) {
        for (float &v : e->reportedValues)
            if (!xdr_float(xdrs, &v)) {
                logStep(" xdr_float");
                return FALSE;
            }
    } else {
        // Not on the wire: a reused record must not keep an earlier reply's values.
        for (float &v : e->reportedValues) v = 0.0f;
    }
    // Unlike the gates above, this test looks at the header's version when encoding too.
    if (hdr->version >= HOSTINFO_EXITRATE_VERSION) {
        if (!xdr_float(xdrs, &e->maxJobExitRate) || !xdr_float(xdrs, &e->reportedValue)) {
            logStep(" xdr_float");
            return FALSE;
        }
        if (!xdr_var_string(xdrs, &e->hostMessage)) {
            logStep(" xdr_var_string");
            return FALSE;
        }
    } else if (decoding) {
        e->maxJobExitRate = 0.0f;
        e->reportedValue = 0.0f;
        e->hostMessage = nullptr;
    }
    return TRUE;
}

// Fields 20 to 24.
bool_t codeHostNetworks(XDR *xdrs, hostInfoEnt *e, VQDHeader *hdr) {
    bool decoding = xdrs->x_op == XDR_DECODE;
    if (gate(xdrs, hdr, HOSTINFO_NETWORK_VERSION)) {
        // Checked before the count is written, so that a record without its array does not
        // announce elements that cannot follow.
        if (!decoding && (e->numNetwork < 0 || (e->numNetwork > 0 && e->networks == nullptr)))
            return FALSE;
        if (!xdr_int(xdrs, &e->numNetwork)) {
            logStep("xdr_int/numNetwork");
            return FALSE;
        }
        if (decoding) {
            e->networks = nullptr;
            if (!countFits(xdrs, e->numNetwork, kNetworkBytes)) {
                // The count has just come off the wire and has no array behind it, so it is set
                // back to 0 for code that walks the list by count.
                e->numNetwork = 0;
                return FALSE;
            }
            if (e->numNetwork > 0) {
                // Zeroed elements let releaseNetworks clean up when a later element fails to
                // decode.
                e->networks =
                    static_cast<networkInfoEnt *>(calloc(static_cast<size_t>(e->numNetwork), sizeof(networkInfoEnt)));
                if (e->networks == nullptr) {
                    logStep("calloc");
                    e->numNetwork = 0;
                    return FALSE;
                }
            }
        }
        for (int i = 0; i < e->numNetwork; i++) {
            if (!xdr_arrayElement(xdrs, &e->networks[i], hdr, xdrElemCodecOf<xdr_networkInfoEnt>)) {
                logStep("xdr_arrayElement/networks");
                if (decoding) releaseNetworks(e);
                return FALSE;
            }
        }
    } else {
        e->numNetwork = 0;
        e->networks = nullptr;
    }
    if (hdr->version < HOSTINFO_NETWORK_VERSION) {
        if (decoding) {
            e->affinity = nullptr;
            e->topology = nullptr;
        }
        return TRUE;
    }
    if (!xdr_var_string(xdrs, &e->affinity)) {
        logStep(" xdr_var_string");
        return FALSE;
    }
    // An int tells whether a tree follows. When decoding, a value other than 1 means that none
    // does, and topology stays null.
    int present = (!decoding && e->topology != nullptr) ? 1 : 0;
    if (!xdr_int(xdrs, &present)) return FALSE;
    if (present != 1) return TRUE;
    if (decoding) {
        // The tree is hung on the record before it is filled, so that the cleanup in
        // xdr_hostInfoEnt reaches it when a later step fails.
        e->topology = static_cast<xtree *>(calloc(1, sizeof(xtree)));
        if (e->topology == nullptr) return FALSE;
        if (xtree_init(e->topology) < 0) return FALSE;
    }
    return xtree_xdr(xdrs, e->topology);
}

}  // namespace

// When decoding, the identifier should be null on entry, as it is in the calloc'd array of
// codeHostNetworks. A null identifier is refused when encoding.
bool_t xdr_networkInfoEnt(XDR *xdrs, networkInfoEnt *ent, VQDHeader *) {
    if (xdrs == nullptr || ent == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return xdr_var_string(xdrs, &ent->identifier);
    if (xdrs->x_op == XDR_ENCODE && ent->identifier == nullptr) return FALSE;
    if (!xdr_var_string(xdrs, &ent->identifier)) return FALSE;
    if (xdr_int(xdrs, &ent->value1) && xdr_int(xdrs, &ent->value2) && xdr_int(xdrs, &ent->value3)) return TRUE;
    // Only a decoded identifier is released here; when encoding, it belongs to the caller.
    if (xdrs->x_op == XDR_DECODE) {
        free(ent->identifier);
        ent->identifier = nullptr;
    }
    return FALSE;
}

int xdrsize_networkInfoEnt(const networkInfoEnt *ent) {
    if (ent == nullptr) return 0;
    return 12 + xdrsize_string_(ent->identifier);
}

// Codes one host with the index count of its reply, which is also recorded in the record. For
// decoding, the caller must have set host, windows, the bitmaps and the load arrays to storage
// large enough for that count; this routine does not allocate them.
bool_t xdr_hostInfoEnt(XDR *xdrs, hostInfoEnt *ent, VQDHeader *hdr, int *nIdx) {
    if (xdrs == nullptr || ent == nullptr || hdr == nullptr || nIdx == nullptr || *nIdx < 0) return FALSE;
    ent->numLoadIndices = *nIdx;
    switch (xdrs->x_op) {
    case XDR_FREE:
        // The tree is released with the host reply's storage.
        free(ent->hostMessage);
        ent->hostMessage = nullptr;
        releaseNetworks(ent);
        free(ent->affinity);
        ent->affinity = nullptr;
        return TRUE;
    case XDR_ENCODE:
        return codeHostFixed(xdrs, ent, *nIdx) && codeHostMiddle(xdrs, ent, hdr, *nIdx) &&
               codeHostNetworks(xdrs, ent, hdr);
    case XDR_DECODE:
        // A reused record may still own data from an earlier decode, and the fields would
        // otherwise be overwritten without being freed.
        freeHostInfoEntExt(ent);
        if (codeHostFixed(xdrs, ent, *nIdx) && codeHostMiddle(xdrs, ent, hdr, *nIdx) &&
            codeHostNetworks(xdrs, ent, hdr))
            return TRUE;
        // Drops whatever the three stages had allocated before one failed, so that the record owns
        // nothing afterwards.
        freeHostInfoEntExt(ent);
        return FALSE;
    }
    return FALSE;
}

namespace {

// Decodes into the store in a fixed order: counts, a check against the stream, release of the old
// result, allocation, hosts, flag. The reply's hosts are set at the very end, so a failure never
// exposes half-filled records through it.
bool_t decodeHostReply(XDR *xdrs, hostDataReply *reply, VQDHeader *hdr) {
    int32_t numHosts = 0;
    int32_t nIdx = 0;
    if (!xdr_int(xdrs, &numHosts) || !xdr_int(xdrs, &reply->badHost) || !xdr_int(xdrs, &nIdx)) return FALSE;
    if (numHosts < 0 || nIdx < 0) return FALSE;
    const size_t words = static_cast<size_t>(bitmapWords(nIdx));
    // Each bitmap word and each index costs 8 bytes, as there are two bitmaps and two thresholds.
    // With 11 indices a host needs at least 52 + 8 + 88 = 148 bytes, so a count of 100 is refused
    // when fewer than 14800 are left.
    const uint64_t minHost = kHostFixedBytes + 8 * static_cast<uint64_t>(words) + 8 * static_cast<uint64_t>(nIdx);
    if (!countFits(xdrs, numHosts, minHost)) return FALSE;

    // Comes before any storage is replaced: growEntries drops the old records, and releaseVectors
    // frees the arrays they point into.
    resetHeldEntries();
    if (!growEntries(numHosts)) return FALSE;
    size_t values = 0;
    size_t bitmapTotal = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(numHosts), static_cast<size_t>(nIdx), &values) ||
        __builtin_mul_overflow(static_cast<size_t>(numHosts), words, &bitmapTotal))
        return FALSE;
    // countFits bounds the product by the bytes left on the stream.
    if (values > static_cast<size_t>(gStore.thresholdsHeld) &&
        allocLoadIdx(&gStore.loadSched, &gStore.loadStop, &gStore.thresholdsHeld, static_cast<int32_t>(values)) < 0)
        return FALSE;
    releaseVectors();
    if (numHosts > 0) {
        gStore.loads = allocSlices<float>(values);
        gStore.realLoads = allocSlices<float>(values);
        gStore.schedBusy = allocSlices<int32_t>(bitmapTotal);
        gStore.stopBusy = allocSlices<int32_t>(bitmapTotal);
        if (gStore.loads == nullptr || gStore.realLoads == nullptr || gStore.schedBusy == nullptr ||
            gStore.stopBusy == nullptr) {
            releaseVectors();
            return FALSE;
        }
    }
    size_t textUsed = 0;
    for (int i = 0; i < numHosts; i++) {
        hostInfoEnt *e = &gStore.entries[i];
        // Slice starts: with 3 indices, host 2 has its load values at 6 and its bitmaps at word 2.
        const size_t at = static_cast<size_t>(i) * static_cast<size_t>(nIdx);
        const size_t word = static_cast<size_t>(i) * words;
        // Each host decodes into the same scratch buffers; keepTexts then copies the texts out
        // before the next host overwrites them.
        e->host = gStore.nameScratch;
        e->windows = gStore.windowsScratch;
        // The threshold arrays can be null when no reply so far had load indices, and an offset
        // must not be added to null.
        e->loadSched = gStore.loadSched != nullptr ? gStore.loadSched + at : nullptr;
        e->loadStop = gStore.loadStop != nullptr ? gStore.loadStop + at : nullptr;
        e->loads = gStore.loads + at;
        e->realLoads = gStore.realLoads + at;
        e->schedBusy = gStore.schedBusy + word;
        e->stopBusy = gStore.stopBusy + word;
        if (!xdr_arrayElement(xdrs, e, hdr, hostElem, &nIdx) || !keepTexts(&textUsed)) {
            // The failed record would otherwise keep pointing at the scratch buffers.
            e->host = e->windows = nullptr;
            return FALSE;
        }
    }
    pointTexts(numHosts);
    if (hdr->version >= HOSTREPLY_FLAG_VERSION) {
        if (!xdr_int(xdrs, &reply->flag)) return FALSE;
    } else {
        reply->flag = 0;
    }
    // The bit only ever raises the global; a later reply without it leaves the global at 1.
    if (reply->flag & HOSTREPLY_SHARED_RES) vqbSharedResConfigured_ = 1;
    reply->numHosts = numHosts;
    reply->nIdx = nIdx;
    // The records are lent, not handed over: the caller must not free them.
    reply->hosts = gStore.entries;
    return TRUE;
}

}  // namespace

bool_t xdr_hostDataReply(XDR *xdrs, hostDataReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // Frees the one store behind all decoded replies, without looking at reply, which may be
        // null here. Host pointers taken from any earlier decode are invalid afterwards.
        releaseStore();
        return TRUE;
    }
    if (reply == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // Cleared first, so that a decode failing at the very first field does not leave the
        // caller with hosts of an earlier reply.
        reply->numHosts = 0;
        reply->hosts = nullptr;
        if (decodeHostReply(xdrs, reply, hdr)) return TRUE;
        // The storage stays the library's; what the hosts allocated goes now.
        resetHeldEntries();
        reply->numHosts = 0;
        reply->hosts = nullptr;
        return FALSE;
    }
    // Encoding reads the caller's own records, not the store, so the counts and the array are
    // checked before anything is written.
    if (reply->numHosts < 0 || reply->nIdx < 0 || (reply->numHosts > 0 && reply->hosts == nullptr)) return FALSE;
    if (!xdr_int(xdrs, &reply->numHosts) || !xdr_int(xdrs, &reply->badHost) || !xdr_int(xdrs, &reply->nIdx))
        return FALSE;
    for (int i = 0; i < reply->numHosts; i++)
        if (!xdr_arrayElement(xdrs, &reply->hosts[i], hdr, hostElem, &reply->nIdx)) return FALSE;
    return xdr_int(xdrs, &reply->flag);
}
