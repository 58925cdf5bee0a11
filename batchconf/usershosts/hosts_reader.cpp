#include "batchconf/usershosts/hosts_reader.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "base/conf/line_reader.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/host_name_index.h"
#include "base/hosts/kio_msg_host.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/cu_types.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/host_partition.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/host_presets.h"
#include "batchconf/usershosts/host_record.h"
#include "batchconf/usershosts/host_section.h"
#include "batchconf/usershosts/reordered_info.h"
#include "batchconf/usershosts/section_timing.h"
#include "batchconf/usershosts/users_reader.h"
#include "batchconf/usershosts/vm_addon.h"

hostsReaderState hostsReader_;

namespace {

const char *kReader = "vqb_readhost";
const int E_NOMEM = 55;
const int E_READ = 97;
const int E_IGNORED = 98;

// Name indexes beside the working host table and the remembered cluster's
// hosts. Each remembers the first and last entry it indexed; a table that
// shrank or no longer holds them there (another table, a record removed) is
// indexed again from the start, and entries appended since the last look-up
// are added on the next. The working table's array moves as it grows; its
// records stay.
struct tableIndex {
    hostNameIndex names{};
    const void *first = nullptr;  // the first indexed entry
    const void *last = nullptr;   // the last indexed entry
    bool stale = true;
};

// The working table's records named by cluster hosts, by the host's position
// in the cluster: while every record of the table was appended under a
// cluster host's own name, and the cluster's names are pairwise unequal
// (hostIndexDistinct_), a host is looked up under such a name by its place
// alone, without the table's name index (which is then neither built nor
// fed; it catches up with the table on its next use). Anything else ends
// this for the table's life: a record appended otherwise, renamed or taken
// out, or the cluster replaced or indexed again.
struct clusterNamedTable {
    std::vector<int> at;  // table position + 1 of the record of each cluster host (0: none)
    bool live = false;    // the table is as above
    bool sized = false;   // at holds a slot for each cluster host, all set this table's life
};

// A fingerprint of the cluster's host array and names: the array's address,
// its count and each name's hash (the name up to its NUL or the end of its
// array), chained a word at a time.
uint64_t clusterPrint(const clusterConf &cc) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](uint64_t w) {
        h ^= w;
        h *= 1099511628211ull;
        h ^= h >> 32;
    };
    mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(cc.hosts)));
    mix(static_cast<uint32_t>(cc.numHosts));
    for (int i = 0; cc.hosts && i < cc.numHosts; i++) {
        const char *name = cc.hosts[i].hostName;
        mix(std::hash<std::string_view>{}(std::string_view(name, strnlen(name, sizeof(cc.hosts[i].hostName)))));
    }
    return h;
}

// The look-up state of the working host table and of the remembered
// cluster's hosts, carried from one call to the next: the two name indexes,
// the records by cluster place, the hints the last look-up leaves for the
// append that follows it, and what makes any of them stale. The reader has
// one.
class hostLookup {
public:
    // The record of the working table named `name` (as hosts compare), with
    // `given` its key when the caller has one; null when there is none.
    hostInfoEnt *find(const char *name, const hostNameKey *given) {
        askedName_ = nullptr;
        asked_ = &askedKey_;
        askedCluster_ = -1;
        if (!name) return nullptr;
        size_t ci = 0;
        if (byCluster_.live && distinctClusterName(name, ci)) {
            clusterNamedTable &t = byCluster_;
            if (!t.sized) {
                try {
                    t.at.assign(static_cast<size_t>(hostsReader_.cConf.numHosts), 0);
                    t.sized = true;
                } catch (const std::bad_alloc &) {
                    t.live = false;
                }
            }
            if (t.live) {
                int at = t.at[ci] - 1;
                if (at < 0) {
                    askedName_ = name;
                    askedCluster_ = static_cast<int>(ci);
                    return nullptr;
                }
                hostInfoEnt *host = at < hostsReader_.numofhosts ? hostsReader_.hostList[at] : nullptr;
                if (host && host->host && equalHost_(host->host, name)) return host;
                t.live = false;  // a record changed its name behind the table
            }
        }
        const hostNameKey *key = nullptr;
        if (syncHostIndex()) {
            if (given && given->ok())
                key = given;
            else if (askedKey_.assign(name))
                key = &askedKey_;
        }
        if (key) {
            askedName_ = name;
            asked_ = key;
            int at = hostIndexFindKey_(&hosts_.names, *key);
            // A name not found is mostly added next (addHost), where the look-up
            // just read.
            if (at < 0) return nullptr;
            hostInfoEnt *host = hostsReader_.hostList[at];
            if (host && host->host && equalHost_(host->host, name)) return host;
            hosts_.stale = true;  // a record changed its name behind the index
        }
        for (int i = 0; i < hostsReader_.numofhosts; i++) {
            hostInfoEnt *host = hostsReader_.hostList[i];
            if (host && host->host && equalHost_(host->host, name)) return host;
        }
        return nullptr;
    }

