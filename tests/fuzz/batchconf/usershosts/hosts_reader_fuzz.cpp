// Feeds arbitrary bytes to the hosts file reader as a whole "vqb.hosts": the
// first byte chooses the option word and whether compute-unit types and the
// regular-expression hooks are installed, the rest is the file. The cluster
// has four hosts with models, a type and two load indices; host names are
// taken as written. After each read the groups are expanded and a queue host
// list with exclusions is resolved, as the queues reader does.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/conf/conf_handle.h"
#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/kio_msg_host.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "batchconf/usershosts/cu_types.h"
#include "batchconf/usershosts/group_expand.h"
#include "batchconf/usershosts/host_exclusions.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/host_presets.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/implicit_groups.h"
#include "batchconf/usershosts/posix_regex_hooks.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

void quietOpen(const char *, int, int) {}
void quietSend(int, const char *) {}
void quietClose(void) {}
int quietMask(int) { return 0; }

vqInfo *g_info = nullptr;
resItem g_res[3]{};
hostInfo g_hosts[4]{};
clusterConf g_cc{};

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    syslogSeam log{quietOpen, quietSend, quietClose, quietMask};
    vq_setSyslogSeam_(&log);
    vq_setlogmask((1 << 11) - 1);
    ns_setIgnoreHostNameCheck();
    g_info = static_cast<vqInfo *>(calloc(1, sizeof(vqInfo)));
    g_res[0] = resItem{"static1", "", 1, 0, 0, 0};
    g_res[1] = resItem{"r15s", "", 1, 0, 2, 0};
    g_res[2] = resItem{"mem", "", 1, 1, 2, 0};
    g_info->nRes = 3;
    g_info->resTable = g_res;
    g_info->countB = 2;
    g_info->nTypes = 1;
    strcpy(g_info->hostTypes[0], "T1");
    g_info->nModels = 2;
    strcpy(g_info->hostModels[0], "M1");
    strcpy(g_info->hostModels[1], "M2");
    const char *names[] = {"hostA", "hostB", "host1", "node7"};
    for (int i = 0; i < 4; i++) {
        strcpy(g_hosts[i].hostName, names[i]);
        g_hosts[i].hostType = const_cast<char *>("T1");
        g_hosts[i].hostModel = const_cast<char *>(i % 2 ? "M2" : "M1");
        g_hosts[i].serverFlag = i < 3 ? 1 : 0;
    }
    g_cc.numHosts = 4;
    g_cc.hosts = g_hosts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    setUp();
    if (size == 0) return 0;
    const int optionWords[] = {0, 1, 8, 9};
    int options = optionWords[data[0] & 3];
    if (data[0] & 4)
        checkCU_param_types("level1 level2! level3", nullptr);
    else
        resetCU_info();
    if (data[0] & 8)
        installPosixRegexHooks();
    else {
        setRegCompFunc(nullptr);
        setRegExecFunc(nullptr);
    }
    const char *path = fuzzScratchPath("hostsfuzz");
    if (!fuzzWriteScratch(path, data + 1, size - 1)) return 0;
    confHandle *conf = vq_getconf(path);
    if (!conf) return 0;
    hostConf *hc = vqb_readhost(conf, g_info, options, &g_cc);
    if (hc) {
        for (int i = 0; i < hc->numHgroups; i++) {
            int count = 0;
            char **members = expandGrp(hc->hgroups[i].group, &count, 2);
            freeStringArray(members, count);
        }
        char *out = nullptr;
        if (resolveBatchNegHosts("all ~hostA ~host[1-3]", &out, 1, nullptr, 0) >= 0) free(out);
        int line = 1;
        free(parseGroups("hostA+2 others host1!", "q", &line, "", IMPLICIT_QUEUE_HOSTS, options, nullptr));
    }
    vq_freeconf(conf);
    // The presets outlive a read; emptied so that each input starts alike.
    predefinedThresholdTypeModel(nullptr, THRESHOLD_CLEAR, nullptr, nullptr);
    handlePredefinedPtile(nullptr, PTILE_CLEAR, PTILE_HOST_TYPE | PTILE_HOST_MODEL);
    return 0;
}
