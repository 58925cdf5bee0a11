// The job query reply headers; see batch/jobmsg/msg_jobinfo_head.h.
#include "batch/jobmsg/msg_jobinfo_head.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/objmsg/msg_usergroup.h"

namespace {

// The buffers every decoded header points into. The host names lie one
// after another in `names`, each with its terminator, so that a header costs
// what its names hold rather than a fixed buffer per host.
struct HeadBuffers {
    // Freed and replaced when a decode needs more room, so a header decoded earlier may then hold
    // an address that is no longer valid.
    int64_t *jobIds = nullptr;
    // Entries allocated, not entries in use. It is 0 whenever the pointer is null, so the next
    // decode with jobs allocates afresh.
    int jobCap = 0;
    char **hosts = nullptr;  // pointers into `names`
    int hostCap = 0;
    char *names = nullptr;
    size_t namesCap = 0;
};
HeadBuffers gBuf;

// Frees the pointer array and the text block together, since the entries of one point into the
// other. A header that still refers to them must have its own pointer reset by the caller.
void releaseHosts() {
    free(gBuf.hosts);
    free(gBuf.names);
    gBuf.hosts = nullptr;
    gBuf.names = nullptr;
    gBuf.hostCap = 0;
    gBuf.namesCap = 0;
}

// Discards the old ids instead of using realloc, because a decode writes all of its ids anew. The
// capacity drops to 0 before the allocation, so a failure leaves a null pointer with capacity 0.
// With n = 0 it succeeds without allocating, and the buffer may stay null.
bool growJobIds(int n) {
    if (n <= gBuf.jobCap) return true;
    free(gBuf.jobIds);
    gBuf.jobCap = 0;
    gBuf.jobIds = static_cast<int64_t *>(calloc(static_cast<size_t>(n), sizeof(int64_t)));
    if (gBuf.jobIds == nullptr) return false;
    gBuf.jobCap = n;
    return true;
}

// Works like growJobIds: old entries need no copying because pointHosts rewrites each entry the
// new header counts.
bool growHosts(int n) {
    if (n <= gBuf.hostCap) return true;
    free(gBuf.hosts);
    gBuf.hostCap = 0;
    gBuf.hosts = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)));
    if (gBuf.hosts == nullptr) return false;
    gBuf.hostCap = n;
    return true;
}

// Room for `need` bytes of names, grown geometrically; what is there stays.
bool growNames(size_t need) {
    if (need <= gBuf.namesCap) return true;
    // The first block is 256 * 16 = 4096 bytes. A need of 5000 doubles that once, to 8192.
    size_t cap = gBuf.namesCap > 0 ? gBuf.namesCap : JOBINFO_HOSTNAME_LEN * 16;
    while (cap < need) cap *= 2;
    // realloc may move the block, so no pointer into it is taken until all names are stored. If it
    // fails, the old block and its capacity stay valid in gBuf.
    char *grown = static_cast<char *>(realloc(gBuf.names, cap));
    if (grown == nullptr) return false;
    gBuf.names = grown;
    gBuf.namesCap = cap;
    return true;
}

// Points the first `decoded` host entries at their names and the rest of
// `total` at an empty text.
void pointHosts(int decoded, int total) {
    // Static storage shared by all unfilled entries; it is not on the heap and must not be passed
    // to free.
    static char empty[1] = "";
    char *at = gBuf.names;
    for (int i = 0; i < total; i++) {
        if (i < decoded) {
            gBuf.hosts[i] = at;
            // Steps over the name and its terminator: with "ab" and "cde" stored, the entries
            // point at offsets 0 and 3.
            at += strlen(at) + 1;
        } else {
            gBuf.hosts[i] = empty;
        }
    }
}

// The host names of a decode, each at most 255 characters.
bool decodeHosts(XDR *xdrs, int nHosts) {
    size_t used = 0;
    int i = 0;
    bool ok = true;
    for (; ok && i < nHosts; i++) {
        // Handing xdr_string a non-null pointer makes it decode into this array instead of
        // allocating. The limit of 255 leaves the last byte for the terminator.
        char one[JOBINFO_HOSTNAME_LEN];
        char *name = one;
        one[0] = '\0';
        if (!xdr_string(xdrs, &name, JOBINFO_HOSTNAME_LEN - 1)) {
            ok = false;
            break;
        }
        // Measured on the decoded text, not taken from the wire length, so that the strlen walk in
        // pointHosts finds the same boundaries even if a name contains a zero byte.
        const size_t n = strlen(one) + 1;
        if (!growNames(used + n)) {
            vqberrno = 55;
            ok = false;
            break;
        }
        memcpy(gBuf.names + used, one, n);
        used += n;
    }
    // Runs after a failure too, because growNames may have moved the block. The break skips the
    // increment, so i counts complete names: if the third of five fails, i is 2 and entries 2 to 4
    // become empty texts.
    pointHosts(i, nHosts);
    return ok;
}

