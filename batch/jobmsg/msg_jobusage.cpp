// Per-host usage and the usage pack; see batch/jobmsg/msg_jobusage.h.
#include "batch/jobmsg/msg_jobusage.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"

// Codes one execution host's usage. The free direction returns before any wire access. A null
// header counts as older than HRUSAGE_EXTEND_VERSION, so extendInfo is then neither written nor
// read.
bool_t xdr_hRusage(XDR *xdrs, hRusage *hr, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        free(hr->host);
        hr->host = nullptr;
        free_PKVPs(&hr->extendInfo);
        return TRUE;
    }
    // Both owned members are cleared without being freed, so a record that already holds values
    // must be released before it is decoded into again.
    if (xdrs->x_op == XDR_DECODE) {
        hr->host = nullptr;
        hr->extendInfo = PKVPs{};
    }
    if (!xdr_var_string(xdrs, &hr->host) || !xdr_int(xdrs, &hr->mem) || !xdr_int(xdrs, &hr->swap) ||
        !xdr_int(xdrs, &hr->utime) || !xdr_int(xdrs, &hr->stime))
        return FALSE;
    if (hdr != nullptr && hdr->version >= HRUSAGE_EXTEND_VERSION)
        return xdr_PKVPs(xdrs, &hr->extendInfo, hdr);
    return TRUE;
}

int xdrsize_hRusage(const hRusage *hr) {
    if (hr == nullptr) return 0;
    // The masking rounds the list estimate down to a multiple of four before 8 is added: an
    // estimate of 30 becomes 28, then 36, on top of the host text and 48.
    return xdrsize_string_(hr->host) + 48 + ((xdrsize_PKVPs(&hr->extendInfo) & ~3) + 8);
}

namespace {

// Smallest wire form of one host entry: its length word, an empty host and
// four words.
constexpr uint64_t kHostEntryBytes = 24;

// Decides which entries an encoder sends. encodeHosts asks it once to count and once to write, so
// both passes must get the same answer.
bool sendsHost(const hRusage &hr) {
    return hr.mem >= 0 && hr.host != nullptr && strcmp(hr.host, "NULL") != 0;
}

void releaseUsage(jRusage **ru) {
    if (*ru == nullptr) return;
    free((*ru)->pidInfo);
    free((*ru)->pgid);
    free(*ru);
    *ru = nullptr;
}

// Also copes with a body that decoding left half built: the body and its arrays come from calloc,
// so whatever was not reached is still null.
void releaseBody(jRusagePack *pack) {
    jRusagePackBody *body = pack->body;
    if (body == nullptr) return;
    releaseUsage(&body->rusage);
    releaseUsage(&body->rusage2);
    if (body->hostRusage != nullptr)
        for (int i = 0; i < body->numHostRusage; i++)
            xdr_vqdfree(xdrElemCodecOf<xdr_hRusage>, &body->hostRusage[i], nullptr);
    free(body->hostRusage);
    free(body);
    pack->body = nullptr;
}

bool_t codePackHeader(XDR *xdrs, vqbMsgHdr *h, VQDHeader *hdr) {
    int num = 0;
    int idx = 0;
    if (!xdr_vqbMsgHdrHead_(xdrs, h, &num, &idx) || !xdr_jobIndex_(xdrs, &idx, hdr)) return FALSE;
    // The id can be joined only here, because its number and its index arrive in two separate
    // reads.
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&h->jobId, num, idx);
    return TRUE;
}

// The scalar words of the second usage block; its lists do not travel.
bool_t codeUsageScalars(XDR *xdrs, jRusage *ru) {
    return xdr_int(xdrs, &ru->mem) && xdr_int(xdrs, &ru->swap) && xdr_int(xdrs, &ru->utime) &&
           xdr_int(xdrs, &ru->stime) && xdr_int(xdrs, &ru->npids) && xdr_int(xdrs, &ru->npgids) &&
           xdr_int(xdrs, &ru->nthreads);
}

bool_t encodeHosts(XDR *xdrs, jRusagePackBody *body, VQDHeader *hdr) {
    // The count goes out ahead of the entries, so the sendable ones are counted first. With three
    // entries, one of them named "NULL", the word written is 2 and two elements follow.
    int n = 0;
    for (int i = 0; body->hostRusage != nullptr && i < body->numHostRusage; i++)
        if (sendsHost(body->hostRusage[i])) n++;
    if (!xdr_int(xdrs, &n)) return FALSE;
    // A positive n also proves that hostRusage is not null, which the loop relies on.
    for (int i = 0; n > 0 && i < body->numHostRusage; i++) {
        if (!sendsHost(body->hostRusage[i])) continue;
        if (!xdr_arrayElement(xdrs, &body->hostRusage[i], hdr, xdrElemCodecOf<xdr_hRusage>)) return FALSE;
    }
    return TRUE;
}

bool_t decodeHosts(XDR *xdrs, jRusagePackBody *body, VQDHeader *hdr) {
    if (!xdr_int(xdrs, &body->numHostRusage)) return FALSE;
    const int n = body->numHostRusage;
    if (n <= 0) return TRUE;
    // Checked before calloc, so that a count larger than the remaining stream could carry does not
    // drive the allocation.
    if (!jobmsgCountFits_(xdrs, n, kHostEntryBytes)) {
        body->numHostRusage = 0;
        return FALSE;
    }
    body->hostRusage = static_cast<hRusage *>(calloc(static_cast<size_t>(n), sizeof(hRusage)));
    if (body->hostRusage == nullptr) {
        body->numHostRusage = 0;
        return FALSE;
    }
    // If an entry fails, count and array both stay in place. The entries not reached are still
    // zero-filled, so releaseBody can walk all n.
    for (int i = 0; i < n; i++)
        if (!xdr_arrayElement(xdrs, &body->hostRusage[i], hdr, xdrElemCodecOf<xdr_hRusage>)) return FALSE;
    return TRUE;
}

}  // namespace

bool_t xdr_jRusagePack(XDR *xdrs, jRusagePack *pack, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        codePackHeader(xdrs, pack->header, hdr);
        releaseBody(pack);
        return TRUE;
    }
    // Nulled before the header is read, so a failure there leaves no stray body pointer for a
    // later free.
    if (xdrs->x_op == XDR_DECODE) pack->body = nullptr;
    if (!codePackHeader(xdrs, pack->header, hdr)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        pack->body = static_cast<jRusagePackBody *>(calloc(1, sizeof(jRusagePackBody)));
        if (pack->body == nullptr) return FALSE;
        pack->body->rusage = static_cast<jRusage *>(calloc(1, sizeof(jRusage)));
        pack->body->rusage2 = static_cast<jRusage *>(calloc(1, sizeof(jRusage)));
        // A failure from here on leaves the partial body attached to pack; the free direction
        // releases it.
        if (pack->body->rusage == nullptr || pack->body->rusage2 == nullptr) return FALSE;
    } else if (pack->body == nullptr || pack->body->rusage == nullptr || pack->body->rusage2 == nullptr) {
        return FALSE;
    }
    jRusagePackBody *body = pack->body;
    if (!xdr_jRusage2(xdrs, body->rusage, hdr) || !codeUsageScalars(xdrs, body->rusage2) ||
        !xdr_int(xdrs, &body->flags))
        return FALSE;
    // Without the host entries a decoded body keeps the zero count and null array that calloc gave
    // it.
    if (hdr == nullptr || hdr->version < HRUSAGE_EXTEND_VERSION) return TRUE;
    return xdrs->x_op == XDR_ENCODE ? encodeHosts(xdrs, body, hdr) : decodeHosts(xdrs, body, hdr);
}
