#include "batchconf/usershosts/host_section.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"
#include "base/conf/cluster_hosts.h"
#include "base/conf/section_reader.h"
#include "base/conf/time_window.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/kio_msg_host.h"
#include "base/hosts/name_service.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/affinity_column.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/host_presets.h"
#include "batchconf/usershosts/host_record.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/load_thresholds.h"
#include "batchconf/usershosts/section_start.h"
#include "batchconf/usershosts/vm_addon.h"

namespace {

const char *kFn = "do_Hosts";
const int E_NOMEM = 55;
const int E_IGNORED = 98;
const int E_BADWINDOW = 68;
const float kUnsetFloat = 2147483648.0f;
// The checkpoint-copy pseudo-signal.
const int kSigChkpntCopy = -2;

enum {
    K_HOST_NAME,
    K_MXJ,
    K_RUN_WINDOW,
    K_MIG,
    K_CHKPNT,
    K_JLU,
    K_EXIT_RATE,
    K_DISPATCH_WINDOW,
    K_AFFINITY,
    K_COUNT
};
const char *const kColumns[K_COUNT] = {"HOST_NAME", "MXJ",       "RUN_WINDOW",      "MIG",     "CHKPNT",
                                       "JL/U",      "EXIT_RATE", "DISPATCH_WINDOW", "AFFINITY"};

enum lineKind { LINE_DEFAULT, LINE_HOST, LINE_TYPE, LINE_MODEL };

// Names are told apart by their first byte before they are compared whole
// (every line of a site's file asks, of up to a thousand model names).
bool sameName(const char *a, const char *b) { return a[0] == b[0] && strcmp(a, b) == 0; }

// The model and type names of the cluster, for the question every line of a
// site's file asks: is its name one of them? A name whose first byte and
// length no model or type name has is none of them, told without reading the
// names (a cluster has up to a thousand models: without this a read of
// 10,000 matched hosts takes 1 ms more).
class kindNames {
public:
    explicit kindNames(const vqInfo *info) : info_(info) {
        for (int i = 0; i < info->nModels && i < KIO_MAX_MODELS; i++) note(info->hostModels[i]);
        for (int i = 0; i < info->nTypes && i < KIO_MAX_TYPES; i++) note(info->hostTypes[i]);
    }
    bool isModel(const char *name, size_t len) const {
        if (!maybe(name, len)) return false;
        for (int i = 0; i < info_->nModels && i < KIO_MAX_MODELS; i++)
            if (sameName(info_->hostModels[i], name)) return true;
        return false;
    }
    bool isType(const char *name, size_t len) const {
        if (!maybe(name, len)) return false;
        for (int i = 0; i < info_->nTypes && i < KIO_MAX_TYPES; i++)
            if (sameName(info_->hostTypes[i], name)) return true;
        return false;
    }

private:
    const vqInfo *info_;
    uint64_t firsts_[4] = {};
    uint64_t lengths_ = 0;  // bit min(length, 63)

