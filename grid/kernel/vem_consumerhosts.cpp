/*
 * Asks the daemon for the hosts held by leaf consumers and folds the answer into one entry per
 * consumer. Control runs from vem_getconsumerhosts through the reply decoder into
 * vemFoldConsumerHosts, which sorts the leaves, climbs each path and sums slots in a hash table
 * keyed by path. collect then moves the strings out of that table into the result array, so how
 * the table is freed depends on whether the move succeeded. The table can also be encoded directly
 * in the reply layout.
 */
#include "grid/kernel/vem_consumerhosts.h"

#include <cstdlib>
#include <cstring>

#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_exchange.h"
#include "grid/kernel/vem_xdr.h"

namespace {

const int kOpConsumerHosts = 72;

bool_t pathBody(XDR *xdrs, void *body, vemHeader *) { return xdr_string2(xdrs, static_cast<char **>(body)); }

// Length of the path component starting at p: up to the next "/" after its
// first character (the first component may or may not start with "/").
size_t componentLen(const char *p) {
    if (*p == '\0') return 0;
    // Searching from p + 1 skips a leading slash: "/A/k" gives 2 for "/A", and "A/k" gives 1 for
    // "A".
    const char *end = strchr(p + 1, '/');
    return end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
}

// Whether the consumer lies at or below the path.
bool below(const char *consumer, const char *path, size_t pathLen) {
    // Once pathLen characters match, consumer[pathLen] is at most the terminator, so the read
    // stays inside the string. "/A/k2" is not below "/A/k", because the character found there is
    // '2'.
    return strncmp(consumer, path, pathLen) == 0 && (consumer[pathLen] == '\0' || consumer[pathLen] == '/');
}

void freeHost(void *value) {
    auto *host = static_cast<vem_host *>(value);
    free(host->host);
    free(host);
}

// Releases a record whose names were not moved out.
void dropHocinfo(void *value) {
    auto *info = static_cast<vem_hocinfo *>(value);
    if (info == nullptr) return;
    hashfree(info->hosts, freeHost);
    free(info->name);
    free(info);
}

void freeHocinfoValue(void *value) { free_hocinfo(static_cast<vem_hocinfo *>(value)); }

// The table's records as result entries, names moved; null when memory runs out.
vem_consumerhosts *collect(hashtab_t *consumers, int *count) {
    *count = consumers->nent;
    // The extra element keeps the request above zero bytes: calloc may return null for zero, and
    // an empty table would then look like exhausted memory.
    auto *out =
        static_cast<vem_consumerhosts *>(calloc(static_cast<size_t>(*count) + 1, sizeof(vem_consumerhosts)));
    if (out == nullptr) return nullptr;
    hashwalk_t w;
    hashwalkstart(consumers, &w);
    int n = 0;
    bool ok = true;
    while (auto *info = static_cast<vem_hocinfo *>(hashwalk(&w))) {
        vem_consumerhosts &e = out[n++];
        e.numHosts = info->hosts->nent;
        e.hosts = static_cast<vem_host *>(calloc(static_cast<size_t>(e.numHosts) + 1, sizeof(vem_host)));
        if (e.hosts == nullptr) {
            ok = false;
            break;
        }
        e.consumer = info->name;
        // Nulling the source leaves the string one owner, so a later failure can release both the
        // partial result and the table without freeing it twice.
        info->name = nullptr;
        hashwalk_t hw;
        hashwalkstart(info->hosts, &hw);
        int k = 0;
        while (auto *host = static_cast<vem_host *>(hashwalk(&hw))) {
            e.hosts[k++] = *host;
            host->host = nullptr;
        }
        hashwalkend(&hw);
    }
    hashwalkend(&w);
    if (!ok) {
        // Entries not reached are still zeroed by calloc, so clearing the full count is harmless.
        vem_clear_consumerhosts_reply(&out, *count);
        return nullptr;
    }
    return out;
}

}  // namespace

