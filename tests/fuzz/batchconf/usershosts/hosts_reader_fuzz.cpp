// Feeds arbitrary bytes to the hosts file reader as a whole "vqb.hosts": the
// first byte chooses the option word and whether compute-unit types and the
// regular-expression hooks are installed, the rest is the file. The cluster
// is the hosts-file tests' one; host names are taken as written. After each read the groups are expanded and
// a queue host list with exclusions is resolved, as the queues reader does.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/conf/cond_reader.h"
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
#include "tests/batchconf/usershosts/hosts_cluster.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {


const char *const kNames[4] = {"hostA", "hostB", "host1", "node7"};
hostsfix::testCluster *g_cluster = nullptr;

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzzlog::quietSyslog();
    ns_setIgnoreHostNameCheck();
    g_cluster = new hostsfix::testCluster(kNames);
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
    const char *path = fuzzfile::scratchPath("hostsfuzz");
    if (!fuzzfile::writeScratch(path, data + 1, size - 1)) return 0;
    confHandle *conf = vq_getconf(path);
    if (!conf) return 0;
    hostConf *hc = vqb_readhost(conf, g_cluster->info, options, &g_cluster->cc);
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