// Copes with half-built lists: each array may be null, and so may single entries. Resetting the
// pointers and the count makes a second call harmless.
void releaseLists(jobInfoHead *head) {
    for (int i = 0; i < head->numNamedLists; i++) {
        if (head->listEntries != nullptr && head->listEntries[i] != nullptr) {
            for (int j = 0; head->listSizes != nullptr && j < head->listSizes[i]; j++)
                free(head->listEntries[i][j]);
            free(head->listEntries[i]);
        }
        if (head->listNames != nullptr) free(head->listNames[i]);
    }
    free(head->listNames);
    free(head->listSizes);
    free(head->listEntries);
    head->listNames = nullptr;
    head->listSizes = nullptr;
    head->listEntries = nullptr;
    head->numNamedLists = 0;
}

// One list's name, size and entries; on a decode failure the list is left
// countable by releaseLists (size 0 when its entries were not made).
bool codeList(XDR *xdrs, jobInfoHead *head, int i) {
    if (!xdr_var_string(xdrs, &head->listNames[i]) || !xdr_int(xdrs, &head->listSizes[i])) return false;
    int n = head->listSizes[i];
    if (xdrs->x_op == XDR_DECODE) {
        // An entry takes at least its 4-byte length word, so a count that the remaining bytes
        // cannot hold is refused before calloc sees it.
        if (!jobmsgCountFits_(xdrs, n, 4)) {
            head->listSizes[i] = 0;
            return false;
        }
        if (n > 0) {
            head->listEntries[i] = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)));
            if (head->listEntries[i] == nullptr) {
                head->listSizes[i] = 0;
                vqberrno = 55;
                return false;
            }
        }
    }
    // calloc left the entries null, so when entry j fails, releaseLists can still walk the full
    // size and free null for those not reached.
    for (int j = 0; j < n; j++)
        if (!xdr_var_string(xdrs, &head->listEntries[i][j])) return false;
    return true;
}

bool codeLists(XDR *xdrs, jobInfoHead *head) {
    // The header must be zeroed or hold lists from an earlier decode, because its pointers are
    // freed here before anything is read.
    if (xdrs->x_op == XDR_DECODE) releaseLists(head);
    int n = head->numNamedLists;
    if (!xdr_int(xdrs, &n)) return false;
    if (xdrs->x_op == XDR_ENCODE) {
        for (int i = 0; i < n; i++)
            if (!codeList(xdrs, head, i)) return false;
        return true;
    }
    // A list needs at least 8 bytes: the length word of its name and the word for its size.
    if (!jobmsgCountFits_(xdrs, n, 8)) return false;
    if (n == 0) return true;
    head->listNames = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)));
    head->listSizes = static_cast<int32_t *>(calloc(static_cast<size_t>(n), sizeof(int32_t)));
    head->listEntries = static_cast<char ***>(calloc(static_cast<size_t>(n), sizeof(char **)));
    // Set before the null check so that releaseLists sees a consistent record; it frees whichever
    // of the three arrays were made.
    head->numNamedLists = n;
    if (head->listNames == nullptr || head->listSizes == nullptr || head->listEntries == nullptr) {
        releaseLists(head);
        vqberrno = 55;
        return false;
    }
    for (int i = 0; i < n; i++) {
        if (!codeList(xdrs, head, i)) {
            releaseLists(head);
            return false;
        }
    }
    return true;
}

// Ids and names are freed through gBuf, not through the header's pointers. This also ends the
// arrays of other decoded headers, and arrays a caller supplied itself are dropped from the header
// without being freed.
bool_t freeHead(jobInfoHead *head) {
    releaseHosts();
    free(gBuf.jobIds);
    gBuf.jobIds = nullptr;
    gBuf.jobCap = 0;
    head->numHosts = 0;
    head->hostNames = nullptr;
    head->numJobs = 0;
    head->jobIds = nullptr;
    releaseLists(head);
    return TRUE;
}