    static size_t lengthBit(size_t len) { return len < 63 ? len : 63; }
    void note(const char *name) {
        if (name == nullptr) return;
        const auto first = static_cast<unsigned char>(name[0]);
        firsts_[first / 64] |= uint64_t{1} << (first % 64);
        lengths_ |= uint64_t{1} << lengthBit(strlen(name));
    }
    bool maybe(const char *name, size_t len) const {
        const auto first = static_cast<unsigned char>(name[0]);
        return (firsts_[first / 64] >> (first % 64) & 1) != 0 && (lengths_ >> lengthBit(len) & 1) != 0;
    }
};

float modelFactor(const vqInfo *info, const char *model) {
    if (!model) return kUnsetFloat;
    for (int i = 0; i < info->nModels && i < KIO_MAX_MODELS; i++)
        if (sameName(info->hostModels[i], model)) return info->cpuFactors[i];
    return kUnsetFloat;
}

bool given(const confKeyEnt &key) { return key.position >= 0 && key.val && key.val[0]; }

// The server hosts of the cluster whose type or model is the name.
void collectHosts(const char *name, lineKind kind, std::vector<const hostInfo *> &out) {
    const clusterConf &cc = hostsReader_.cConf;
    for (int i = 0; i < cc.numHosts && cc.hosts; i++) {
        const hostInfo &h = cc.hosts[i];
        if (!h.serverFlag) continue;
        bool model = h.hostModel && strcmp(h.hostModel, name) == 0;
        bool type = h.hostType && strcmp(h.hostType, name) == 0;
        if ((kind == LINE_MODEL && model) || (kind == LINE_TYPE && type) ||
            (kind != LINE_MODEL && kind != LINE_TYPE))
            out.push_back(&h);
    }
}

// What one value line owns while it is read. The threshold arrays are kept
// from line to line (every line has the same load columns) unless a record
// of the table took them over with the windows and affinity (take()); the
// rest is released before the next line.
struct lineRecord {
    hostInfoEnt host;
    float *sched = nullptr;
    float *stop = nullptr;
    lineRecord() { initHostInfo(&host); }
    ~lineRecord() {
        clear();
        free(sched);
        free(stop);
    }
    // Makes the record empty for the next line: a line leaves at most its
    // windows and affinity to free, and the unset record is copied in whole.
    void clear() {
        host.host = nullptr;  // never owned here
        host.loadSched = nullptr;
        host.loadStop = nullptr;
        if (host.windows || host.affinity || host.loads || host.networks) freeHostInfo(&host);
        host = unset();
    }
    static const hostInfoEnt &unset() {
        static const hostInfoEnt record = [] {
            hostInfoEnt h;
            initHostInfo(&h);
            return h;
        }();
        return record;
    }
    // Adds the record to the host table under its name (of length len,
    // keyed by key when not null), the table's record taking over what
    // this one owns; the next line makes its own again. What addHost
    // returns.
    int take(size_t len, const hostNameKey *key, int replace) {
        int done = addHostTaking_(&host, len, key, replace);
        if (!host.loadSched) sched = nullptr;
        if (!host.loadStop) stop = nullptr;
        return done;
    }
    lineRecord(const lineRecord &) = delete;
    lineRecord &operator=(const lineRecord &) = delete;
};

// The names of the section's lines, compared exactly: one slot array and one
// text for all, as a site's hosts file holds thousands of lines.
class lineNameSet {
public:
    // Adds the name, whose hash is the same for the same name whichever line
    // gives it (the whole hash of its key); *isNew tells whether it was not
    // there. false on no memory.
    bool add(const std::string &name, uint32_t hash, int *isNew) {
        try {
            if ((used_ + 1) * 2 > slots_.size()) grow(slots_.empty() ? 1024 : slots_.size() * 2);
            size_t mask = slots_.size() - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                slot &s = slots_[i];
                if (s.at == 0) {
                    if (keys_.size() + name.size() + 1 >= UINT32_MAX) return false;
                    s.hash = hash;
                    s.at = static_cast<uint32_t>(keys_.size()) + 1;
                    keys_.append(name.c_str(), name.size() + 1);  // with its terminator
                    used_++;
                    *isNew = 1;
                    return true;
                }
                if (s.hash == hash && strcmp(keys_.c_str() + (s.at - 1), name.c_str()) == 0) {
                    *isNew = 0;
                    return true;
                }
            }
        } catch (const std::bad_alloc &) {
            return false;
        }
    }

    // Room for `names` names without growing; nothing when memory runs out
    // (the adds then grow the set as they go).
    void reserve(size_t names) {
        size_t room = slots_.empty() ? 1024 : slots_.size();
        while (room / 2 < names && room < (size_t{1} << 30)) room *= 2;
        if (room == slots_.size()) return;
        try {
            grow(room);
        } catch (const std::bad_alloc &) {
        }
    }

