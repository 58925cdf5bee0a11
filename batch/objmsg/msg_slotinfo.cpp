// Slot information and simulator status; see batch/objmsg/msg_slotinfo.h.
#include "batch/objmsg/msg_slotinfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// Least wire size of one element of each kind, its length word included:
// the count check before an array is allocated.
constexpr uint64_t kMinSRItem = 12;   // length, value, time
constexpr uint64_t kMinHost = 44;     // length, empty name, eight values, numSR
constexpr uint64_t kMinRsv = 24;      // length, options, two texts, host count, time window

// Allocates a zero-filled array of n records when decoding (none for 0), after
// checking n against what the stream still holds. When encoding, refuses a
// negative count or a missing array.
template <typename T>
bool prepareArray(XDR *xdrs, int32_t n, T **arr, uint64_t minEach) {
    if (xdrs->x_op != XDR_DECODE) return n >= 0 && (n == 0 || *arr != nullptr);
    *arr = nullptr;
    if (!jobmsgCountFits_(xdrs, n, minEach)) return false;
    if (n == 0) return true;
    *arr = static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
    return *arr != nullptr;
}

// Releases the first n records of an array through the codec's free
// direction, then the array.
template <auto Codec, typename T>
void releaseArray(T **arr, int32_t n, VQDHeader *hdr) {
    for (int32_t i = 0; *arr != nullptr && i < n; i++) xdr_vqdfree(xdrElemCodecOf<Codec>, &(*arr)[i], hdr);
    free(*arr);
    *arr = nullptr;
}

// Codes n elements of an array. When decoding fails at element i, the
// elements 0 ... i (the failed one may hold what its codec read before its
// framing failed; a zeroed record frees harmlessly) and the array are
// released.
template <auto Codec, typename T>
bool codeElements(XDR *xdrs, int32_t n, T **arr, VQDHeader *hdr) {
    for (int32_t i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &(*arr)[i], hdr, xdrElemCodecOf<Codec>)) {
            if (xdrs->x_op == XDR_DECODE) releaseArray<Codec>(arr, i + 1, hdr);
            return false;
        }
    }
    return true;
}

}  // namespace

bool_t xdr_slotInfoReq(XDR *xdrs, slotInfoReq *req, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        if (req->options & SLOTINFO_OPT_NAME) {
            free(req->name);
            req->name = nullptr;
        }
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) req->name = nullptr;
    if (!xdr_int(xdrs, &req->options)) return FALSE;
    if ((req->options & SLOTINFO_OPT_NAME) && !xdr_var_string(xdrs, &req->name)) return FALSE;
    return TRUE;
}

int xdrsize_slotInfoReq(const slotInfoReq *req) {
    if (req == nullptr) return 0;
    return (req->options & SLOTINFO_OPT_NAME) ? 4 + xdrsize_string_(req->name) : 4;
}

bool_t xdr_SRInfoEnt(XDR *xdrs, SRInfoEnt *ent, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return xdr_int(xdrs, &ent->value) && xdr_time_t(xdrs, &ent->time);
}

int xdrsize_SRInfoEnt(const SRInfoEnt *) { return 12; }

bool_t xdr_hostSRInfoEnt(XDR *xdrs, hostSRInfoEnt *ent, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        free(ent->hostName);
        ent->hostName = nullptr;
        free(ent->SRInfo);
        ent->SRInfo = nullptr;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) memset(ent, 0, sizeof *ent);
    bool ok = xdr_var_string(xdrs, &ent->hostName);
    for (int i = 0; ok && i < 8; i++) ok = xdr_int(xdrs, &ent->values[i]);
    ok = ok && xdr_int(xdrs, &ent->numSR) && prepareArray(xdrs, ent->numSR, &ent->SRInfo, kMinSRItem) &&
         codeElements<xdr_SRInfoEnt>(xdrs, ent->numSR, &ent->SRInfo, hdr);
    // Both ways from its version: an older peer neither sends nor reads it
    // (no header: the newest form).
    if (ok && (hdr == nullptr || hdr->version >= HOSTSRINFO_LAST_VALUE_VERSION))
        ok = xdr_int(xdrs, &ent->lastValue);
    if (!ok && decoding) {
        free(ent->hostName);
        free(ent->SRInfo);
        memset(ent, 0, sizeof *ent);
    }
    return ok ? TRUE : FALSE;
}

int xdrsize_hostSRInfoEnt(const hostSRInfoEnt *ent) {
    if (ent == nullptr) return 0;
    return xdrsize_string_(ent->hostName) + 36 + 16 * (ent->numSR > 0 ? ent->numSR : 0) + 4;
}

bool_t xdr_slotInfoRep(XDR *xdrs, slotInfoRep *rep, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        releaseArray<xdr_hostSRInfoEnt>(&rep->hostInfo, rep->numHosts, hdr);
        releaseArray<xdr_rsvInfoEnt>(&rep->rsvInfo, rep->numRsvs, hdr);
        rep->numHosts = 0;
        rep->numRsvs = 0;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) memset(rep, 0, sizeof *rep);
    bool ok = xdr_time_t(xdrs, &rep->time) && xdr_int(xdrs, &rep->numHosts) &&
              prepareArray(xdrs, rep->numHosts, &rep->hostInfo, kMinHost) &&
              codeElements<xdr_hostSRInfoEnt>(xdrs, rep->numHosts, &rep->hostInfo, hdr);
    if (ok) {
        ok = xdr_int(xdrs, &rep->numRsvs) && prepareArray(xdrs, rep->numRsvs, &rep->rsvInfo, kMinRsv) &&
             codeElements<xdr_rsvInfoEnt>(xdrs, rep->numRsvs, &rep->rsvInfo, hdr);
        if (!ok && decoding) releaseArray<xdr_hostSRInfoEnt>(&rep->hostInfo, rep->numHosts, hdr);
    }
    if (!ok && decoding) memset(rep, 0, sizeof *rep);
    return ok ? TRUE : FALSE;
}

int xdrsize_slotInfoRep(const slotInfoRep *rep) {
    if (rep == nullptr) return 0;
    int size = 16;
    for (int32_t i = 0; rep->hostInfo != nullptr && i < rep->numHosts; i++)
        size += xdrsize_hostSRInfoEnt(&rep->hostInfo[i]) + 4;
    for (int32_t i = 0; rep->rsvInfo != nullptr && i < rep->numRsvs; i++)
        size += static_cast<int>(xdrsize_rsvInfoEnt(&rep->rsvInfo[i])) + 4;
    return size;
}

bool_t xdr_simStatusReply(XDR *xdrs, simStatusReply *rep, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return xdr_int(xdrs, &rep->status) && xdr_time_t(xdrs, &rep->times[0]) && xdr_time_t(xdrs, &rep->times[1]);
}