// T(x): the length plus one with the two low bits cleared, plus 4.
int64_t shortTextSize(const char *s) {
    // A null text counts as empty: 0 + 1 rounds down to 0, giving 4. Five characters give 6,
    // rounded down to 4, plus 4 makes 8.
    return static_cast<int64_t>(((s != nullptr ? strlen(s) : 0) + 1) & ~static_cast<size_t>(3)) + 4;
}

}  // namespace

void jobInfoHeadReleaseLists_(jobInfoHead *head) {
    if (head != nullptr) releaseLists(head);
}

bool_t xdr_jobInfoHead(XDR *xdrs, jobInfoHead *head, VQDHeader *hdr) {
    if (xdrs == nullptr || head == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) return freeHead(head);
    if (!xdr_int(xdrs, &head->numJobs) || !xdr_int(xdrs, &head->numHosts)) return FALSE;
    const int nJobs = head->numJobs, nHosts = head->numHosts;
    // The test asks for four bytes per job and four per host, so 10 jobs and 3 hosts need 52. The
    // 64-bit arithmetic keeps two large counts from wrapping to a small sum.
    if (xdrs->x_op == XDR_DECODE) {
        // Every job costs two words, every host at least one.
        if (nJobs < 0 || nHosts < 0 ||
            !xdrStreamHolds(xdrs, static_cast<uint64_t>(nJobs) * 4 + static_cast<uint64_t>(nHosts) * 4)) {
            head->numJobs = head->numHosts = 0;
            return FALSE;
        }
        if (!growJobIds(nJobs) || !growHosts(nHosts)) {
            vqberrno = 55;
            head->numJobs = head->numHosts = 0;
            return FALSE;
        }
        // Gives each entry a readable empty text now, since the job numbers are read before the
        // names and a failure there returns without reaching decodeHosts.
        pointHosts(0, nHosts);
        head->jobIds = gBuf.jobIds;
        head->hostNames = gBuf.hosts;
    }
    // The stream carries all low halves, then the host names, then the array indexes, so the
    // halves wait here until an id can be joined. A negative count when encoding gives empty
    // vectors.
    std::vector<int> low(static_cast<size_t>(nJobs > 0 ? nJobs : 0)), high(low.size());
    if (xdrs->x_op == XDR_ENCODE)
        for (int i = 0; i < nJobs; i++) jobId64To32(head->jobIds[i], &low[i], &high[i]);
    for (int i = 0; i < nJobs; i++)
        if (!xdr_int(xdrs, &low[i])) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        if (!decodeHosts(xdrs, nHosts)) return FALSE;
    } else {
        for (int i = 0; i < nHosts; i++) {
            char *name = head->hostNames[i];
            if (!xdr_string(xdrs, &name, JOBINFO_HOSTNAME_LEN - 1)) return FALSE;
        }
    }
    for (int i = 0; i < nJobs; i++)
        if (!xdr_jobIndex_(xdrs, &high[i], hdr)) return FALSE;
    // Ids are written only at this point; if an earlier read failed, jobIds does not hold the ids
    // of this message.
    if (xdrs->x_op == XDR_DECODE)
        for (int i = 0; i < nJobs; i++) jobId32To64(&head->jobIds[i], low[i], high[i]);
    if (hdr->version >= JOBINFO_LISTS_VERSION && !codeLists(xdrs, head)) return FALSE;
    return TRUE;
}

bool_t xdr_jobInfoHeadExt(XDR *xdrs, jobInfoHeadExt *ext, VQDHeader *hdr) {
    if (xdrs == nullptr || ext == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // The contents go first, while the records that point at them still exist; the records
        // themselves are freed after.
        if (ext->head != nullptr) xdr_jobInfoHead(xdrs, ext->head, hdr);
        if (ext->groupReply != nullptr) xdr_groupInfoReply(xdrs, ext->groupReply, hdr);
        free(ext->head);
        free(ext->groupReply);
        ext->head = nullptr;
        ext->groupReply = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // Must be zeroed: decoding a header starts by releasing its old lists, and stray pointers
        // would be freed. If either allocation fails, the other stays in the wrapper for the free
        // direction.
        ext->head = static_cast<jobInfoHead *>(calloc(1, sizeof(jobInfoHead)));
        ext->groupReply = static_cast<groupInfoReply *>(calloc(1, sizeof(groupInfoReply)));
        if (ext->head == nullptr || ext->groupReply == nullptr) return FALSE;
    }
    if (!xdr_jobInfoHead(xdrs, ext->head, hdr) || !xdr_groupInfoReply(xdrs, ext->groupReply, hdr))
        return FALSE;
    // A stream that ends before this last word is accepted when decoding. When encoding, failing
    // to write it is an error.
    if (!xdr_int(xdrs, &ext->tailValue)) {
        if (xdrs->x_op != XDR_DECODE) return FALSE;
        ext->tailValue = 0;
    }
    return TRUE;
}