    // Asks the memory for the slot where add starts for the hash (always
    // inlined: a call that only prefetches is dropped whole).
    [[gnu::always_inline]] void prefetch(uint32_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    // Every name into a hash table (made here; the caller frees it). false
    // on no memory.
    bool fill(hashTable *tab) const {
        h_initTab_(tab, static_cast<int>(used_ < 1024 ? 1024 : used_));
        if (!tab->slotPtr) return false;
        for (size_t at = 0; at < keys_.size(); at += strlen(keys_.c_str() + at) + 1) {
            int isNew = 0;
            if (!h_addEnt_(tab, keys_.c_str() + at, &isNew)) return false;
        }
        return true;
    }

private:
    struct slot {
        uint32_t hash;
        uint32_t at;  // offset of the name in keys_, + 1 (0: a free slot)
    };
    std::vector<slot> slots_;  // a power of two long, at most half full
    std::string keys_;
    size_t used_ = 0;

    void grow(size_t room) {
        std::vector<slot> old(room, slot{0, 0});
        old.swap(slots_);
        size_t mask = room - 1;
        for (const slot &s : old) {
            if (s.at == 0) continue;
            size_t i = s.hash & mask;
            while (slots_[i].at != 0) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
};

void badValue(int num, const char *text, const char *fname, int lineNum, const char *value, const char *key) {
    vq_syslog(LOG_ERR, CONF_MSG(13, num, text), kFn, fname, lineNum, value, key);
    vqberrno = E_IGNORED;
}

void windowDone() {
    if (vqerrno == E_BADWINDOW) {
        vqerrno = 0;
        vqberrno = E_IGNORED;
    }
}

// Reads the columns of the line into the record. false on no memory.
bool readColumns(confKeyEnt *keys, int n, lineRecord &rec, lineKind kind, const char *name, vqInfo *info,
                 const char *fname, int *lineNum) {
    hostInfoEnt &h = rec.host;
    confKeyEnt *k = keys + n;
    const char *invalid = "%s: File %s at line %d: Invalid value <%s> for key <%s>; ignored.";
    if (given(k[K_MXJ])) {
        if (strcmp(k[K_MXJ].val, "!") == 0) {
            h.maxJobs = -1;
        } else {
            h.maxJobs = my_atoi(k[K_MXJ].val, INT_MAX, -1);
            if (h.maxJobs == INT_MAX) badValue(5183, invalid, fname, *lineNum, k[K_MXJ].val, k[K_MXJ].key);
            if (kind == LINE_TYPE || kind == LINE_MODEL) {
                ptileEnt preset{const_cast<char *>(name), h.maxJobs};
                handlePredefinedPtile(&preset, PTILE_ADD,
                                      kind == LINE_TYPE ? PTILE_HOST_TYPE : PTILE_HOST_MODEL);
            }
        }
    }
    if (given(k[K_JLU])) {
        h.userJobLimit = my_atoi(k[K_JLU].val, INT_MAX, -1);
        if (h.userJobLimit == INT_MAX) badValue(5183, invalid, fname, *lineNum, k[K_JLU].val, k[K_JLU].key);
    }
    if (kind == LINE_DEFAULT) setUJLtoDefHost(h.userJobLimit);
    if (given(k[K_RUN_WINDOW])) {
        h.windows = parsewindow(k[K_RUN_WINDOW].val, fname, lineNum, "Host");
        windowDone();
    }
    if (given(k[K_DISPATCH_WINDOW])) {
        free(h.windows);
        h.windows = parsewindow(k[K_DISPATCH_WINDOW].val, fname, lineNum, "Host");
        windowDone();
    }
    if (given(k[K_CHKPNT])) {
        if (strcmp(k[K_CHKPNT].val, "C") == 0)
            h.chkpntSignal = kSigChkpntCopy;
        else
            badValue(5185, "%s: File %s at line %d: Invalid value <%s> for key <%s>", fname, *lineNum,
                     k[K_CHKPNT].val, k[K_CHKPNT].key);
    }
    if (given(k[K_MIG])) {
        h.migThreshold = my_atoi(k[K_MIG].val, 35791394, -1);
        if (h.migThreshold == INT_MAX)
            badValue(5186,
                     "%s: File %s at line %d: Invalid value <%s> for key <%s>; no MIG threshold is assumed",
                     fname, *lineNum, k[K_MIG].val, k[K_MIG].key);
    }
    if (given(k[K_EXIT_RATE])) {
        h.maxJobExitRate = my_atof(k[K_EXIT_RATE].val, kUnsetFloat, 0.0f);
        if (h.maxJobExitRate == kUnsetFloat)
            badValue(5187,
                     "%s: File %s at line %d: Invalid value <%s> for key <%s>; no job exit rate threshold is "
                     "assumed",
                     fname, *lineNum, k[K_EXIT_RATE].val, k[K_EXIT_RATE].key);
    }
    if (given(k[K_AFFINITY])) {
        h.affinity = validateAffinityColumn(k[K_AFFINITY].val, fname, *lineNum, "Host");
        windowDone();
    }
    if (kind == LINE_DEFAULT) setMaxJERtoDefHost(h.maxJobExitRate);
    if (n > 0) {
        // getThresh sets every index.
        if (!rec.sched) rec.sched = static_cast<float *>(malloc(static_cast<size_t>(n) * sizeof(float)));
        if (!rec.stop) rec.stop = static_cast<float *>(malloc(static_cast<size_t>(n) * sizeof(float)));
        h.loadSched = rec.sched;
        h.loadStop = rec.stop;
        if (!h.loadSched || !h.loadStop) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, kFn, "malloc", static_cast<int>(n * sizeof(float)));
            vqberrno = E_NOMEM;
            return false;
        }
        getThresh(info, keys, h.loadSched, h.loadStop, fname, lineNum, " in section Host ending");
        h.numLoadIndices = n;
    }
    return true;
}

// The name and kind of a line from its HOST_NAME value; false when the line
// is to be ignored (logged).
bool nameLine(const char *v, int options, const kindNames &kinds, const char *fname, int lineNum,
              std::string &name, lineKind &kind) {
    // Over the last line's name, in the room it left (names are short).
    const size_t len = strlen(v);
    name.resize(len);
    memcpy(name.data(), v, len);
    if (strcmp(v, "default") == 0) {
        kind = LINE_DEFAULT;
        return true;
    }
    if (ns_getIgnoreHostNameCheck() == 1) {
        kind = kinds.isModel(v, len) ? LINE_MODEL : (kinds.isType(v, len) ? LINE_TYPE : LINE_HOST);
        return true;
    }
    char official[1025];
    if (ns_getHostNameByName_(v, official, sizeof(official))) {
        name = official;
        kind = LINE_HOST;
        return true;
    }
    if (options == 0) {
        kind = LINE_HOST;
        return true;
    }
    if (kinds.isModel(v, len)) {
        kind = LINE_MODEL;
    } else if (kinds.isType(v, len)) {
        kind = LINE_TYPE;
    } else {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5178, "%s: File %s at line %d: Invalid host/type/model name <%s>; ignoring line"),
            kFn, fname, lineNum, v);
        vqberrno = E_IGNORED;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Clears the keys' values on every way out of the section: they point into
// the line store.
struct keyValuesGuard {
    confKeyEnt *keys;
    ~keyValuesGuard() { dropKeyValues_(keys); }
};

// The value lines of one Host section and what they share from line to line.
struct hostLines {
    enum step { NEXT, DONE, FAILED };

