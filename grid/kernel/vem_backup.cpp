/*
 * Keeps a client's own picture of its allocations, their hosts and its containers, and replays the
 * differences as notices once the daemon's current lists are at hand. The picture lives in three
 * tables under h->recover: allocations by identifier, hosts by name with references back to the
 * allocations using them, and containers by identifier. initRecoverData seeds the tables, and the
 * functions for replies, release notes and state changes keep them current. recoverEvents then
 * compares them with the daemon's lists, collects the resulting changes and dispatches them only
 * when the whole comparison has succeeded. Allocation records own their host names and texts,
 * whereas the host table merely borrows allocation pointers, so references must be removed before
 * an allocation is freed.
 */
#include "grid/kernel/vem_backup.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grid/kernel/vem_basics.h"
#include "grid/kernel/vem_callbacker.h"
#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_hostinfo.h"
#include "grid/kernel/vem_register.h"
#include "grid/transport/grid_hash.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/grid_vector.h"
#include "grid/transport/log_alloc.h"
#include "grid/transport/log_class.h"
#include "grid/transport/thread_prims.h"

namespace {

// Names that equalhost can find equal share their lower-cased part before
// the first dot: that part keys an index of a host list, so a list is
// searched by candidates instead of entry by entry.
std::string shortKey(const char *name) {
    // "NodeA.example.org" and "nodea" both give "nodea" and land in the same bucket; equalhost
    // then decides. A null name gives the empty key. The cast to unsigned char is needed because
    // tolower is undefined for negative values.
    std::string key;
    for (const char *p = name; p != nullptr && *p != '\0' && *p != '.'; p++)
        key.push_back(static_cast<char>(tolower(static_cast<unsigned char>(*p))));
    return key;
}

// Holds positions and not pointers, so the host vector may grow and move while the index is in
// use; that is why find takes the array anew. Removing or shifting entries makes the positions
// stale. Entries must be added in ascending order for the first and last search to mean what they
// say.
class HostIndex {
public:
    HostIndex() = default;
    HostIndex(const vem_host *hosts, int count) {
        map_.reserve(static_cast<size_t>(count > 0 ? count : 0));
        for (int i = 0; i < count; i++) add(hosts[i].host, i);
    }
    void add(const char *name, int index) { map_[shortKey(name)].push_back(index); }
    // The first (or last) index whose name equals name, skipping removed
    // ones; -1 when none.
    int find(const vem_host *hosts, const char *name, bool last = false,
             const std::vector<bool> *removed = nullptr) const {
        auto at = map_.find(shortKey(name));
        if (at == map_.end()) return -1;
        const std::vector<int> &c = at->second;
        for (size_t k = 0; k < c.size(); k++) {
            // Walks the bucket backwards for the last match: with positions 1, 4 and 7 in it, the
            // order tried is 7, 4, 1.
            int i = last ? c[c.size() - 1 - k] : c[k];
            if (removed != nullptr && (*removed)[static_cast<size_t>(i)]) continue;
            if (equalhost(hosts[i].host, name)) return i;
        }
        return -1;
    }

private:
    std::unordered_map<std::string, std::vector<int>> map_;
};

vem_recoverdata *data(vem_handle *h) { return h->recover; }

// True only when all the given classes are switched on, so a call with two classes needs both.
bool logs(uint32_t classes) { return (vemlogclass & classes) == classes; }

// Returns a record with empty host and state vectors that is not yet in any table. A null
// identifier becomes an empty string, since the identifier serves as table key; a null consumer
// stays null.
vem_allocbackup *newAllocBackup(const char *allocId, const char *consumer, const char *who) {
    auto *b = static_cast<vem_allocbackup *>(log_calloc(1, sizeof(vem_allocbackup), who));
    if (b == nullptr) return nullptr;
    b->allocId = strdup(allocId != nullptr ? allocId : "");
    b->consumer = consumer != nullptr ? strdup(consumer) : nullptr;
    b->hosts = static_cast<vem_host *>(Vector(sizeof(vem_host)));
    b->states = static_cast<int32_t *>(Vector(sizeof(int32_t)));
    if (b->allocId == nullptr || (consumer != nullptr && b->consumer == nullptr) || b->hosts == nullptr ||
        b->states == nullptr) {
        // The record was zeroed, so the general release routine copes with one that is only partly
        // built.
        freeAllocationRecover(b);
        return nullptr;
    }
    return b;
}

// Adds a reference to the allocation to the host backup of name, creating it.
bool referHost(vem_handle *h, const char *name, vem_allocbackup *b, const char *who) {
    auto *hb = static_cast<vem_hostbackup *>(hashlookup(data(h)->hostBackup, name));
    if (hb == nullptr) {
        hb = static_cast<vem_hostbackup *>(log_calloc(1, sizeof(vem_hostbackup), who));
        if (hb == nullptr) return false;
        hb->host = strdup(name);
        hb->allocs = static_cast<vem_allocbackup **>(Vector(sizeof(vem_allocbackup *)));
        if (hb->host == nullptr || hb->allocs == nullptr) {
            freeHostRecover(hb);
            return false;
        }
        hashinstall(data(h)->hostBackup, name, hb);
    }
    // One reference is added per host entry, not per allocation, so an allocation listing a host
    // twice is referred to twice. unreferHost takes away one at a time to match. The address of
    // the vector is passed because growing may move it.
    return Vector_pushback_p(reinterpret_cast<void **>(&hb->allocs), b) >= 0;
}

// Removes the last reference to the allocation from the host backup of
// name; the host backup goes when no reference is left.
void unreferHost(vem_handle *h, const char *name, const vem_allocbackup *b) {
    auto *hb = static_cast<vem_hostbackup *>(hashlookup(data(h)->hostBackup, name));
    if (hb == nullptr) return;
    for (int i = Vector_size(hb->allocs) - 1; i >= 0; i--) {
        if (hb->allocs[i] == b) {
            Vector_delete(hb->allocs, i);
            break;
        }
    }
    if (Vector_size(hb->allocs) == 0) freeHostRecover(hashrm(data(h)->hostBackup, name));
}

// Appends a host entry with state 0 and refers the host to the allocation.
bool appendHost(vem_handle *h, vem_allocbackup *b, const char *name, int32_t slots, const char *who) {
    // hosts and states are parallel vectors: states[i] belongs to hosts[i], so both must have the
    // same length after every change.
    vem_host entry = {strdup(name != nullptr ? name : ""), slots};
    int32_t state = 0;
    if (entry.host == nullptr) return false;
    if (Vector_pushback(reinterpret_cast<void **>(&b->hosts), &entry) < 0) {
        free(entry.host);
        return false;
    }
    if (Vector_pushback(reinterpret_cast<void **>(&b->states), &state) < 0) {
        // Takes the host entry back out so that the two vectors stay equally long.
        Vector_delete(b->hosts, Vector_size(b->hosts) - 1);
        free(entry.host);
        return false;
    }
    // From here on the name belongs to the host vector and goes with the allocation record, so it
    // is not freed when adding the reference fails.
    return referHost(h, entry.host, b, who);
}

// Drops an allocation backup: its host references, the table entry and the record.
void dropAllocBackup(vem_handle *h, vem_allocbackup *b) {
    // The references go first because they are found through the host names the record owns. The
    // table entry goes before the record, since its key is the record's own identifier.
    for (int i = Vector_size(b->hosts) - 1; i >= 0; i--) unreferHost(h, b->hosts[i].host, b);
    hashrm(data(h)->allocBackup, b->allocId);
    freeAllocationRecover(b);
}

// One entry of a release note: the allocation, its hosts and whether all goes.
void releaseEntry(vem_handle *h, const char *allocId, int32_t numHosts, const vem_host *hosts,
                  int32_t whole) {
    if (allocId == nullptr) return;
    auto *b = static_cast<vem_allocbackup *>(hashlookup(data(h)->allocBackup, allocId));
    if (b == nullptr) return;
    if (whole == 1) {
        dropAllocBackup(h, b);
        return;
    }
    // The index is built once over the unchanged list. Entries that go are merely marked in
    // removed and the list is compacted after the loop, because deleting at once would shift the
    // positions the index holds.
    int count = Vector_size(b->hosts);
    HostIndex index(b->hosts, count);
    std::vector<bool> removed(static_cast<size_t>(count), false);
    bool any = false;
    for (int32_t i = 0; hosts != nullptr && i < numHosts; i++) {
        int k = index.find(b->hosts, hosts[i].host, true, &removed);
        if (k < 0) continue;
        // A release of 3 slots from an entry with 8 leaves 5. A release of 8 or more removes the
        // entry, and any surplus is not carried over to another entry of the same host.
        if (hosts[i].slots < b->hosts[k].slots) {
            b->hosts[k].slots -= hosts[i].slots;
            continue;
        }
        // The reference sits under the name the backup entry was made with;
        // the note may spell the host otherwise, and a reference left behind
        // would point at a freed allocation.
        unreferHost(h, b->hosts[k].host, b);
        removed[static_cast<size_t>(k)] = true;
        any = true;
    }
    if (any) {
        // Moves the surviving entries to the front in their old order, states along with hosts.
        // With three entries and the middle one removed, the third moves to position 1 and kept
        // ends at 2.
        int kept = 0;
        for (int k = 0; k < count; k++) {
            if (removed[static_cast<size_t>(k)]) {
                free(b->hosts[k].host);
                continue;
            }
            b->hosts[kept] = b->hosts[k];
            b->states[kept] = b->states[k];
            kept++;
        }
        // The tail slots hold names already freed or moved forward, so they are dropped without
        // freeing anything; going from the end keeps the remaining positions valid.
        for (int k = count - 1; k >= kept; k--) {
            Vector_delete(b->hosts, k);
            Vector_delete(b->states, k);
        }
    }
    // The references were removed entry by entry above, so only the table entry and the record are
    // left to release.
    if (Vector_size(b->hosts) == 0) {
        hashrm(data(h)->allocBackup, b->allocId);
        freeAllocationRecover(b);
    }
}

// Takes every entry of a table out into a list (the tables keep the entries
// set aside until they are put back).
template <typename T>
std::vector<T *> tableValues(hashtab_t *tab) {
    // The table itself is not changed: the list holds the same pointers, and the table keeps
    // owning the records.
    std::vector<T *> out;
    hashwalk_t w;
    hashwalkstart(tab, &w);
    while (void *v = hashwalk(&w)) out.push_back(static_cast<T *>(v));
    hashwalkend(&w);
    return out;
}

}  // namespace