    // addHost appended a record named `name` (see hostAppended_).
    void appended(const char *name) {
        hostsReaderState &st = hostsReader_;
        tableIndex &x = hosts_;
        int at = st.numofhosts - 1;
        if (byCluster_.live) {
            const hostInfoEnt *host = at >= 0 ? st.hostList[at] : nullptr;
            if (name && name == askedName_ && askedCluster_ >= 0 && byCluster_.sized && host && host->host &&
                strcmp(host->host, name) == 0) {
                byCluster_.at[static_cast<size_t>(askedCluster_)] = at + 1;
                askedName_ = nullptr;
                askedCluster_ = -1;
                return;
            }
            byCluster_.live = false;
        }
        // Only when the index holds every record before it (else the next look-up
        // catches up the usual way).
        if (!name || name != askedName_ || x.stale || at < 0 || x.names.count != at ||
            (at > 0 && st.hostList[at - 1] != x.last))
            return;
        askedName_ = nullptr;
        hostInfoEnt *host = st.hostList[at];
        if (!host || !host->host || strcmp(host->host, name) != 0) return;
        const hostNameKey &key = *asked_;
        asked_ = &askedKey_;
        if (!hostIndexAddKey_(&x.names, key, at)) {
            x.stale = true;
            return;
        }
        if (at == 0) x.first = host;
        x.last = host;
    }

    void prefetchHost(const hostNameKey &key) const {
        const tableIndex &x = hosts_;
        // Only an index that holds the table so far is looked at (findHost
        // brings it up to date first otherwise).
        if (key.ok() && !x.stale && x.names.count == hostsReader_.numofhosts) hostIndexPrefetch_(&x.names, key);
    }

    // A record took another name or left the table.
    void invalidate() {
        hosts_.stale = true;
        byCluster_.live = false;
    }

    // The working table was emptied: a table read from now on may be named by
    // cluster hosts again.
    void tableEmptied() {
        hosts_.stale = true;
        byCluster_.live = true;
        byCluster_.sized = false;
    }

    // The remembered cluster configuration was replaced: its index is checked
    // against it on the next look-up, and the places of its hosts may mean
    // other hosts now.
    void clusterReplaced() {
        clusterPrintDue_ = true;
        byCluster_.live = byCluster_.live && hostsReader_.numofhosts == 0;
        byCluster_.sized = false;
    }

    void startCluster(const char *name) {
        clusterKeyed_ = false;
        if (!name || !hostsReader_.cConf.hosts || !syncClusterIndex()) return;
        try {
            clusterAsked_ = name;
        } catch (const std::bad_alloc &) {
            return;
        }
        if (!clusterKey_.assign(name)) return;
        clusterKeyed_ = true;
        hostIndexPrefetch_(&cluster_.names, clusterKey_);
    }

    void prefetchClusterKey(const hostNameKey &key) {
        if (!key.ok() || !hostsReader_.cConf.hosts || !clusterIndexReady()) return;
        hostIndexPrefetch_(&cluster_.names, key);
    }