// Walks both paths in step, one component at a time. In ASCII, plain strcmp would put "/A/k-x"
// between "/A/k" and "/A/k/c", breaking up the run of descendants that vemFoldConsumerHosts scans.
int chostcmp(const void *a, const void *b) {
    const char *x = static_cast<const vem_consumerhosts *>(a)->consumer;
    const char *y = static_cast<const vem_consumerhosts *>(b)->consumer;
    if (x == nullptr) x = "";
    if (y == nullptr) y = "";
    for (;;) {
        size_t lx = componentLen(x);
        size_t ly = componentLen(y);
        // The path that ends first is the ancestor and sorts first; ending together means the
        // paths are equal.
        if (lx == 0 || ly == 0) return lx == ly ? 0 : (lx == 0 ? -1 : 1);
        int c = memcmp(x, y, lx < ly ? lx : ly);
        if (c != 0) return c;
        if (lx != ly) return lx < ly ? -1 : 1;
        x += lx;
        y += ly;
    }
}

// Adds to the running sum of a known host or installs a new record. Hosts added before a failure
// stay in the table, so after -1 its sums are incomplete.
int processleafhost(vem_consumerhosts *leaf, hashtab_t *hosts) {
    for (int32_t i = 0; i < leaf->numHosts; i++) {
        const vem_host &h = leaf->hosts[i];
        const char *name = h.host != nullptr ? h.host : "";
        if (auto *sum = static_cast<vem_host *>(hashlookup(hosts, name))) {
            sum->slots += h.slots;
            continue;
        }
        auto *sum = static_cast<vem_host *>(calloc(1, sizeof(vem_host)));
        if (sum == nullptr || (sum->host = strdup(name)) == nullptr) {
            free(sum);
            return -1;
        }
        sum->slots = h.slots;
        hashinstall(hosts, name, sum);
    }
    return 0;
}

// A new record enters the table only after its hosts were added, so on failure it can be dropped
// without the table pointing at it. An existing record stays behind partly summed, and the fold
// then discards the whole table.
int processleaf(vem_consumerhosts *leaf, hashtab_t *consumers, const char *path) {
    auto *info = static_cast<vem_hocinfo *>(hashlookup(consumers, path));
    bool fresh = info == nullptr;
    if (fresh) {
        info = static_cast<vem_hocinfo *>(calloc(1, sizeof(vem_hocinfo)));
        if (info == nullptr || (info->name = strdup(path)) == nullptr) {
            free(info);
            return -1;
        }
        info->hosts = hashmake(11);
    }
    if (processleafhost(leaf, info->hosts) != 0) {
        if (fresh) dropHocinfo(info);
        return -1;
    }
    if (fresh) hashinstall(consumers, info->name, info);
    return 0;
}

void free_hocinfo(vem_hocinfo *info) {
    if (info == nullptr) return;
    hashfree(info->hosts, nullptr);
    free(info);
}

void vem_free_hocinfo(vem_hocinfo *info) { free_hocinfo(info); }