// Takes an untyped pointer so that emptyTable can call it. It touches neither the allocation table
// nor the host references; a caller dropping a single allocation has to clear those first, as
// dropAllocBackup does.
void freeAllocationRecover(void *entry) {
    auto *b = static_cast<vem_allocbackup *>(entry);
    if (b == nullptr) return;
    for (int i = 0; b->hosts != nullptr && i < Vector_size(b->hosts); i++) free(b->hosts[i].host);
    Vector_free(b->hosts);
    Vector_free(b->states);
    free(b->allocId);
    free(b->consumer);
    free(b);
}

void freeHostRecover(void *entry) {
    auto *hb = static_cast<vem_hostbackup *>(entry);
    if (hb == nullptr) return;
    // Frees only the array of references; the allocations it points to belong to the allocation
    // table.
    Vector_free(hb->allocs);
    free(hb->host);
    free(hb);
}

void freeContainerRecover(void *entry) {
    auto *cb = static_cast<vem_containerbackup *>(entry);
    if (cb == nullptr) return;
    free(cb->containerId);
    free(cb->containerText);
    free(cb);
}

namespace {

// Frees every record of a table with fn and empties it, in one walk.
void emptyTable(hashtab_t *tab, void (*fn)(void *)) {
    // Between the walk and hashempty the table still points at freed records, so nothing may look
    // anything up in it until this returns.
    hashwalk_t w;
    hashwalkstart(tab, &w);
    while (void *v = hashwalk(&w)) fn(v);
    hashwalkend(&w);
    hashempty(tab);
}

// An identifier the daemon lists a second time: the first listing stands.
void logRepeated(const char *who, const char *what, const char *id) {
    vem_syslog(4, "%s: %s %s listed more than once, the later listing ignored", who, what,
               id != nullptr ? id : "");
}

}  // namespace

