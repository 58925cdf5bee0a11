/*
 * Carries a live change into the readers' working tables and the bundles built from them. Hosts
 * and user groups are added in two steps: the reader's own add routine makes the working record,
 * then the bundle array grows by realloc and its last slot receives a shallow copy. The lookups
 * return pointers into those bundle arrays, so a pointer held across a later add may dangle. The
 * update routines overwrite working records only, and the last routines release or swap user
 * bundles, sparing the process-wide one.
 */
#include "batchconf/usershosts/live_updates.h"

#include <cstdlib>
#include <cstring>

#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/core/host_util.h"
#include "batchconf/liveconf/request_checks.h"
#include "batchconf/paramsqueues/queue_conf.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/group_sections.h"
#include "batchconf/usershosts/host_record.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/users_reader.h"

namespace {

const char kMallocFailed[] = "%s: %s(%d) failed, %m.";

// A null text matches nothing, not even another null, so unnamed entries are never found.
bool same(const char *a, const char *b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

// The first working record of the record's name takes its fields (texts and
// arrays then shared with the given record).
template <typename T, typename NameOf>
void replaceFirstNamed(T **table, int count, const T *rec, NameOf nameOf) {
    // Only the first match is overwritten; null slots and a null table are passed over, and an
    // unknown name changes nothing.
    for (int i = 0; table != nullptr && i < count; i++)
        if (table[i] != nullptr && same(nameOf(table[i]), nameOf(rec))) {
            *table[i] = *rec;
            return;
        }
}

}  // namespace

int LiC_updateNewHost(const char *hostName) {
    const char *fn = "LiC_updateNewHost";
    if (hostName == nullptr) return 0;
    char *official = generateHostOfficialName(hostName);
    if (official == nullptr) {
        vq_syslog(LOG_DEBUG, "%s: Cannot get canonical host name for host <%s>.", fn, hostName);
        return 0;
    }
    const clusterConf &cc = hostsReader_.cConf;
    const hostInfo *clusterHost = nullptr;
    // The match points into the cluster table, not into the official name, which can therefore be
    // freed before the host is added.
    for (int i = 0; i < cc.numHosts && cc.hosts != nullptr; i++)
        if (equalHost_(cc.hosts[i].hostName, official)) {
            clusterHost = &cc.hosts[i];
            break;
        }
    free(official);
    if (clusterHost == nullptr) return 0;

    // The count is kept because success is judged by growth as well as by the return value: a
    // table that did not grow gives 1.
    int before = hostsReader_.numofhosts;
    hostInfoEnt fresh;
    initHostInfo(&fresh);
    if (!addHost(&fresh, clusterHost->hostName, 0) || hostsReader_.numofhosts <= before) return 1;

    hostConf *hc = hostsReader_.hConf;
    if (hc == nullptr) return 0;
    int count = hostsReader_.numofhosts;
    // The size covers the whole working table: with 5 hosts after the add, room for 5 entries is
    // asked and the new one goes to slot 4.
    size_t size = static_cast<size_t>(count) * sizeof(hostInfoEnt);
    auto *grown = static_cast<hostInfoEnt *>(realloc(hc->hosts, size));
    if (grown == nullptr) {
        vq_syslog(LOG_ERR, kMallocFailed, fn, "malloc", static_cast<int>(size));
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    // Stored at once, since realloc may have moved the array; on failure the old array and count
    // stay in use.
    hc->hosts = grown;
    initHostInfo(&grown[count - 1]);
    grown[count - 1] = *hostsReader_.hostList[count - 1];
    hc->numHosts = count;
    return 0;
}

groupInfoEnt *getUgrpInfoEnt(const char *name) {
    userConf *uc = usersReader_.uConf;
    if (name == nullptr || uc == nullptr) return nullptr;
    // Searched from the end, so among duplicates the entry appended last wins.
    for (int i = uc->numUgroups - 1; i >= 0; i--)
        if (same(uc->ugroups[i].group, name)) return &uc->ugroups[i];
    return nullptr;
}

groupInfoEnt *LiC_getUgrpData4GroupInfoEntry(const char *name) {
    groupInfoEnt *g = getUgrpInfoEnt(name);
    // Only the last entry of the name is tested: when it is hidden, an earlier visible duplicate
    // is not looked for.
    return g != nullptr && (g->flags & GRP_HIDDEN) == 0 ? g : nullptr;
}

groupInfoEnt *LiC_getHgrpData4GroupInfoEntry(const char *name) {
    hostConf *hc = hostsReader_.hConf;
    if (name == nullptr || hc == nullptr) return nullptr;
    for (int i = 0; i < hc->numHgroups; i++)
        if (same(hc->hgroups[i].group, name)) return &hc->hgroups[i];
    return nullptr;
}

hostPartInfoEnt *LiC_getHPData4HPInfoEntry(const char *name) {
    hostConf *hc = hostsReader_.hConf;
    if (name == nullptr || hc == nullptr) return nullptr;
    for (int i = 0; i < hc->numHparts; i++)
        if (same(hc->hparts[i].hostPart, name)) return &hc->hparts[i];
    return nullptr;
}

groupInfoEnt *LiC_addGroupInfoEnt(const char *name) {
    const char *fn = "LiC_addGroupInfoEnt";
    userConf *uc = usersReader_.uConf;
    if (name == nullptr || uc == nullptr) return nullptr;
    groupInfoEnt *existing = getUgrpInfoEnt(name);
    if (existing != nullptr) {
        // Only the bundle entry's flag is cleared here; the working record is not touched.
        existing->flags &= ~GRP_HIDDEN;
        return existing;
    }
    // The working record comes first because the bundle entry is copied from it; if it cannot be
    // made, the bundle stays as it was.
    groupInfoEnt *working = addGroup(usersReader_.usergroups, name, &usersReader_.numofugroups, 0);
    if (working == nullptr) return nullptr;
    size_t size = (static_cast<size_t>(uc->numUgroups) + 1) * sizeof(groupInfoEnt);
    auto *grown = static_cast<groupInfoEnt *>(realloc(uc->ugroups, size));
    if (grown == nullptr) {
        vq_syslog(LOG_ERR, kMallocFailed, fn, "malloc", static_cast<int>(size));
        return nullptr;
    }
    uc->ugroups = grown;
    groupInfoEnt *entry = &grown[uc->numUgroups];
    initGroupInfo(entry);
    *entry = *working;
    // Raised only once the slot is filled: with 3 groups, room for 4 is made, slot 3 is written
    // and the count becomes 4.
    uc->numUgroups++;
    return entry;
}

int LiC_updateUsergroups(const groupInfoEnt *group) {
    if (group != nullptr)
        replaceFirstNamed(usersReader_.usergroups, usersReader_.numofugroups, group,
                          [](const groupInfoEnt *g) -> const char * { return g->group; });
    return 0;
}

int LiC_updateHostparts(const hostPartInfoEnt *part) {
    if (part != nullptr)
        replaceFirstNamed(hostsReader_.hpartList, hostsReader_.numofhparts, part,
                          [](const hostPartInfoEnt *p) -> const char * { return p->hostPart; });
    return 0;
}

void update_qConfAdmins(const char *queue, char *admins) {
    if (queue == nullptr || qConf == nullptr) return;
    for (int i = 0; i < qConf->numQueues; i++)
        if (same(qConf->queues[i].name, queue)) {
            // The pointer is stored without a copy, so the caller must keep the text alive while
            // the queue uses it.
            qConf->queues[i].admins = admins;
            return;
        }
}

void freeUserConf1(userConf *conf) {
    // Frees the record alone; its entries are left, unlike in syncUpUConf.
    if (conf != nullptr && conf != usersReader_.uConf) free(conf);
}

void syncUpUConf(userConf **conf) {
    if (conf == nullptr || *conf == usersReader_.uConf) return;
    if (*conf != nullptr) {
        // The entries go before the record that holds them, and the early return above keeps the
        // process-wide bundle from being freed.
        freeUConf(*conf, 1);
        free(*conf);
    }
    *conf = usersReader_.uConf;
}

int LiC_isUserGroupWord(const char *word) {
    if (word == nullptr || *word == '\0') return 0;
    // The UNIX group test runs only when no configured group has the name.
    return findUserGroup(word) != nullptr || LiC_isANewUnixusergroup(word) != nullptr;
}
