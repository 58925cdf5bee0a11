// The cluster the hosts-file tests and the hosts reader's fuzz target read
// against: an information record with a static resource and two load
// indices (r15s increasing, mem decreasing), host models M1 (factor 2.5) and
// M2 (7.0), host type T1, and four hosts of which the last is no server.
#pragma once

#include <cstdlib>
#include <cstring>

#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/kio_msg_host.h"

namespace hostsfix {

struct testCluster {
    vqInfo *info = static_cast<vqInfo *>(calloc(1, sizeof(vqInfo)));
    resItem res[3]{};
    hostInfo hosts[4]{};
    clusterConf cc{};

    explicit testCluster(const char *const names[4]) {
        res[0] = resItem{"static1", "", 1, 0, 0, 0};
        res[1] = resItem{"r15s", "", 1, 0, 2, 0};
        res[2] = resItem{"mem", "", 1, 1, 2, 0};
        info->nRes = 3;
        info->resTable = res;
        info->countB = 2;
        info->nTypes = 1;
        strcpy(info->hostTypes[0], "T1");
        info->nModels = 2;
        strcpy(info->hostModels[0], "M1");
        strcpy(info->hostModels[1], "M2");
        info->cpuFactors[0] = 2.5f;
        info->cpuFactors[1] = 7.0f;
        for (int i = 0; i < 4; i++) {
            strcpy(hosts[i].hostName, names[i]);
            hosts[i].hostType = const_cast<char *>("T1");
            hosts[i].hostModel = const_cast<char *>(i == 1 ? "M2" : "M1");
            hosts[i].cpuFactor = 1.0f;
            hosts[i].serverFlag = i < 3 ? 1 : 0;
        }
        cc.numHosts = 4;
        cc.hosts = hosts;
    }
    ~testCluster() { free(info); }
    testCluster(const testCluster &) = delete;
    testCluster &operator=(const testCluster &) = delete;
};

}  // namespace hostsfix