void clearRecoverData(vem_handle *h) {
    emptyTable(data(h)->hostBackup, freeHostRecover);
    emptyTable(data(h)->allocBackup, freeAllocationRecover);
    emptyTable(data(h)->containerBackup, freeContainerRecover);
}

// Adds to whatever the tables hold: an identifier already present counts as a repeated listing and
// is skipped. For a fresh start the tables must be emptied beforehand with clearRecoverData. On -1
// the entries installed so far remain.
int initRecoverData(vem_handle *h, const vem_allocation_info_reply *allocs,
                    const vem_container_info_reply *containers) {
    const char *who = "initRecoverData";
    for (int32_t i = 0; allocs != nullptr && allocs->allocations != nullptr && i < allocs->numAllocations;
         i++) {
        const vem_allocation &a = allocs->allocations[i];
        if (hashlookup(data(h)->allocBackup, a.allocId != nullptr ? a.allocId : "") != nullptr) {
            logRepeated(who, "allocation", a.allocId);
            continue;
        }
        vem_allocbackup *b =
            newAllocBackup(a.allocId, a.request != nullptr ? a.request->consumer : nullptr, who);
        if (b == nullptr) return -1;
        // Installed before its hosts are added, so if appendHost fails the record is already owned
        // by the table and clearRecoverData can release it.
        hashinstall(data(h)->allocBackup, b->allocId, b);
        for (int32_t k = 0; a.hosts != nullptr && k < a.numHosts; k++)
            if (!appendHost(h, b, a.hosts[k].host, a.hosts[k].slots, who)) return -1;
    }
    for (int32_t i = 0;
         containers != nullptr && containers->containers != nullptr && i < containers->numContainers; i++) {
        const vem_container &c = containers->containers[i];
        if (hashlookup(data(h)->containerBackup, c.containerId != nullptr ? c.containerId : "") != nullptr) {
            logRepeated(who, "container", c.containerId);
            continue;
        }
        auto *cb = static_cast<vem_containerbackup *>(log_calloc(1, sizeof(vem_containerbackup), who));
        if (cb == nullptr) return -1;
        cb->containerId = strdup(c.containerId != nullptr ? c.containerId : "");
        cb->containerText = c.containerText != nullptr ? strdup(c.containerText) : nullptr;
        cb->state = c.state;
        if (cb->containerId == nullptr) {
            freeContainerRecover(cb);
            return -1;
        }
        hashinstall(data(h)->containerBackup, cb->containerId, cb);
    }
    return 0;
}