    const hostInfo *findCluster(const char *name, const hostNameKey &key) {
        const clusterConf &cc = hostsReader_.cConf;
        if (!name || !cc.hosts) return nullptr;
        if (key.ok() && clusterIndexReady()) {
            int at = hostIndexFindKey_(&cluster_.names, key);
            if (at < 0) return nullptr;
            const char *found = cc.hosts[at].hostName;
            if (hostKeyEquals_(key, found, sizeof(cc.hosts[at].hostName)) || equalHost_(found, name))
                return &cc.hosts[at];
            cluster_.stale = true;
        }
        for (int i = 0; i < cc.numHosts; i++)
            if (equalHost_(cc.hosts[i].hostName, name)) return &cc.hosts[i];
        return nullptr;
    }

    const hostInfo *findClusterStarted(const char *name) {
        bool keyed = clusterKeyed_ && name && clusterAsked_ == name;
        clusterKeyed_ = false;
        if (!name || !hostsReader_.cConf.hosts) return nullptr;
        // A key that cannot be made (no memory) is not ok(): the hosts are walked.
        if (!keyed) clusterKey_.assign(name);
        return findCluster(name, clusterKey_);
    }

private:
    tableIndex hosts_;    // the working table's
    tableIndex cluster_;  // the remembered cluster's
    // The name find last looked up in the index, and its key: a record
    // appended under that name goes into the index with the same key.
    hostNameKey askedKey_;
    const char *askedName_ = nullptr;
    const hostNameKey *asked_ = &askedKey_;  // the key of that look-up (the caller's, until the append)
    int askedCluster_ = -1;  // the cluster host whose name find last looked up by its place
    // The same for startCluster and findClusterStarted (with the name's
    // text, as the caller's buffer may change in between).
    hostNameKey clusterKey_;
    std::string clusterAsked_;
    bool clusterKeyed_ = false;
    hostNameKey clusterHostKey_;       // a cluster name being indexed
    uint64_t clusterPrint_ = 0;        // clusterPrint of the configuration last indexed
    bool clusterPrintDue_ = false;     // the remembered configuration was replaced since
    clusterNamedTable byCluster_;

    // Starts the index again, with buckets for `expected` names (a table being
    // read again usually comes back the size it was).
    void restart(tableIndex &x, int expected) {
        if (&x == &cluster_) {
            // The places of the cluster's hosts may mean other hosts now.
            byCluster_.live = byCluster_.live && hostsReader_.numofhosts == 0;
            byCluster_.sized = false;
        }
        int had = x.names.count;
        if (expected < had) expected = had;
        x.names.sizeHint = expected > 512 ? expected : 512;
        hostIndexClear_(&x.names);
        x.first = x.last = nullptr;
        x.stale = false;
    }

    // Brings the index of the working host table up to date. false when it could
    // not be built (memory), and the table must be walked.
    bool syncHostIndex() {
        hostsReaderState &st = hostsReader_;
        tableIndex &x = hosts_;
        int have = x.names.count;
        if (x.stale || have > st.numofhosts ||
            (have > 0 && (st.hostList[0] != x.first || st.hostList[have - 1] != x.last)))
            restart(x, st.numofhosts);
        for (int i = x.names.count; i < st.numofhosts; i++) {
            hostInfoEnt *host = st.hostList[i];
            if (i == 0) x.first = host;
            // An unnamed record keeps its place under a name no host can have.
            if (!hostIndexAdd_(&x.names, host && host->host ? host->host : "..", i)) {
                x.stale = true;
                return false;
            }
            x.last = host;
        }
        return true;
    }

    // The caller's host array may hold other names than at the last read; the
    // cluster's index stays when the names are the same. Taken on the first
    // look-up after a read starts, so reads that never look a host up in the
    // cluster skip it.
    void checkClusterPrint() {
        if (!clusterPrintDue_) return;
        uint64_t print = clusterPrint(hostsReader_.cConf);
        if (print != clusterPrint_) cluster_.stale = true;
        clusterPrint_ = print;
        clusterPrintDue_ = false;
    }