bool_t xdr_jobInfoHead4Query(XDR *xdrs, jobInfoHead4Query *q, VQDHeader *hdr) {
    if (xdrs == nullptr || q == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        if (q->head != nullptr) xdr_jobInfoHead(xdrs, q->head, hdr);
        free(q->head);
        q->head = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // Zeroed for the same reason as in xdr_jobInfoHeadExt. A failed decode leaves the record
        // in q->head for the free direction.
        q->head = static_cast<jobInfoHead *>(calloc(1, sizeof(jobInfoHead)));
        if (q->head == nullptr) return FALSE;
    }
    if (!xdr_jobInfoHead(xdrs, q->head, hdr)) return FALSE;
    if (!xdr_int(xdrs, &q->tailValue)) {
        if (xdrs->x_op != XDR_DECODE) return FALSE;
        q->tailValue = 0;
    }
    return TRUE;
}

unsigned xdrsize_jobInfoHead(const jobInfoHead *head) {
    if (head == nullptr) return ~0u;
    // Each job counts its number and its array index, a word each: 100 jobs without hosts or lists
    // give 64 + 800 = 864.
    uint64_t size = 64 + 8 * static_cast<uint64_t>(head->numJobs > 0 ? head->numJobs : 0);
    for (int i = 0; head->hostNames != nullptr && i < head->numHosts; i++)
        size += getXdrStrlen(head->hostNames[i]);
    for (int i = 0; i < head->numNamedLists; i++) {
        size += 12 + (head->listNames != nullptr ? getXdrStrlen(head->listNames[i]) : 4);
        int n = head->listSizes != nullptr ? head->listSizes[i] : 0;
        if (n <= 0 || head->listEntries == nullptr || head->listEntries[i] == nullptr) continue;
        size += 8 * static_cast<uint64_t>(n);
        for (int j = 0; j < n; j++) size += getXdrStrlen(head->listEntries[i][j]);
    }
    // The cap is a multiple of four and differs from the all-ones value that stands for a null
    // header.
    return size > 0xffffffffu ? 0xfffffffcu : static_cast<unsigned>(size);
}

unsigned sizeofGroupInfoReply(const groupInfoReply *reply) {
    if (reply == nullptr) return 0;
    int64_t size = 20;
    for (int i = 0; i < reply->numGroups; i++) {
        size += 100;
        if (reply->groups == nullptr) continue;
        const groupInfoEnt &g = reply->groups[i];
        size += shortTextSize(g.group) + shortTextSize(g.memberList) + xdrsize_string_(g.adminList);
        // A share for user "bob" adds 4 + 4 for the name and 24 more, 32 in total.
        for (int j = 0; g.userShares != nullptr && j < g.numUserShares; j++)
            size += shortTextSize(g.userShares[j].user) + 24;
        for (int j = 0; g.fsPolicy != nullptr && j < g.numFsPolicy; j++)
            size += xdrsize_string_(g.fsPolicy[j]);
    }
    return size > 0xffffffffLL ? 0xfffffffcu : static_cast<unsigned>(size);
}

void jobInfoHeadCleanup_(void) {
    releaseHosts();
    free(gBuf.jobIds);
    // Must follow the frees, as it overwrites the pointers; the next decode then starts from zero
    // capacities.
    gBuf = HeadBuffers{};
}

void jobInfoHeadFreeIdsAndHosts_(jobInfoHead *head) {
    if (head == nullptr) return;
    // Ownership is told by address: the ids are the library's if the header points at the current
    // buffer. Ids and hosts are tested separately, so a header may mix a library array with one of
    // its own.
    if (head->jobIds != nullptr && head->jobIds == gBuf.jobIds) {
        free(gBuf.jobIds);
        gBuf.jobIds = nullptr;
        gBuf.jobCap = 0;
    } else {
        free(head->jobIds);
    }
    head->jobIds = nullptr;
    head->numJobs = 0;
    if (head->hostNames != nullptr && head->hostNames == gBuf.hosts) {
        releaseHosts();
    } else if (head->hostNames != nullptr) {
        // Needs numHosts, which is why the count is cleared last.
        for (int32_t i = 0; i < head->numHosts; i++) free(head->hostNames[i]);
        free(head->hostNames);
    }
    head->hostNames = nullptr;
    head->numHosts = 0;
}