namespace {

int addHosts(vem_handle *h, const vem_allocreply *reply) {
    const char *who = "addAllocBackup";
    if (reply == nullptr || reply->allocId == nullptr) return 0;
    auto *b = static_cast<vem_allocbackup *>(hashlookup(data(h)->allocBackup, reply->allocId));
    if (b == nullptr) {
        // The consumer is recorded only when the backup is created; later replies for the same
        // allocation add hosts and slots and leave it as it is.
        if ((b = newAllocBackup(reply->allocId, reply->consumer, who)) == nullptr) return -1;
        hashinstall(data(h)->allocBackup, b->allocId, b);
    }
    HostIndex index(b->hosts, Vector_size(b->hosts));
    for (int32_t i = 0; reply->hosts != nullptr && i < reply->numHosts; i++) {
        int k = index.find(b->hosts, reply->hosts[i].host);
        if (k >= 0) {
            // Replies are increments: a host held with 4 slots and granted 2 more ends at 6.
            b->hosts[k].slots += reply->hosts[i].slots;
            continue;
        }
        if (!appendHost(h, b, reply->hosts[i].host, reply->hosts[i].slots, who)) return -1;
        // Lets a host listed twice in one reply be merged too: 2 slots and then 3 make one entry
        // with 5.
        index.add(reply->hosts[i].host, Vector_size(b->hosts) - 1);
    }
    return 0;
}

}  // namespace

int addAllocBackup(vem_handle *h, const vem_allocreply *reply) {
    try {
        return addHosts(h, reply);
    } catch (...) {
        return -1;  // no memory for the host index
    }
}

