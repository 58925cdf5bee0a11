// The environment of the older host look-up layer's tests: a configuration
// directory holding vqd.conf and the cluster hosts file, the environment
// start-up pointed at it, the hostent stand-in installed and the library's
// log lines recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/conf/env_startup.h"
#include "base/conf/host_net_filter.h"
#include "base/hosts/filtered_lookup.h"
#include "base/hosts/hosts_file_cache.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/vq_errno.h"
#include "tests/base/hosts/hostent_fake_resolver.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

class OlderLayer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *k :
             {"VQD_ENVDIR", "RUK_ENVDIR", "VQD_CONFDIR", "VQD_SERVERDIR", "VQD_ENABLE_RUK", "RUK_CONFDIR",
              "VQD_HOST_CACHE_DISABLE", "RUK_HOST_CACHE_DISABLE", "VQD_DHCP_ENV", "RUK_DHCP_ENV",
              "VQD_STRIP_DOMAIN", "RUK_STRIP_DOMAIN", "RUK_PREFERRED_IP_MASK", "VQD_HOST_NET_FILTER",
              "VIRTUAL_HOSTNAME", "DISABLE_HNAME_SERVER"})
            env.unset(k);
        env.set("VQD_ENVDIR", dir.path());
        hefake::install();
        hefake::resolver().callLog = dir.file("calls");
        logclass = LC_TRACE | LC_COMM;
    }
    void TearDown() override {
        libStopResolverChild();
        nb_setHostentSeam_(nullptr);
        vqdHostNetFilter_.numPatterns = 0;
        vqdHostNetFilter_.patterns = nullptr;
        logclass = 0;
    }
    // Writes vqd.conf (with extra lines) and the hosts file.
    void configure(const std::string &hosts, const std::string &conf = "") {
        dir.write("hosts", hosts);
        dir.write("vqd.conf", "VQD_CONFDIR=" + dir.path() + "\nVQD_SERVERDIR=" + dir.path() +
                                  "\nVQD_ENABLE_RUK=N\n" + conf);
    }
    // Puts patterns in the host network filter.
    void filter(std::initializer_list<const char *> patterns) {
        filterPatterns.assign(patterns.begin(), patterns.end());
        vqdHostNetFilter_.numPatterns = static_cast<int>(filterPatterns.size());
        vqdHostNetFilter_.patterns = const_cast<char **>(filterPatterns.data());
    }

    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    vqtest::SyslogRecorder log;
    std::vector<const char *> filterPatterns;
};
