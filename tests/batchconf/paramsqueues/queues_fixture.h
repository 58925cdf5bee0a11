// Shared set-up of the queues-file tests: the cluster of the hosts tests
// (load indices r15s and mem), host names taken as written, the log lines
// recorded, and the file read through a configuration handle.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/conf/cond_reader.h"
#include "base/conf/conf_records.h"
#include "base/hosts/name_service.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/queues_reader.h"
#include "tests/batchconf/usershosts/hosts_cluster.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace queuesfix {

class QueuesFile : public ::testing::Test {
protected:
    void SetUp() override {
        vqtest::recordSyslog();
        vq_setlogmask((1 << 11) - 1);
        vqtest::syslogSent().clear();
        ns_setIgnoreHostNameCheck();
        maxNqsQueues = 0;
        numNqsQueues = 0;
    }
    void TearDown() override {
        vq_freeconf(conf_);
        vq_setSyslogSeam_(nullptr);
    }

    queueConf *read(const std::string &text, int options = 0) {
        vq_freeconf(conf_);
        vqtest::syslogSent().clear();
        conf_ = vq_getconf(dir_.write("vqb.queues", text).c_str());
        EXPECT_NE(conf_, nullptr);
        return vqb_readqueue(conf_, cluster_.info, options, &shared_, &cluster_.cc);
    }

    // A Queue section of the name and the lines.
    static std::string section(const std::string &name, const std::string &lines) {
        return "Begin Queue\nQUEUE_NAME = " + name + "\n" + lines + (lines.empty() ? "" : "\n") +
               "End Queue\n";
    }

    // Reads one queue q1 holding the lines; null when it was not accepted.
    const queueInfoEnt *one(const std::string &lines) {
        queueConf *qc = read(section("q1", lines));
        return qc != nullptr && qc->numQueues == 1 ? &qc->queues[0] : nullptr;
    }

    static const queueInfoEnt *find(const queueConf *qc, const std::string &name) {
        for (int i = 0; qc != nullptr && i < qc->numQueues; i++)
            if (name == qc->queues[i].name) return &qc->queues[i];
        return nullptr;
    }

    // Number of log lines holding the text.
    static int logged(const std::string &text) {
        int n = 0;
        for (const std::string &l : vqtest::syslogSent()) n += l.find(text) != std::string::npos;
        return n;
    }

    vqtest::TempDir dir_;
    confHandle *conf_ = nullptr;
    static constexpr const char *kNames[4] = {"hostA", "hostB", "hostC", "hostD"};
    hostsfix::testCluster cluster_{kNames};
    sharedConf shared_{};
};

}  // namespace queuesfix