int reclaimAllocBackup(vem_handle *h, void *note) {
    if (note == nullptr) return 0;
    try {
        // The client flag alone tells which of the two record types the untyped note is, so the
        // caller must build the note according to the same bit. The extended form lists pointers,
        // of which null ones are skipped; the plain form lists the records themselves.
        if (h->clientFlags & 2) {
            auto *n = static_cast<vem_allocreclaim_ext *>(note);
            for (int32_t i = 0; n->reclaims != nullptr && i < n->numReclaims; i++)
                if (vem_reclaim_ext *e = n->reclaims[i])
                    releaseEntry(h, e->allocId, e->numHosts, e->hosts, e->wholeAllocation);
        } else {
            auto *n = static_cast<vem_allocreclaim *>(note);
            for (int32_t i = 0; n->reclaims != nullptr && i < n->numReclaims; i++) {
                const vem_reclaim &e = n->reclaims[i];
                releaseEntry(h, e.allocId, e.numHosts, e.hosts, e.wholeAllocation);
            }
        }
    } catch (...) {
        // No memory for the host index: the backup keeps what it had.
    }
    return 0;
}

int containerStateChgBackup(vem_handle *h, const vem_containerstatechg *chg) {
    if (chg == nullptr || chg->containerId == nullptr) return 0;
    auto *cb = static_cast<vem_containerbackup *>(hashlookup(data(h)->containerBackup, chg->containerId));
    // State 0 means the container is gone: its backup is dropped, and for an unknown container
    // there is nothing to do. Any other state creates the backup if needed and is then stored.
    if (chg->state == 0) {
        if (cb != nullptr) freeContainerRecover(hashrm(data(h)->containerBackup, chg->containerId));
        return 0;
    }
    if (cb == nullptr) {
        if (logs(VEM_LC_EVENT | VEM_LC_RECOVER))
            vem_syslog(7, "%s: create container %s new state %d", "containerStateChgBackup", chg->containerId,
                       chg->state);
        cb = static_cast<vem_containerbackup *>(
            log_calloc(1, sizeof(vem_containerbackup), "containerStateChgBackup"));
        if (cb == nullptr) return -1;
        cb->containerId = strdup(chg->containerId);
        cb->containerText = chg->containerText != nullptr ? strdup(chg->containerText) : nullptr;
        if (cb->containerId == nullptr) {
            freeContainerRecover(cb);
            return -1;
        }
        hashinstall(data(h)->containerBackup, cb->containerId, cb);
    }
    cb->state = chg->state;
    return 0;
}

int hostStateChgBackup(vem_handle *h, const vem_hoststatechange *chg) {
    if (chg == nullptr) return 0;
    auto *b = chg->allocId != nullptr
                  ? static_cast<vem_allocbackup *>(hashlookup(data(h)->allocBackup, chg->allocId))
                  : nullptr;
    // An unknown allocation gives -1, while a known allocation without the named host gives 0 and
    // changes nothing.
    if (b == nullptr) {
        if (logs(VEM_LC_EVENT | VEM_LC_RECOVER))
            vem_syslog(3, "%s: failed search allocations for alloc %s", "hostStateChgBackup",
                       chg->allocId != nullptr ? chg->allocId : "");
        return -1;
    }
    for (int i = 0; i < Vector_size(b->hosts); i++) {
        if (equalhost(b->hosts[i].host, chg->host)) {
            b->states[i] = chg->state;
            break;
        }
    }
    return 0;
}

