// External-scheduler job information messages; see batch/objmsg/msg_extsch.h.
#include "batch/objmsg/msg_extsch.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// Smallest wire form of one queue name element and of one entry element.
constexpr uint64_t kQueueElemBytes = 8;
constexpr uint64_t kEntElemBytes = 40;

// Frees the entry itself as well as its two usage arrays, so the caller's pointer is dead
// afterwards. Null is accepted because a decode that stops early leaves unused slots in the
// pointer array.
void releaseEnt(jobExtschInfoEnt *ent) {
    if (ent == nullptr) return;
    free(ent->rusage.pidInfo);
    free(ent->rusage.pgid);
    free(ent);
}

}  // namespace

void free_jobExtschInfoReq(jobExtschInfoReq *req) {
    if (req == nullptr) return;
    // Also used on a partly decoded request: slots not yet filled are null from calloc, and free
    // ignores them. numQueues must equal the allocated length.
    if (req->queues != nullptr)
        for (int i = 0; i < req->numQueues; i++) free(req->queues[i]);
    free(req->queues);
    req->queues = nullptr;
    req->numQueues = 0;
}

void free_jobExtschInfoReply(jobExtschInfoReply *reply) {
    if (reply == nullptr) return;
    if (reply->ents != nullptr) {
        for (int i = 0; i < reply->numEnts; i++) releaseEnt(reply->ents[i]);
        free(reply->ents);
    }
    // Nulling the pointer and count makes a second free of the same reply harmless.
    reply->ents = nullptr;
    reply->numEnts = 0;
}

bool_t xdr_jobExtschInfoReq(XDR *xdrs, jobExtschInfoReq *req, VQDHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free_jobExtschInfoReq(req);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // Drops old pointers without freeing them, so a request that is reused must be freed before it
    // is decoded again.
    if (decoding) *req = jobExtschInfoReq{};
    if (!xdr_int(xdrs, &req->numQueues)) return FALSE;
    const int n = req->numQueues;
    if (decoding && n > 0) {
        // The count is tested first, and a refusal skips the allocation altogether. With 8 bytes
        // per name, a count of 100 needs 800 bytes left in the message.
        if (!jobmsgCountFits_(xdrs, n, kQueueElemBytes) ||
            (req->queues = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)))) == nullptr) {
            // Without this reset the request would announce names while its array is null.
            req->numQueues = 0;
            return FALSE;
        }
    } else if (decoding && n < 0) {
        req->numQueues = 0;
        return FALSE;
    } else if (!decoding && n > 0 && req->queues == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &req->queues[i], hdr, xdrElemCodecOf<xdr_var_string>)) {
            // Releases the names decoded so far along with the array. On encode the names belong
            // to the caller and stay.
            if (decoding) free_jobExtschInfoReq(req);
            return FALSE;
        }
    }
    return TRUE;
}

bool_t xdr_jobExtschInfoEnt(XDR *xdrs, jobExtschInfoEnt *ent, VQDHeader *hdr) {
    // The usage arrays must start as null, since after a failure the reply decoder frees them
    // through releaseEnt. This function frees nothing itself.
    if (xdrs->x_op == XDR_DECODE) memset(ent, 0, sizeof *ent);
    int num = 0;
    int idx = 0;
    // Gives the two words to send on encode; on decode both are overwritten by the reads that
    // follow.
    jobId64To32(ent->jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &idx) || !xdr_int(xdrs, &ent->value1) ||
        !xdr_time_t(xdrs, &ent->time) || !xdr_jRusage(xdrs, &ent->rusage, hdr))
        return FALSE;
    if (jobmsgCarries_(xdrs, hdr, EXTSCH_VALUE2_VERSION)) {
        if (!xdr_int(xdrs, &ent->value2)) return FALSE;
    } else {
        // This runs on encode too, so sending an entry to a version that does not carry value2
        // also clears it in the caller's record.
        ent->value2 = 0;
    }
    // Only a decode writes the id, and only after every field has been read.
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&ent->jobId, num, idx);
    return TRUE;
}

bool_t xdr_jobExtschInfoReply(XDR *xdrs, jobExtschInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free_jobExtschInfoReply(reply);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) *reply = jobExtschInfoReply{};
    if (!xdr_int(xdrs, &reply->numEnts)) return FALSE;
    const int n = reply->numEnts;
    if (decoding && n > 0) {
        // The array holds pointers, not entries, so only the pointers are allocated up front, once
        // the count has passed the 40-byte floor.
        if (!jobmsgCountFits_(xdrs, n, kEntElemBytes) ||
            (reply->ents = static_cast<jobExtschInfoEnt **>(
                 calloc(static_cast<size_t>(n), sizeof(void *)))) == nullptr) {
            reply->numEnts = 0;
            return FALSE;
        }
    } else if (decoding && n < 0) {
        reply->numEnts = 0;
        return FALSE;
    } else if (!decoding && n > 0 && reply->ents == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        if (decoding) {
            // Entries are allocated one at a time as they are reached. If the message breaks off
            // at the third of ten, the other seven slots are still null and the release skips
            // them.
            reply->ents[i] = static_cast<jobExtschInfoEnt *>(calloc(1, sizeof(jobExtschInfoEnt)));
            if (reply->ents[i] == nullptr) {
                free_jobExtschInfoReply(reply);
                return FALSE;
            }
        }
        // The null test matters for encoding, where a gap in the caller's array ends the call with
        // FALSE.
        if (reply->ents[i] == nullptr ||
            !xdr_arrayElement(xdrs, reply->ents[i], hdr, xdrElemCodecOf<xdr_jobExtschInfoEnt>)) {
            if (decoding) free_jobExtschInfoReply(reply);
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_jobExtschInfoReq(const jobExtschInfoReq *req) {
    if (req == nullptr) return 0;
    // Starts with the count word; each name then adds its own text size and 4 for the element's
    // length word.
    int n = 4;
    for (int i = 0; req->queues != nullptr && i < req->numQueues; i++)
        n += xdrsize_string_(req->queues[i]) + 4;
    return n;
}

int xdrsize_jobExtschInfoReply(const jobExtschInfoReply *reply) {
    if (reply == nullptr) return 0;
    int n = 4;
    for (int i = 0; reply->ents != nullptr && i < reply->numEnts; i++) {
        // Every slot below numEnts must hold an entry, as a successful decode guarantees; null
        // slots are not skipped here.
        const jRusage &ru = reply->ents[i]->rusage;
        // An entry with 3 processes and 2 process groups takes 52 + 60 + 16 = 128, so a reply
        // holding just that one gives 132. Negative counts are taken as 0 so that they cannot
        // shrink the total.
        n += 52 + 20 * (ru.npids > 0 ? ru.npids : 0) + 8 * (ru.npgids > 0 ? ru.npgids : 0);
    }
    return n;
}
