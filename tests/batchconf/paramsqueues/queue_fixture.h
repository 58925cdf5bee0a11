// Shared set-up of the queue value parser tests: a fresh queue record, the
// log lines recorded, batch error cleared.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/queue_record.h"
#include "tests/support/log_record.h"

namespace queuefix {

class QueueValues : public ::testing::Test {
protected:
    void SetUp() override {
        vqtest::recordSyslog();
        vq_setlogmask((1 << 11) - 1);
        vqtest::syslogSent().clear();
        vqberrno = 0;
        initQueueRecord(&q_);
    }
    void TearDown() override {
        freeQueueRecord(&q_);
        vq_setSyslogSeam_(nullptr);
    }

    // Number of log lines holding the text.
    static int logged(const std::string &text) {
        const auto &sent = vqtest::syslogSent();
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const std::string &l) {
            return l.find(text) != std::string::npos;
        }));
    }
    static void clearLog() { vqtest::syslogSent().clear(); }
    static size_t logCount() { return vqtest::syslogSent().size(); }

    queueInfoEnt q_{};
};

}  // namespace queuefix