namespace {

// Sorts two host lists into three result vectors. Their entries are shallow copies whose names
// still belong to the input lists, so the inputs must outlive the results, and the results are
// released with Vector_free without freeing names.
int compareHosts(int oldCount, const vem_host *oldHosts, int newCount, const vem_host *newHosts,
                 vem_host **same, vem_host **gained, vem_host **lost) {
    *same = static_cast<vem_host *>(Vector(sizeof(vem_host)));
    *gained = static_cast<vem_host *>(Vector(sizeof(vem_host)));
    *lost = static_cast<vem_host *>(Vector(sizeof(vem_host)));
    if (*same == nullptr || *gained == nullptr || *lost == nullptr) {
        Vector_free(*same);
        Vector_free(*gained);
        Vector_free(*lost);
        *same = *gained = *lost = nullptr;
        return -1;
    }
    // A null list counts as empty whatever its count says; this must come before the indexes are
    // built, because they read that many entries.
    if (oldHosts == nullptr) oldCount = 0;
    if (newHosts == nullptr) newCount = 0;
    HostIndex newIndex(newHosts, newCount);
    HostIndex oldIndex(oldHosts, oldCount);
    bool ok = true;
    for (int i = 0; ok && i < oldCount; i++) {
        int k = newIndex.find(newHosts, oldHosts[i].host);
        if (k < 0) {
            ok = Vector_pushback(reinterpret_cast<void **>(lost), &oldHosts[i]) >= 0;
            continue;
        }
        vem_host e = oldHosts[i];
        // A host in both lists goes into just one result, with the difference as its slots: 4
        // before and 6 now is gained 2, 4 before and 1 now is lost 3, and 4 in both is the same
        // with 4.
        if (newHosts[k].slots == oldHosts[i].slots) {
            ok = Vector_pushback(reinterpret_cast<void **>(same), &e) >= 0;
        } else if (newHosts[k].slots > oldHosts[i].slots) {
            e = newHosts[k];
            e.slots = newHosts[k].slots - oldHosts[i].slots;
            ok = Vector_pushback(reinterpret_cast<void **>(gained), &e) >= 0;
        } else {
            e.slots = oldHosts[i].slots - newHosts[k].slots;
            ok = Vector_pushback(reinterpret_cast<void **>(lost), &e) >= 0;
        }
    }
    // Hosts known to the old list were settled by the first loop, so this one adds only those that
    // are entirely new, with their full slots.
    for (int k = 0; ok && k < newCount; k++)
        if (oldIndex.find(oldHosts, newHosts[k].host) < 0)
            ok = Vector_pushback(reinterpret_cast<void **>(gained), &newHosts[k]) >= 0;
    if (ok) return 0;
    Vector_free(*same);
    Vector_free(*gained);
    Vector_free(*lost);
    *same = *gained = *lost = nullptr;
    return -1;
}

}  // namespace

int differenceHosts(int oldCount, const vem_host *oldHosts, int newCount, const vem_host *newHosts,
                    vem_host **same, vem_host **gained, vem_host **lost) {
    *same = *gained = *lost = nullptr;
    // The results are nulled beforehand so that the handler can release whichever vectors exist
    // when an exception arrives. The caller gets either all three vectors or three nulls.
    try {
        return compareHosts(oldCount, oldHosts, newCount, newHosts, same, gained, lost);
    } catch (...) {
        Vector_free(*same);
        Vector_free(*gained);
        Vector_free(*lost);
        *same = *gained = *lost = nullptr;
        return -1;
    }
}

namespace {

// What reconciliation builds before it delivers anything.
struct Rebuilt {
    std::vector<vem_hoststatechange> hostChanges;
    std::vector<vem_containerstatechg> containerChanges;
    std::vector<vem_reclaim> reclaims;
    std::vector<vem_allocreply> replies;
    std::vector<vem_host *> vectors;  // host lists to free afterwards
    vem_hostinfo *hostInfo = nullptr;
    int numHostInfo = 0;
    char **hostAttrNames = nullptr;

