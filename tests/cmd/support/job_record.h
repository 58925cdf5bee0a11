// A job record for the display tests: texts live as long as the fixture,
// standard output is captured, and batch parameters are set for one test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "batch/core/job_read.h"
#include "batch/core/vqb_init.h"
#include "cmd/support/column_print.h"
#include "tests/support/test_support.h"

namespace jdtest {

struct JobRecord {
    jobInfoEnt job{};
    std::deque<std::string> texts;
    std::deque<std::vector<char *>> lists;

    JobRecord() {
        job.jobId = 101;
        job.user = s("alice");
        job.jStatus = 1;
        job.idleFactor = -1.0f;
        job.exitInfo = -1;
        job.dstJobId = -1;
        job.pendDetailValue = -1;
        job.runRusage.mem = -1;
        job.runRusage.swap = -1;
        for (int &l : job.submit.rLimits) l = -1;
        job.submit.command = s("sleep 10");
        job.submit.queue = s("normal");
        job.fromHost = s("hostS");
    }
    // A text of the record (owned by the fixture).
    char *s(const std::string &text) {
        texts.push_back(text);
        return texts.back().data();
    }
    // A name list of the record.
    char **names(const std::vector<std::string> &v) {
        std::vector<char *> l;
        for (const std::string &n : v) l.push_back(s(n));
        l.push_back(nullptr);
        lists.push_back(l);
        return lists.back().data();
    }
    void execHosts(const std::vector<std::string> &v) {
        job.execHosts = names(v);
        job.numExHosts = static_cast<int>(v.size());
    }
};

// What `fn` writes on standard output, starting on a fresh line of the
// line printer (whose column carries over between calls).
inline std::string out(const std::function<void()> &fn) {
    vqtest::CaptureFd cap(1);
    prtLine("\n");
    fn();
    fflush(stdout);
    return cap.text().substr(1);
}

// Sets a batch parameter for the rest of the test's process.
inline void setParam(int pos, const char *value) {
    free(vqbParams[pos].paramValue);
    vqbParams[pos].paramValue = value != nullptr ? strdup(value) : nullptr;
}

}  // namespace jdtest