    bool syncClusterIndex() {
        const clusterConf &cc = hostsReader_.cConf;
        tableIndex &x = cluster_;
        checkClusterPrint();
        int count = cc.hosts ? cc.numHosts : 0;
        int have = x.names.count;
        if (x.stale || have > count || (have > 0 && (&cc.hosts[0] != x.first || &cc.hosts[have - 1] != x.last)))
            restart(x, count);
        for (int i = x.names.count; i < count; i++) {
            if (i == 0) x.first = &cc.hosts[0];
            hostNameKey &key = clusterHostKey_;
            if (!key.assign(cc.hosts[i].hostName) || !hostIndexAddKey_(&x.names, key, i)) {
                x.stale = true;
                return false;
            }
            x.last = &cc.hosts[i];
        }
        return true;
    }

    // Whether the cluster index holds every cluster host at its place and is
    // not known to be stale (its fingerprint may still be due).
    [[gnu::always_inline]] bool clusterIndexedWhole() const {
        const clusterConf &cc = hostsReader_.cConf;
        const tableIndex &x = cluster_;
        int count = x.names.count;
        return !x.stale && count > 0 && count == cc.numHosts && cc.hosts && x.first == &cc.hosts[0] &&
               x.last == &cc.hosts[count - 1];
    }

    // syncClusterIndex where every host is indexed at its place already, as on
    // every look-up of a read after its first.
    [[gnu::always_inline]] bool clusterIndexReady() {
        if (!clusterPrintDue_ && clusterIndexedWhole()) return true;
        return syncClusterIndex();
    }

    // The cluster host whose name array `name` is, when the cluster is indexed
    // whole and current and its names are pairwise unequal: no other cluster
    // host's name then equals this one.
    bool distinctClusterName(const char *name, size_t &i) {
        const tableIndex &x = cluster_;
        if (!clusterIndexedWhole()) return false;
        checkClusterPrint();
        if (x.stale) return false;
        return clusterPlace(name, i) && hostIndexDistinct_(&x.names) != 0;
    }

    // The cluster host whose name array `name` is (the name itself, not a
    // copy), at its place i of the cluster's array.
    bool clusterPlace(const char *name, size_t &i) const {
        const clusterConf &cc = hostsReader_.cConf;
        if (!cc.hosts) return false;
        // Addresses compared as numbers: the name may be anywhere.
        const uintptr_t from = reinterpret_cast<uintptr_t>(cc.hosts[0].hostName);
        const uintptr_t at = reinterpret_cast<uintptr_t>(name);
        if (at < from) return false;
        i = (at - from) / sizeof(hostInfo);
        return i < static_cast<size_t>(cc.numHosts) && cc.hosts[i].hostName == name;
    }
};

hostLookup g_lookup;

// The working host records: blocks of records handed out in order, kept
// when the table is emptied so that the next read (a site's thousands of
// hosts, read again and again) takes the same memory back rather than as
// many blocks of its own. Each block is at least as large as all before it.
// Plain memory, left to the process's end as it is (nothing is torn down
// before the last read's records are done with).
struct recordBlock {
    hostInfoEnt *records;
    size_t room;
};
struct recordPool {
    recordBlock *blocks;
    size_t count;  // blocks made
    size_t block;  // the block records are taken from
    size_t used;   // records taken from it
    size_t room;   // records of all blocks
};

recordPool g_records{};

hostConf *failRead(void) {
    vqberrno = E_READ;
    freeWorkHost(1);
    freeHConf(hostsReader_.hConf, 0);
    return nullptr;
}

// Fills the bundle's arrays from the working tables. false on no memory.
template <typename T>
bool copyTable(T **from, int count, T *&to, int32_t &num) {
    if (count == 0) return true;
    to = static_cast<T *>(malloc(static_cast<size_t>(count) * sizeof(T)));  // every entry is set below
    if (!to) {
        vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kReader, "malloc", static_cast<int>(count * sizeof(T)));
        return false;
    }
    for (int i = 0; i < count; i++) to[i] = *from[i];
    num = count;
    return true;
}