    // Runs after delivery, since the collected notices point into these vectors and into the host
    // information.
    ~Rebuilt() {
        for (vem_host *v : vectors) Vector_free(v);
        if (hostInfo != nullptr) vem_free_hostinfo(hostInfo, numHostInfo, hostAttrNames);
    }
};

char *keptClientName(vem_handle *h) {
    // The registration is shared, so the name is copied under the mutex. The copy lets the
    // comparison and the dispatching run without holding the lock. The result may be null, and the
    // caller frees it.
    vem_mutex_lock(&h->mutex);
    char *name = h->registration != nullptr && h->registration->clientName != nullptr
                     ? strdup(h->registration->clientName)
                     : nullptr;
    vem_mutex_unlock(&h->mutex);
    return name;
}

// Collects the differences without delivering anything. Each backup the daemon lists is taken out
// of its table and set aside, so what remains afterwards is what the daemon no longer knows. With
// A and B backed up and B and C listed, B is compared, C becomes a full reply and A a whole
// reclaim. The collected notices borrow strings and host lists from the backups, the daemon's
// lists and out.
bool rebuild(vem_handle *h, const vem_allocation_info_reply *allocs,
             const vem_container_info_reply *containers, char *clientName, Rebuilt &out) {
    hashtab_t *allocTab = data(h)->allocBackup;
    std::vector<vem_allocbackup *> aside;
    std::unordered_set<std::string> listed;
    bool ok = true;
    for (int32_t i = 0;
         ok && allocs != nullptr && allocs->allocations != nullptr && i < allocs->numAllocations; i++) {
        const vem_allocation &a = allocs->allocations[i];
        // Without this check a second listing would find its backup already taken out of the table
        // and be announced as a new allocation.
        if (a.allocId != nullptr && !listed.insert(a.allocId).second) {
            logRepeated("recoverEvents", "allocation", a.allocId);
            continue;
        }
        const char *consumer = a.request != nullptr ? a.request->consumer : nullptr;
        auto *b =
            a.allocId != nullptr ? static_cast<vem_allocbackup *>(hashrm(allocTab, a.allocId)) : nullptr;
        vem_allocreply reply = {};
        reply.allocId = a.allocId;
        reply.consumer = const_cast<char *>(consumer);
        reply.hostAttrs = a.hostAttrs;
        reply.clientName = clientName;
        if (b == nullptr) {
            reply.numHosts = a.numHosts;
            reply.hosts = a.hosts;
            out.replies.push_back(reply);
            continue;
        }
        aside.push_back(b);
        vem_host *same = nullptr, *gained = nullptr, *lost = nullptr;
        if (differenceHosts(Vector_size(b->hosts), b->hosts, a.numHosts, a.hosts, &same, &gained, &lost) !=
            0) {
            ok = false;
            // Leaves the loop without returning, so that the backups set aside are still put back
            // into the table below.
            break;
        }
        // Hands the three vectors to out at once; the reply and reclaim entries below point into
        // them and need them until delivery is over.
        out.vectors.insert(out.vectors.end(), {same, gained, lost});
        if (Vector_size(gained) > 0) {
            reply.numHosts = Vector_size(gained);
            reply.hosts = gained;
            out.replies.push_back(reply);
        }
        // A partial loss, hence wholeAllocation 0. One allocation can yield both a reply and a
        // reclaim when some hosts gained slots and others lost them.
        if (Vector_size(lost) > 0)
            out.reclaims.push_back({b->allocId, b->consumer, Vector_size(lost), lost, 0});
    }
    // What the daemon no longer lists was taken back whole; those backups stay.
    for (vem_allocbackup *b : tableValues<vem_allocbackup>(allocTab))
        out.reclaims.push_back({b->allocId, b->consumer, Vector_size(b->hosts), b->hosts, 1});
    for (vem_allocbackup *b : aside) hashinstall(allocTab, b->allocId, b);
    if (!ok) return false;

    // Containers go through the same steps as allocations: listed ones are taken out and compared
    // by state, and the rest are gone.
    hashtab_t *contTab = data(h)->containerBackup;
    std::vector<vem_containerbackup *> contAside;
    listed.clear();
    for (int32_t i = 0;
         containers != nullptr && containers->containers != nullptr && i < containers->numContainers; i++) {
        const vem_container &c = containers->containers[i];
        if (c.containerId != nullptr && !listed.insert(c.containerId).second) {
            logRepeated("recoverEvents", "container", c.containerId);
            continue;
        }
        auto *cb = c.containerId != nullptr
                       ? static_cast<vem_containerbackup *>(hashrm(contTab, c.containerId))
                       : nullptr;
        if (cb == nullptr || cb->state != c.state)
            out.containerChanges.push_back(
                {c.containerId, c.state, c.containerText, clientName, c.detail1, c.detail2});
        if (cb != nullptr) contAside.push_back(cb);
    }
    // Containers the daemon no longer lists are reported with state 0, the value
    // containerStateChgBackup treats as removal.
    for (vem_containerbackup *cb : tableValues<vem_containerbackup>(contTab))
        out.containerChanges.push_back({cb->containerId, 0, cb->containerText, clientName, 0, 0});
    for (vem_containerbackup *cb : contAside) hashinstall(contTab, cb->containerId, cb);

    vem_hostquery query = {const_cast<char *>(""), nullptr};
    int n = getHostInfo(h, &query, &out.hostInfo, &out.hostAttrNames);
    if (n < 1) {
        if (vemlogclass & VEM_LC_RECOVER) vem_syslog(3, "%s: getHostInfo return %d", "recoverEvents", n);
        // Without host information only the host state notices are missing; the allocation and
        // container differences collected so far are still worth delivering, so this counts as
        // success.
        return true;
    }
    out.numHostInfo = n;
    // An allocation is met once for each of its hosts, so its index is built on the first meeting
    // and reused. The host lists must not change while these indexes exist.
    std::unordered_map<vem_allocbackup *, HostIndex> indexes;
    for (int i = 0; i < n; i++) {
        const vem_hostinfo &hi = out.hostInfo[i];
        if (hi.host == nullptr) continue;
        auto *hb = static_cast<vem_hostbackup *>(hashlookup(data(h)->hostBackup, hi.host));
        if (hb == nullptr) continue;
        for (int r = 0; r < Vector_size(hb->allocs); r++) {
            vem_allocbackup *b = hb->allocs[r];
            auto at = indexes.find(b);
            if (at == indexes.end())
                at = indexes.emplace(b, HostIndex(b->hosts, Vector_size(b->hosts))).first;
            int k = at->second.find(b->hosts, hi.host);
            // Only a state that differs from the recorded one is reported. A host entry starts at
            // state 0, so a host whose state was never recorded yields a notice as soon as the
            // daemon reports something other than 0.
            if (k < 0 || b->states[k] == hi.state) continue;
            out.hostChanges.push_back(
                {hi.host, hi.state, b->allocId, clientName, b->consumer, b->hosts[k].slots});
        }
    }
    return true;
}

}  // namespace