int vem_getconsumerhosts(vem_handle *h, char **path, vem_consumerhosts **result) {
    if (h == nullptr || path == nullptr || result == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    *result = nullptr;
    // The same string is the request body and the level at which the fold stops climbing.
    const char *asked = *path != nullptr ? *path : "";
    char *sendPath = const_cast<char *>(asked);
    VemReply reply;
    if (vemExchange(h, kOpConsumerHosts, kOpConsumerHosts + 1, &sendPath, pathBody, xdrsize_string2(asked), 0,
                    &reply) != 0)
        return -1;
    vem_consumerhosts *leaves = nullptr;
    int count = 0;
    if (!vemDecodeReply(
            &reply,
            [&](XDR *x, vemHeader *hdr) {
                return xdr_vem_consumerhosts_reply(x, &leaves, &count, hdr) != FALSE;
            },
            false)) {
        vemerrno = VEME_XDR;
        return -1;
    }
    int n = vemFoldConsumerHosts(leaves, count, asked, result);
    // The fold duplicated the paths and host names it needed, so the leaves are released whether
    // or not it succeeded.
    vem_clear_consumerhosts_reply(&leaves, count);
    if (n < 0) return -1;
    vemerrno = 0;
    return n;
}

// Sums, for each path climbed to, the leaves below it. Asked "/A", with a host holding 2 slots in
// "/A/k/c" and 3 in "/A/k2", the first leaf creates "/A/k/c" and "/A/k" with 2 and "/A" with 5;
// the second creates "/A/k2" with 3 and stops at "/A", already present. The result has four
// entries.
int vemFoldConsumerHosts(vem_consumerhosts *leaves, int count, const char *asked, vem_consumerhosts **result) {
    *result = nullptr;
    if (count > 1) qsort(leaves, static_cast<size_t>(count), sizeof(vem_consumerhosts), chostcmp);
    hashtab_t *consumers = hashmake(17);
    bool ok = true;
    for (int i = 0; ok && i < count; i++) {
        char *p = strdup(leaves[i].consumer != nullptr ? leaves[i].consumer : "");
        if (p == nullptr) {
            ok = false;
            break;
        }
        // A path in the table already has its leaves summed, and folding it again would double the
        // slots. This also covers duplicate leaf paths, since the first one's scan includes the
        // others.
        while (ok && *p != '\0' && hashlookup(consumers, p) == nullptr) {
            size_t plen = strlen(p);
            // Sorting makes the leaves below p adjacent. With leaves that all lie below asked,
            // starting at i misses none, because an earlier one would have put p in the table.
            for (int j = i; j < count && below(leaves[j].consumer != nullptr ? leaves[j].consumer : "", p, plen);
                 j++) {
                if (processleaf(&leaves[j], consumers, p) != 0) {
                    ok = false;
                    break;
                }
            }
            if (strcmp(p, asked) == 0) break;
            // Cutting "/A" leaves an empty string, which ends the loop. A path without a slash
            // stays unchanged, and the next lookup finds it and ends the loop.
            if (char *slash = strrchr(p, '/')) *slash = '\0';
        }
        free(p);
    }
    int n = 0;
    vem_consumerhosts *out = ok ? collect(consumers, &n) : nullptr;
    // After a successful collect the names belong to out and must survive; otherwise dropHocinfo
    // frees those still in the table.
    hashfree(consumers, out != nullptr ? freeHocinfoValue : dropHocinfo);
    if (out == nullptr) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    if (n > 1) qsort(out, static_cast<size_t>(n), sizeof(vem_consumerhosts), chostcmp);
    *result = out;
    return n;
}

bool_t xdr_vem_consumerhosts(XDR *xdrs, vem_consumerhosts *e, vemHeader *hdr) {
    if (xdrs == nullptr || e == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_consumerhosts(e);
        return TRUE;
    }
    // Zeroing first lets vem_clear_consumerhosts release the entry after a failure at whichever
    // field.
    if (xdrs->x_op == XDR_DECODE) memset(e, 0, sizeof(*e));
    bool_t ok = xdr_string2(xdrs, &e->consumer) && xdr_int(xdrs, &e->numHosts);
    if (ok && xdrs->x_op == XDR_DECODE) {
        if (e->numHosts < 0 || !vemCountFits(xdrs, e->numHosts)) {
            e->numHosts = 0;
            ok = FALSE;
        } else if (e->numHosts > 0 && (e->hosts = static_cast<vem_host *>(calloc(
                                           static_cast<size_t>(e->numHosts), sizeof(vem_host)))) == nullptr) {
            e->numHosts = 0;
            ok = FALSE;
        }
    }
    // Matters when encoding: an entry that claims hosts but has no array is refused before the
    // loop dereferences it.
    if (ok && e->numHosts > 0 && e->hosts == nullptr) ok = FALSE;
    for (int32_t i = 0; ok && i < e->numHosts; i++) ok = xdr_vem_host(xdrs, &e->hosts[i], hdr);
    if (!ok && xdrs->x_op == XDR_DECODE) vem_clear_consumerhosts(e);
    return ok;
}

bool_t xdr_vem_consumerhosts_reply(XDR *xdrs, vem_consumerhosts **entries, int *count, vemHeader *hdr) {
    if (xdrs == nullptr || entries == nullptr || count == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        vem_clear_consumerhosts_reply(entries, *count);
        *count = 0;
        return TRUE;
    }
    // Encoding sends this value. Decoding overwrites it, and *count is set only once the array
    // exists.
    int32_t n = *count;
    if (!xdr_int(xdrs, &n)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        *entries = nullptr;
        *count = 0;
        if (n < 0 || !vemCountFits(xdrs, n)) return FALSE;
        if (n > 0 && (*entries = static_cast<vem_consumerhosts *>(
                          calloc(static_cast<size_t>(n), sizeof(vem_consumerhosts)))) == nullptr)
            return FALSE;
        *count = n;
    } else if (n > 0 && *entries == nullptr) {
        return FALSE;
    }
    for (int32_t i = 0; i < n; i++) {
        if (!xdr_vem_consumerhosts(xdrs, &(*entries)[i], hdr)) {
            if (xdrs->x_op == XDR_DECODE) {
                vem_clear_consumerhosts_reply(entries, n);
                *count = 0;
            }
            return FALSE;
        }
    }
    return TRUE;
}

// Writes the nested tables without building an array first. Entries go out in walk order,
// unsorted; vemFoldConsumerHosts sorts what it is given.
bool_t xdr_consumerhosts_reply(XDR *xdrs, hashtab_t *consumers, vemHeader *hdr) {
    if (xdrs == nullptr || consumers == nullptr || hdr == nullptr || xdrs->x_op != XDR_ENCODE) return FALSE;
    int32_t n = consumers->nent;
    if (!xdr_int(xdrs, &n)) return FALSE;
    hashwalk_t w;
    hashwalkstart(consumers, &w);
    bool_t ok = TRUE;
    while (ok) {
        auto *info = static_cast<vem_hocinfo *>(hashwalk(&w));
        if (info == nullptr) break;
        int32_t hosts = info->hosts->nent;
        ok = xdr_string2(xdrs, &info->name) && xdr_int(xdrs, &hosts);
        hashwalk_t hw;
        hashwalkstart(info->hosts, &hw);
        while (ok) {
            auto *host = static_cast<vem_host *>(hashwalk(&hw));
            if (host == nullptr) break;
            ok = xdr_string2(xdrs, &host->host) && xdr_int(xdrs, &host->slots);
        }
        hashwalkend(&hw);
    }
    hashwalkend(&w);
    return ok;
}

// Has to follow xdr_consumerhosts_reply field by field: 4 bytes for the number of consumers, then
// 4 per consumer for its host count and 4 per host for its slots, besides the names.
int xdrsize_consumerhosts_reply(hashtab_t *consumers) {
    if (consumers == nullptr) return 0;
    int size = 4;
    hashwalk_t w;
    hashwalkstart(consumers, &w);
    while (auto *info = static_cast<vem_hocinfo *>(hashwalk(&w))) {
        size += xdrsize_string2(info->name) + 4;
        hashwalk_t hw;
        hashwalkstart(info->hosts, &hw);
        while (auto *host = static_cast<vem_host *>(hashwalk(&hw))) size += xdrsize_string2(host->host) + 4;
        hashwalkend(&hw);
    }
    hashwalkend(&w);
    return size;
}

// Does not free the struct, which in a reply is an array element. Pointers and count are reset, so
// a second call frees nothing.
void vem_clear_consumerhosts(vem_consumerhosts *e) {
    if (e == nullptr) return;
    free(e->consumer);
    e->consumer = nullptr;
    for (int32_t i = 0; e->hosts != nullptr && i < e->numHosts; i++) {
        free(e->hosts[i].host);
        e->hosts[i].host = nullptr;
        e->hosts[i].slots = 0;
    }
    free(e->hosts);
    e->hosts = nullptr;
    e->numHosts = 0;
}

void vem_clear_consumerhosts_reply(vem_consumerhosts **entries, int count) {
    if (entries == nullptr || *entries == nullptr) return;
    for (int i = 0; i < count; i++) vem_clear_consumerhosts(&(*entries)[i]);
    free(*entries);
    *entries = nullptr;
}