    confKeyEnt *keys;
    int n;  // load indexes before the section's own columns
    confKeyEnt *k;
    const char *fname;
    int *lineNum;
    vqInfo *info;
    int options;
    // Cluster hosts named by a line of their own, by their place in the
    // cluster's array: a type or model line leaves them alone.
    std::vector<char> explicitHosts;
    const clusterConf &cluster = hostsReader_.cConf;
    // Buffers kept from line to line.
    lineRecord rec;
    std::vector<const hostInfo *> targets;
    std::string name;
    hostNameKey nameKey;  // the name of a host line, prepared for the cluster's look-up
    lineNameSet lineNames;
    confLineValues values;  // the line's values, which the keys point into
    bool vmEnabled = isVmAddOnEnabled() != 0;
    const kindNames kinds{info};

    hostLines(confKeyEnt *keys, int n, const char *fname, int *lineNum, vqInfo *info, int options)
        : keys(keys), n(n), k(keys + n), fname(fname), lineNum(lineNum), info(info), options(options) {}
    hostLines(const hostLines &) = delete;
    hostLines &operator=(const hostLines &) = delete;

    size_t explicitAt(const hostInfo *h) const { return static_cast<size_t>(h - cluster.hosts); }

    // The end of the section: the virtual-machine hosts are added.
    step end() {
        if (!vmEnabled) return DONE;
        hashTable defined{};
        bool filled = lineNames.fill(&defined);
        int added = filled ? vx_addJobvmHost(info, &defined) : -1;
        if (defined.slotPtr) h_freeRefTab_(&defined);
        if (!filled) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, kFn, "h_addEnt_");
            vqberrno = E_NOMEM;
        }
        return added < 0 ? FAILED : DONE;
    }

    // The targets of a line, and whether they replace existing records.
    void collectTargets(lineKind kind, bool single, int *replace) {
        targets.clear();
        if (single) return;
        if (kind == LINE_DEFAULT) {
            *replace = 0;
            collectHosts(name.c_str(), kind, targets);
            if (vmEnabled) std::erase_if(targets, [](const hostInfo *h) { return isJobvmHost(h->hostName); });
        } else if (kind == LINE_TYPE || kind == LINE_MODEL) {
            collectHosts(name.c_str(), kind, targets);
        } else {
            const hostInfo *found = findClusterHostKey_(name.c_str(), nameKey);
            if (!found) {
                vq_syslog(LOG_ERR,
                          CONF_MSG(13, 5189, "%s: File %s at line %d: Can't find the information of host <%s>"),
                          kFn, fname, *lineNum, name.c_str());
                vqberrno = E_IGNORED;
            } else if (!found->serverFlag) {
                vq_syslog(LOG_ERR,
                          CONF_MSG(13, 5190, "%s: File %s at line %d: Host <%s> is not a server;ignoring"), kFn,
                          fname, *lineNum, name.c_str());
                vqberrno = E_IGNORED;
            } else {
                targets.push_back(found);
                if (explicitHosts.empty()) explicitHosts.assign(static_cast<size_t>(cluster.numHosts), 0);
                explicitHosts[explicitAt(found)] = 1;
            }
        }
    }

    // One value line.
    step line(char *text) {
        // The title's columns stay for the whole section, and the keys'
        // values are only ever set by the store.
        if (mapValuesAgain_(keys, text, &values) < 0) {
            if (vqerrno == 23) {
                vq_syslog(LOG_ERR, MSG_FAILED_M, kFn, "mapValues");
                vqberrno = E_NOMEM;
                return FAILED;
            }
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 5177,
                         "%s: File %s at line %d: Values do not match keys in Host section; ignoring line"),
                kFn, fname, *lineNum);
            vqberrno = E_IGNORED;
            return NEXT;
        }
        const char *v = k[K_HOST_NAME].val ? k[K_HOST_NAME].val : "";
        if (vmEnabled && isJobvmHost(v)) {
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(13, 6280, "%s: File %s at line %d: jobvm <%s> cannot be specified. Ignoring line."),
                kFn, fname, *lineNum, v);
            vqberrno = E_IGNORED;
            return NEXT;
        }
        lineKind kind = LINE_HOST;
        if (!nameLine(v, options, kinds, fname, *lineNum, name, kind)) return NEXT;
        // The line's name prepared once: for the names of the section, the
        // cluster's look-up and the table's. A key is not made only when
        // memory ran out, as an add fails.
        nameKey.assign(name.c_str());
        const uint32_t nameHash = nameKey.ok() ? nameKey.hash[nameKey.count - 1] : 0;
        // The memory of the section's names and of the look-up of a host
        // line (in the cluster, or in the table when names are taken as
        // written) asked for together, while the columns are read: a site's
        // indexes do not stay in the cache.
        lineNames.prefetch(nameHash);
        if (options != 0 && kind == LINE_HOST) prefetchClusterHostKey_(nameKey);
        if (options == 0 && kind == LINE_HOST) prefetchHostKey_(nameKey);
        int isNew = 0;
        if (!nameKey.ok() || !lineNames.add(name, nameHash, &isNew)) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, kFn, "h_addEnt_");
            vqberrno = E_NOMEM;
            return FAILED;
        }
        if (!isNew) {
            vq_syslog(LOG_ERR,
                      CONF_MSG(13, 5180,
                               "%s: File %s at line %d: Host name <%s> multiply specified; ignoring line"),
                      kFn, fname, *lineNum, v);
            vqberrno = E_IGNORED;
            return NEXT;
        }
        rec.clear();
        if (!readColumns(keys, n, rec, kind, name.c_str(), info, fname, lineNum)) return FAILED;
        const bool single = options == 0;
        int replace = 1;
        collectTargets(kind, single, &replace);
        if (kind == LINE_DEFAULT) {
            if ((options & HOSTS_OPT_LATER_HOST) && assignHostDefaultValue(nullptr, 0) == 0) {
                vq_syslog(
                    LOG_ERR,
                    CONF_MSG(13, 5180,
                             "%s: File %s at line %d: Host name <%s> multiply specified; ignoring line"),
                    kFn, fname, *lineNum, "default");
                vqberrno = E_IGNORED;
                return NEXT;
            }
            rec.host.host = const_cast<char *>(name.c_str());
            if (assignHostDefaultValue(&rec.host, 1) < 0 && vqberrno == E_NOMEM) return FAILED;
        }
        // A host line's record is done with once added: the table's takes
        // what it owns.
        if (single) {
            rec.host.host = const_cast<char *>(name.c_str());
            if (!(kind == LINE_HOST ? rec.take(name.size(), &nameKey, replace) : addHost(&rec.host, nullptr, replace)))
                return FAILED;
        }
        for (const hostInfo *t : targets) {
            if ((kind == LINE_TYPE || kind == LINE_MODEL) && !explicitHosts.empty() && explicitHosts[explicitAt(t)])
                continue;
            rec.host.host = const_cast<char *>(t->hostName);
            rec.host.cpuFactor = modelFactor(info, t->hostModel);
            if (!(kind == LINE_HOST ? rec.take(SIZE_MAX, nullptr, replace) : addHost(&rec.host, nullptr, replace)))
                return FAILED;
        }
        if (kind == LINE_TYPE || kind == LINE_MODEL) {
            thresholdEnt preset{const_cast<char *>(name.c_str()), rec.host};
            preset.host.host = const_cast<char *>(name.c_str());
            if (predefinedThresholdTypeModel(&preset, THRESHOLD_ADD, nullptr, nullptr) < 0 && vqberrno == E_NOMEM)
                return FAILED;
        }
        return NEXT;
    }
};

}  // namespace