// Returns 0 when the differences were delivered and 2 when they could not be built or delivery was
// cut short by an exception. In the latter case notices dispatched earlier are not taken back.
int recoverEvents(vem_handle *h, const vem_allocation_info_reply *allocs,
                  const vem_container_info_reply *containers) {
    char *clientName = keptClientName(h);
    int result = 0;
    {
        // The inner block ends the life of the collected data before clientName is freed, as the
        // notices carry that pointer.
        Rebuilt built;
        bool ok;
        try {
            ok = rebuild(h, allocs, containers, clientName, built);
        } catch (...) {
            ok = false;  // no memory for the work lists
        }
        if (!ok) {
            result = 2;
        } else
            try {
                // Delivery has a fixed order: host states, container states, one note with all
                // reclaims, then a separate reply per allocation. The records are valid only
                // during this block, so a receiver that keeps one needs a deep copy.
                for (vem_hoststatechange &c : built.hostChanges) dispatchMsg(h, VEM_MSG_HOSTSTATE, &c);
                for (vem_containerstatechg &c : built.containerChanges)
                    dispatchMsg(h, VEM_MSG_CONTAINERSTATE, &c);
                if (!built.reclaims.empty()) {
                    int32_t count = static_cast<int32_t>(built.reclaims.size());
                    // The form of the note follows the same client flag that reclaimAllocBackup
                    // reads.
                    if (h->clientFlags & 2) {
                        std::vector<vem_reclaim_ext> entries;
                        std::vector<vem_reclaim_ext *> refs;
                        for (const vem_reclaim &r : built.reclaims)
                            entries.push_back(
                                {r.allocId, r.consumer, r.numHosts, r.hosts, r.wholeAllocation, 0, nullptr});
                        // The pointers are taken in a second pass, once entries is complete; taken
                        // while it was still growing, they could be left dangling when the vector
                        // moves.
                        for (vem_reclaim_ext &e : entries) refs.push_back(&e);
                        vem_allocreclaim_ext note = {count, refs.data(), clientName, 0};
                        dispatchMsg(h, VEM_MSG_RECLAIM_EXT, &note);
                    } else {
                        vem_allocreclaim note = {count, built.reclaims.data(), clientName, 0};
                        dispatchMsg(h, VEM_MSG_RECLAIM, &note);
                    }
                }
                for (vem_allocreply &r : built.replies) dispatchMsg(h, VEM_MSG_ALLOCREPLY, &r);
            } catch (...) {
                result = 2;
            }
    }
    free(clientName);
    return result;
}
