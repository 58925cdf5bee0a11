// Shared set-up of the hosts-file tests: an information record with two load
// indices, two host models and one host type, a cluster of four hosts
// (hostA, hostB, hostC servers, hostD a client), host names taken as written,
// the log lines recorded, and the file read through a configuration handle.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/cond_reader.h"
#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/kio_msg_host.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/cu_types.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/host_presets.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/posix_regex_hooks.h"
#include "batchconf/usershosts/vm_addon.h"
#include "tests/batchconf/usershosts/hosts_cluster.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace hostsfix {

class HostsFile : public ::testing::Test {
protected:
    void SetUp() override {
        vqtest::recordSyslog();
        vq_setlogmask((1 << 11) - 1);
        vqtest::syslogSent().clear();
        ns_setIgnoreHostNameCheck();
        installPosixRegexHooks();
        resetVmAddOn_();
        resetCU_info();
    }
    void TearDown() override {
        vq_freeconf(conf_);
        vq_setSyslogSeam_(nullptr);
        resetVmAddOn_();
        // The type and model presets outlive a read: each test starts
        // without the last one's.
        predefinedThresholdTypeModel(nullptr, THRESHOLD_CLEAR, nullptr, nullptr);
        ptileEnt none{nullptr, 0};
        handlePredefinedPtile(&none, PTILE_CLEAR, PTILE_HOST_TYPE | PTILE_HOST_MODEL);
    }

    hostConf *read(const std::string &text, int options, bool withCluster = true) {
        vq_freeconf(conf_);
        conf_ = vq_getconf(dir_.write("vqb.hosts", text).c_str());
        EXPECT_NE(conf_, nullptr);
        return vqb_readhost(conf_, info_, options, withCluster ? &cc_ : nullptr);
    }

    // Number of log lines holding the text.
    static int logged(const std::string &text) {
        int n = 0;
        for (const std::string &l : vqtest::syslogSent()) n += l.find(text) != std::string::npos;
        return n;
    }

    static const hostInfoEnt *host(const hostConf *hc, const std::string &name) {
        for (int i = 0; i < hc->numHosts; i++)
            if (name == hc->hosts[i].host) return &hc->hosts[i];
        return nullptr;
    }
    static const groupInfoEnt *group(const hostConf *hc, const std::string &name) {
        for (int i = 0; i < hc->numHgroups; i++)
            if (name == hc->hgroups[i].group) return &hc->hgroups[i];
        return nullptr;
    }

    vqtest::TempDir dir_;
    confHandle *conf_ = nullptr;
    static constexpr const char *kNames[4] = {"hostA", "hostB", "hostC", "hostD"};
    testCluster cluster_{kNames};
    vqInfo *info_ = cluster_.info;
    hostInfo *hosts_ = cluster_.hosts;
    clusterConf &cc_ = cluster_.cc;
};

}  // namespace hostsfix