int do_Hosts(confHandle *conf, const char *fname, int *lineNum, vqInfo *info, int options) {
    if (!conf || !info || !lineNum) return 0;
    if (!fname) fname = "";
    int n = loadIndexCount(info);
    std::vector<confKeyEnt> keys(static_cast<size_t>(n + K_COUNT + 1));
    initkeylist(keys.data(), n + 1, n + K_COUNT + 1, info);
    for (int i = 0; i < K_COUNT; i++) keys[static_cast<size_t>(n + i)] = {kColumns[i], nullptr, -1};
    keys[static_cast<size_t>(n + K_COUNT)] = {nullptr, nullptr, -1};
    confKeyEnt *k = keys.data() + n;

    char *line = sectionFirstLine_(conf, kFn, fname, lineNum, "host");
    if (!line) return 0;
    if (strchr(line, '=')) return skipSection_(conf, kFn, fname, lineNum, "host", LOG_ERR, MSG_HORIZONTAL);
    if (!keyMatch(keys.data(), line, 0))
        return skipSection_(
            conf, kFn, fname, lineNum, "host", LOG_ERR,
            CONF_MSG(13, 5174,
                     "%s: File %s at line %d: Keyword line format error for Host section; ignoring section"));
    if (k[K_HOST_NAME].position < 0)
        return skipSection_(
            conf, kFn, fname, lineNum, "host", LOG_ERR,
            CONF_MSG(13, 5175,
                     "%s: File %s at line %d: Hostname required for Host section; ignoring section"));
    keyValuesGuard guard{keys.data()};
    hostLines lines(keys.data(), n, fname, lineNum, info, options);
    // A file matched against the cluster names about as many hosts as the
    // cluster has.
    if (options != 0 && lines.cluster.hosts) lines.lineNames.reserve(static_cast<size_t>(lines.cluster.numHosts));
    for (;;) {
        line = getNextLineC_conf(conf, lineNum, 1);
        if (!line) {
            vq_syslog(LOG_ERR, MSG_PREMATURE_EOF, kFn, fname, *lineNum);
            vqberrno = E_IGNORED;
            return 1;
        }
        const hostLines::step step = isSectionEnd(line, fname, lineNum, "host") ? lines.end() : lines.line(line);
        if (step != hostLines::NEXT) return step == hostLines::DONE ? 1 : 0;
    }
}
