#include "batchconf/usershosts/vm_addon.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/kio_msg_host.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/host_record.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/load_thresholds.h"

namespace {

const int E_NOMEM = 55;
const int E_READ = 97;
const int E_IGNORED = 98;
const int kJobvmTableSize = 1000;
const int kMinVmMem = 512;

struct vmAddOnState {
    vxValueFunc_t roundup = nullptr;
    vxValueFunc_t defaultMem = nullptr;
    vxPathFunc_t xmlPath = nullptr;
    vxEnabledFunc_t enabled = nullptr;
    hashTable jobvms{};  // name -> the cluster's hostInfo entry (not owned)
    bool haveTable = false;
};

vmAddOnState g_vm;

void dropTable() {
    if (g_vm.haveTable) h_freeRefTab_(&g_vm.jobvms);
    g_vm.jobvms = hashTable{};
    g_vm.haveTable = false;
}

// The add-on's file name for messages.
std::string addOnFile() {
    if (g_vm.xmlPath) {
        const char *path = g_vm.xmlPath();
        return path ? path : "";
    }
    const clusterInfo *ci = hostsReader_.cConf.clinfo;
    return std::string("vc_conf.") + (ci ? ci->clusterName : "") + ".xml";
}

// The shared part of both setters: calls the hook, logs the malloc failure
// (-2) and returns the hook's code; the caller logs its own codes.
int callHook(vxValueFunc_t hook, const char *value, int *out, const char *fn) {
    int rc = hook(value, out);
    if (rc == -2) vq_syslog(LOG_ERR, MSG_FAILED, fn, "malloc");
    return rc;
}

int refused(int rc) {
    vqberrno = rc == -2 ? E_NOMEM : E_IGNORED;
    return -1;
}

}  // namespace

void setVxMemSizeRoundupUnitFunc(vxValueFunc_t func) { g_vm.roundup = func; }
void setVxVmJobDefaultMemSizeFunc(vxValueFunc_t func) { g_vm.defaultMem = func; }
void setVxConfClusterXmlPathFunc(vxPathFunc_t func) { g_vm.xmlPath = func; }
void setVxConfEnabledFunc(vxEnabledFunc_t func) { g_vm.enabled = func; }

void resetVmAddOn_(void) {
    dropTable();
    g_vm.roundup = g_vm.defaultMem = nullptr;
    g_vm.xmlPath = nullptr;
    g_vm.enabled = nullptr;
}

int isVmAddOnEnabled(void) { return g_vm.enabled && g_vm.enabled() ? 1 : 0; }

int setMemsizeRoundupUnit(const char *value, const char *fileName, int *lineNum, const char *key, int *out) {
    const char *fn = "setMemsizeRoundupUnit";
    std::string file = addOnFile();
    if (!g_vm.roundup) return 0;
    int rc = callHook(g_vm.roundup, value, out, fn);
    if (rc >= 0) return 0;
    const char *fname = fileName ? fileName : "";
    int line = lineNum ? *lineNum : 0;
    if (rc == -3)
        vq_syslog(
            LOG_WARNING,
            CONF_MSG(13, 6270,
                     "%s: File %s in section Parameters ending at line %d: Value <%s> of %s isn't a positive "
                     "integer between %d and %d; use the default value %d."),
            fn, fname, line, value ? value : "", key ? key : "", 1, 2147483646, kMinVmMem);
    else if (rc == -4)
        vq_syslog(
            LOG_WARNING,
            CONF_MSG(13, 6273,
                     "%s: File %s in section Parameters ending at line %d: %s cannot be configured when "
                     "VC_VM_MEMSIZE_DEFINED is configured in %s; Ignored."),
            fn, fname, line, key ? key : "", file.c_str());
    return refused(rc);
}