bool buildBundle(void) {
    hostsReaderState &st = hostsReader_;
    hostConf *hc = st.hConf;
    return copyTable(st.hostList, st.numofhosts, hc->hosts, hc->numHosts) &&
           copyTable(st.hostgroups, st.numofhgroups, hc->hgroups, hc->numHgroups) &&
           copyTable(st.hpartList, st.numofhparts, hc->hparts, hc->numHparts);
}

}  // namespace

hostConf *currentHostConf_(void) { return hostsReader_.hConf; }

hostInfoEnt *newWorkHost_(void) {
    recordPool &pool = g_records;
    while (pool.block < pool.count && pool.used == pool.blocks[pool.block].room) {
        pool.block++;
        pool.used = 0;
    }
    if (pool.block == pool.count) {
        // Blocks double: a few dozen at most however many hosts there are.
        auto *blocks = static_cast<recordBlock *>(realloc(pool.blocks, (pool.count + 1) * sizeof(recordBlock)));
        if (!blocks) return nullptr;
        pool.blocks = blocks;
        size_t room = pool.room < 64 ? 64 : pool.room;
        auto *records = static_cast<hostInfoEnt *>(malloc(room * sizeof(hostInfoEnt)));  // set by the taker
        if (!records) return nullptr;
        pool.blocks[pool.count++] = recordBlock{records, room};
        pool.room += room;
        pool.used = 0;
    }
    return &pool.blocks[pool.block].records[pool.used++];
}

void dropWorkHost_(hostInfoEnt *host) {
    recordPool &pool = g_records;
    // The last record taken is taken again next; any other stays unused
    // until the table is emptied.
    if (host && pool.used > 0 && pool.block < pool.count &&
        host == &pool.blocks[pool.block].records[pool.used - 1])
        pool.used--;
}

hostInfoEnt *findHost(const char *name) { return g_lookup.find(name, nullptr); }

hostInfoEnt *findHostKey_(const char *name, const hostNameKey &key) { return g_lookup.find(name, &key); }

void prefetchHostKey_(const hostNameKey &key) { g_lookup.prefetchHost(key); }

void hostAppended_(const char *name) { g_lookup.appended(name); }

hostPartInfoEnt *findHpart(const char *name) {
    if (!name) return nullptr;
    for (int i = 0; i < hostsReader_.numofhparts; i++) {
        hostPartInfoEnt *part = hostsReader_.hpartList[i];
        if (part && strcmp(part->hostPart, name) == 0) return part;
    }
    return nullptr;
}

void updateClusterConf(const clusterConf *conf) {
    if (conf)
        hostsReader_.cConf = *conf;
    else
        memset(&hostsReader_.cConf, 0, sizeof(hostsReader_.cConf));
    g_lookup.clusterReplaced();
}

void hostRecordRenamed_(void) { g_lookup.invalidate(); }

void prefetchClusterHost_(const char *name) { g_lookup.startCluster(name); }

void prefetchClusterHostKey_(const hostNameKey &key) { g_lookup.prefetchClusterKey(key); }

const hostInfo *findClusterHostKey_(const char *name, const hostNameKey &key) {
    return g_lookup.findCluster(name, key);
}

const hostInfo *findClusterHost_(const char *name) { return g_lookup.findClusterStarted(name); }

void initHConf(hostConf *conf) {
    if (conf) memset(conf, 0, sizeof(*conf));
}

void freeHConf(hostConf *conf, int freeEntries) {
    if (!conf) return;
    if (freeEntries == 1) {
        for (int i = 0; i < conf->numHosts; i++) freeHostInfo(&conf->hosts[i]);
        for (int i = 0; i < conf->numHparts; i++) freeHpartInfo(&conf->hparts[i]);
        for (int i = 0; i < conf->numHgroups; i++) freeGroupInfo(&conf->hgroups[i]);
    }
    free(conf->hosts);
    free(conf->hparts);
    free(conf->hgroups);
    initHConf(conf);
}

