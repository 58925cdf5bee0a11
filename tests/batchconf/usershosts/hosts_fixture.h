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

#include "base/conf/conf_handle.h"
#include "base/conf/conf_records.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/kio_msg_host.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "batch/core/batch_errno.h"
#include "batchconf/usershosts/cu_types.h"
#include "batchconf/usershosts/host_patterns.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "batchconf/usershosts/posix_regex_hooks.h"
#include "batchconf/usershosts/vm_addon.h"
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

        info_ = static_cast<vqInfo *>(calloc(1, sizeof(vqInfo)));
        // A static resource first: the reader puts the load indices ahead.
        res_[0] = resItem{"static1", "", 1, 0, 0, 0};
        res_[1] = resItem{"r15s", "", 1, 0, 2, 0};
        res_[2] = resItem{"mem", "", 1, 1, 2, 0};
        info_->nRes = 3;
        info_->resTable = res_;
        info_->countB = 2;
        info_->nTypes = 1;
        strcpy(info_->hostTypes[0], "T1");
        info_->nModels = 2;
        strcpy(info_->hostModels[0], "M1");
        strcpy(info_->hostModels[1], "M2");
        info_->cpuFactors[0] = 2.5f;
        info_->cpuFactors[1] = 7.0f;

        const char *names[] = {"hostA", "hostB", "hostC", "hostD"};
        const char *models[] = {"M1", "M2", "M1", "M1"};
        for (int i = 0; i < 4; i++) {
            strcpy(hosts_[i].hostName, names[i]);
            hosts_[i].hostType = const_cast<char *>("T1");
            hosts_[i].hostModel = const_cast<char *>(models[i]);
            hosts_[i].cpuFactor = 1.0f;
            hosts_[i].serverFlag = i < 3 ? 1 : 0;
        }
        cc_.numHosts = 4;
        cc_.hosts = hosts_;
    }
    void TearDown() override {
        vq_freeconf(conf_);
        vq_setSyslogSeam_(nullptr);
        free(info_);
        resetVmAddOn_();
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
    vqInfo *info_ = nullptr;
    resItem res_[3]{};
    hostInfo hosts_[4]{};
    clusterConf cc_{};
};

}  // namespace hostsfix