int setVmJobDefaultMemsize(const char *value, const char *fileName, int *lineNum, const char *key, int *out) {
    const char *fn = "setVmJobDefaultMemsize";
    std::string file = addOnFile();
    if (!g_vm.defaultMem) return 0;
    int rc = callHook(g_vm.defaultMem, value, out, fn);
    if (rc >= 0) return 0;
    const char *fname = fileName ? fileName : "";
    const char *v = value ? value : "";
    const char *k = key ? key : "";
    int line = lineNum ? *lineNum : 0;
    int s = out ? *out : 0;
    switch (rc) {
        case -3:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6270,
                    "%s: File %s in section Parameters ending at line %d: Value <%s> of %s isn't a positive "
                    "integer between %d and %d; setting to the default value %d."),
                fn, fname, line, v, k, 1, 2147483646, s);
            break;
        case -5:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6274,
                    "%s: File %s in section Parameters ending at line %d: Value <%s> of %s is greater than "
                    "the largest memory size %d in VC_VM_MEMSIZE_DEFINED configured in %s; setting to the "
                    "largest value %d."),
                fn, fname, line, v, k, s, file.c_str(), s);
            break;
        case -6:
            vq_syslog(
                LOG_ERR,
                CONF_MSG(13, 6271,
                         "%s: File %s in section Parameters ending at line %d: Value <%s> of %s is less than "
                         "minimum value (%d), setting to %d."),
                fn, fname, line, v, k, kMinVmMem, s);
            break;
        case -7:
            vq_syslog(
                LOG_WARNING,
                CONF_MSG(
                    13, 6275,
                    "%s: File %s in section Parameters ending at line %d: Value <%s> of %s is not found in "
                    "VC_VM_MEMSIZE_DEFINED configured in %s; setting to %d which is the closest value "
                    "greater than or equal to %s."),
                fn, fname, line, v, k, file.c_str(), s, v);
            break;
        default:
            break;
    }
    return refused(rc);
}

int init_jobvmHostsTab(const clusterConf *conf) {
    dropTable();
    if (!isVmAddOnEnabled() || !conf || !conf->hosts) return 0;
    for (int i = 0; i < conf->numHosts; i++) {
        const hostInfo &h = conf->hosts[i];
        bool jobvm = false;
        for (int r = 0; r < h.nRes && h.resources && !jobvm; r++)
            jobvm = h.resources[r] && strcmp(h.resources[r], "jobvm") == 0;
        if (!jobvm) continue;
        if (!g_vm.haveTable) {
            h_initTab_(&g_vm.jobvms, kJobvmTableSize);
            g_vm.haveTable = g_vm.jobvms.slotPtr != nullptr;
        }
        int isNew = 0;
        hashEnt *ent = g_vm.haveTable ? h_addEnt_(&g_vm.jobvms, h.hostName, &isNew) : nullptr;
        if (!ent) {
            vq_syslog(LOG_ERR, MSG_FAILED_SIZE, "init_jobvmHostsTab", "calloc", kJobvmTableSize);
            vqberrno = E_READ;
            dropTable();
            return -1;
        }
        if (isNew) ent->hData = const_cast<hostInfo *>(&h);
    }
    return 0;
}

int isJobvmHost(const char *hostName) {
    if (!hostName || !hostName[0] || !g_vm.haveTable) return 0;
    return h_getEnt_(&g_vm.jobvms, hostName) ? 1 : 0;
}

int check_if_member_is_a_jobvm(groupInfoEnt *group, const char *member, const char *fileName, int lineNum) {
    if (!isVmAddOnEnabled() || !group || !member || !fileName || !isJobvmHost(member)) return 0;
    vq_syslog(LOG_WARNING,
              CONF_MSG(13, 6280, "%s: File %s at line %d: jobvm <%s> cannot be specified. Ignoring line."),
              "check_if_member_is_a_jobvm", fileName, lineNum, member);
    return 1;
}

int vx_addJobvmHost(vqInfo *info, hashTable *definedHosts) {
    if (!isVmAddOnEnabled() || !g_vm.haveTable) return 0;
    hostInfoEnt host;
    initHostInfo(&host);
    int n = info ? (info->countB < 0 ? 0 : (info->countB > info->nRes ? info->nRes : info->countB)) : 0;
    if (n > 0) {
        host.loadSched = static_cast<float *>(calloc(static_cast<size_t>(n), sizeof(float)));
        host.loadStop = static_cast<float *>(calloc(static_cast<size_t>(n), sizeof(float)));
        if (!host.loadSched || !host.loadStop) {
            vq_syslog(LOG_ERR, MSG_FAILED_M, "vx_addJobvmHost", "malloc");
            freeHostInfo(&host);
            vqberrno = E_NOMEM;
            return -1;
        }
        initThresh(info, host.loadSched, host.loadStop);
        host.numLoadIndices = n;
    }
    int result = 0;
    hashIter iter{};
    for (hashEnt *ent = h_firstEnt_(&g_vm.jobvms, &iter); ent; ent = h_nextEnt_(&iter)) {
        if (definedHosts && h_getEnt_(definedHosts, ent->keyname)) continue;
        const hostInfo *ch = static_cast<const hostInfo *>(ent->hData);
        host.host = ent->keyname;
        host.cpuFactor = ch ? ch->cpuFactor : host.cpuFactor;
        host.maxJobs = -1;
        if (!addHost(&host, nullptr, 0)) {
            result = -1;
            break;
        }
    }
    host.host = nullptr;
    freeHostInfo(&host);
    return result;
}