void freeWorkHost(int freeEntries) {
    hostsReaderState &st = hostsReader_;
    g_lookup.tableEmptied();
    resetNameIndexes_();
    if (freeEntries == 1)
        for (int i = 0; i < st.numofhosts; i++) freeHostInfo(st.hostList[i]);
    g_records.block = g_records.used = 0;
    free(st.hostList);
    st.hostList = nullptr;
    for (int i = 0; i < st.numofhparts; i++) {
        if (freeEntries == 1) freeHpartInfo(st.hpartList[i]);
        free(st.hpartList[i]);
    }
    free(st.hpartList);
    st.hpartList = nullptr;
    for (int i = 0; i < st.numofhgroups; i++) {
        if (freeEntries == 1) freeGroupInfo(st.hostgroups[i]);
        free(st.hostgroups[i]);
        st.hostgroups[i] = nullptr;
    }
    st.numofhosts = st.numofhparts = st.numofhgroups = 0;
    st.hostCapacity = st.hpartCapacity = 0;
}

int handleHostMem(void) {
    hostsReaderState &st = hostsReader_;
    if (st.hConf) {
        // Working records the bundle does not share (added after the last
        // read, as setDefaultHost does) are released on their own.
        // The bundle's texts, sorted to be searched (one block however
        // many hosts the site has).
        // The bundle was copied from the working tables in their order, so a
        // record is first looked for at its own place.
        std::vector<const void *> shared;
        bool sorted = false;
        auto isShared = [&shared, &sorted, hc = st.hConf](const void *p) {
            if (!sorted) {
                shared.reserve(static_cast<size_t>(hc->numHosts) + static_cast<size_t>(hc->numHgroups) +
                               static_cast<size_t>(hc->numHparts));
                for (int i = 0; i < hc->numHosts; i++) shared.push_back(hc->hosts[i].host);
                for (int i = 0; i < hc->numHgroups; i++) shared.push_back(hc->hgroups[i].group);
                for (int i = 0; i < hc->numHparts; i++) shared.push_back(hc->hparts[i].hostList);
                std::sort(shared.begin(), shared.end(), std::less<const void *>());
                sorted = true;
            }
            return std::binary_search(shared.begin(), shared.end(), p, std::less<const void *>());
        };
        for (int i = 0; i < st.numofhosts; i++) {
            const void *text = st.hostList[i]->host;
            if (i < st.hConf->numHosts && text && st.hConf->hosts[i].host == text) continue;
            if (!isShared(text)) freeHostInfo(st.hostList[i]);
        }
        for (int i = 0; i < st.numofhgroups; i++)
            if (!isShared(st.hostgroups[i]->group)) freeGroupInfo(st.hostgroups[i]);
        for (int i = 0; i < st.numofhparts; i++)
            if (!isShared(st.hpartList[i]->hostList)) freeHpartInfo(st.hpartList[i]);
        freeHConf(st.hConf, 1);
    } else {
        st.hConf = static_cast<hostConf *>(malloc(sizeof(hostConf)));
        if (!st.hConf) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "handleHostMem", "malloc",
                      static_cast<int>(sizeof(hostConf)));
            vqberrno = E_READ;
            return -1;
        }
        initHConf(st.hConf);
    }
    freeWorkHost(0);
    return 0;
}

