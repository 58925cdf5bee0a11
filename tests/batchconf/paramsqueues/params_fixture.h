// Shared set-up of the parameters-file tests: the file written to a
// temporary directory, read through a configuration handle, with the log
// lines recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/conf/cond_reader.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace paramsfix {

class ParamsFile : public ::testing::Test {
protected:
    void SetUp() override {
        vqtest::recordSyslog();
        vq_setlogmask((1 << 11) - 1);
        vqtest::syslogSent().clear();
    }
    void TearDown() override {
        vq_freeconf(conf_);
        vq_setSyslogSeam_(nullptr);
    }

    // Writes the text as the parameters file and reads it.
    paramConf *read(const std::string &text) {
        vq_freeconf(conf_);
        vqtest::syslogSent().clear();
        conf_ = vq_getconf(dir_.write("vqb.params", text).c_str());
        EXPECT_NE(conf_, nullptr);
        return vqb_readparam(conf_);
    }

    // Reads one Parameters section holding the lines and returns its record.
    const parameterInfo &section(const std::string &lines) {
        paramConf *pc = read("Begin Parameters\n" + lines + "\nEnd Parameters\n");
        EXPECT_NE(pc, nullptr);
        static parameterInfo none{};
        return pc != nullptr ? *pc->param : none;
    }

    // Number of log lines holding the text.
    static int logged(const std::string &text) {
        const auto &sent = vqtest::syslogSent();
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const std::string &l) {
            return l.find(text) != std::string::npos;
        }));
    }

    std::string file() const { return dir_.file("vqb.params"); }

    vqtest::TempDir dir_;
    confHandle *conf_ = nullptr;
};

}  // namespace paramsfix