hostConf *vqb_readhost(confHandle *conf, vqInfo *info, int options, clusterConf *cConf) {
    hostsReaderState &st = hostsReader_;
    vqberrno = 0;
    setCondHostGroup_(0);
    usersReader_.sConfCopy = sharedConf{};
    assignHostDefaultValue(nullptr, 1);
    initDefHost();
    initCU_info();
    init_jobvmHostsTab(cConf);
    if (!info) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kReader, "info");
        vqberrno = E_READ;
        return nullptr;
    }
    if (options != 0 && !cConf) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kReader, "clusterConf");
        vqberrno = E_READ;
        return nullptr;
    }
    if (options != 0 && !usersReader_.uConf) {
        vq_syslog(LOG_INFO, CONF_MSG(13, 5446, "%s: default user will be used."), kReader);
        if (setDefaultUser() < 0) {
            vq_syslog(LOG_ERR, MSG_FAILED, kReader, "setDefaultUser");
            return nullptr;
        }
    }
    reorderedInfo ordered;
    if (!reorderInfo(info, ordered, kReader)) {
        vqberrno = E_READ;
        return nullptr;
    }
    updateClusterConf(cConf);
    if (!conf || !conf->confhandle) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5050, "%s: %s is Null"), kReader, conf ? "confhandle" : "conf");
        vqberrno = E_READ;
        return nullptr;
    }
    if (handleHostMem() < 0) return nullptr;

    confTree *tree = conf->confhandle;
    const char *fname = tree->fname ? tree->fname : "";
    tree->curNode = tree->rootNode;
    tree->lineCount = 0;
    int lineNum = 0;
    bool haveHostSection = false;
    bool hostSectionSeen = false;
    char *rest;
    while ((rest = getBeginLine_conf(conf, &lineNum)) != nullptr) {
        char *cursor = rest;
        char *word = getNextWord_(&cursor);
        if (!word) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5169,
                               "%s: File %s at line %d: Section name expected after Begin; ignoring section"),
                      kReader, fname, lineNum);
            vqberrno = E_IGNORED;
            doSkipSection_conf(conf, &lineNum, fname, "unknown");
            continue;
        }
        int done = 1;
        if (strcasecmp(word, "host") == 0) {
            int opts = hostSectionSeen ? (options | HOSTS_OPT_LATER_HOST) : options;
            hostSectionSeen = true;
            done = timedSection_("vqb_readhost/do_Hosts",
                                 [&] { return do_Hosts(conf, fname, &lineNum, ordered.info, opts); });
            if (done) haveHostSection = true;
        } else if (strcasecmp(word, "hostgroup") == 0) {
            done = timedSection_("vqb_readhost/do_Groups", [&] {
                return do_Groups(st.hostgroups, conf, fname, &lineNum, &st.numofhgroups, options);
            });
        } else if (strcasecmp(word, "ComputeUnit") == 0) {
            done = timedSection_("vqb_readhost/do_CUs", [&] {
                return do_Groups(st.hostgroups, conf, fname, &lineNum, &st.numofhgroups,
                                 options | HOSTS_OPT_CU_SECTION);
            });
        } else if (strcasecmp(word, "hostpartition") == 0) {
            done = do_hPartition(conf, fname, &lineNum, options);
        } else {
            std::string section = word;
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5170, "%s: File %s at line %d: Invalid section name <%s>; ignoring section"),
                kReader, fname, lineNum, section.c_str());
            vqberrno = E_IGNORED;
            doSkipSection_conf(conf, &lineNum, fname, section.c_str());
            continue;
        }
        if (!done && vqberrno == E_NOMEM) return failRead();
    }
    if (!haveHostSection) {
        vq_syslog(LOG_ERR, CONF_MSG(13, 5165, "%s: Host section missing or invalid."), kReader);
        vqberrno = E_IGNORED;
    }
    if (!buildBundle()) return failRead();
    return st.hConf;
}

int setDefaultHost(vqInfo *info) {
    if (handleHostMem() < 0) return -1;
    const clusterConf &cc = hostsReader_.cConf;
    for (int i = 0; i < cc.numHosts && cc.hosts; i++) {
        const hostInfo &ch = cc.hosts[i];
        hostInfoEnt host;
        initHostInfo(&host);
        host.host = const_cast<char *>(ch.hostName);
        if (info && ch.hostModel)
            for (int m = 0; m < info->nModels && m < KIO_MAX_MODELS; m++)
                if (strcmp(info->hostModels[m], ch.hostModel) == 0) {
                    host.cpuFactor = info->cpuFactors[m];
                    break;
                }
        if (!addHost(&host, nullptr, 1)) {
            vq_syslog(LOG_ERR, MSG_FAILED, "setDefaultHost", "addHost");
            return -1;
        }
    }
    return 0;
}

int updateHGConf(groupInfoEnt *group) {
    if (!group || !group->group) return 0;
    for (int i = 0; i < hostsReader_.numofhgroups; i++) {
        groupInfoEnt *g = hostsReader_.hostgroups[i];
        if (g && g != group && g->group && strcmp(g->group, group->group) == 0) *g = *group;
    }
    return 0;
}
