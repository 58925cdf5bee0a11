#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/hosts/kio_msg_host.h"
#include "batch/objmsg/parameter_info.h"
#include "batchconf/paramsqueues/paired_limits.h"
#include "batchconf/paramsqueues/queue_limits.h"
#include "batchconf/paramsqueues/queue_params.h"
#include "batchconf/usershosts/hosts_reader.h"
#include "tests/batchconf/paramsqueues/queue_fixture.h"

using queuefix::QueueValues;

namespace {

class Limits : public QueueValues {
protected:
    void SetUp() override {
        QueueValues::SetUp();
        info_ = std::make_unique<vqInfo>();
        addModel("m2", 2.0f);
        addModel("m3", 3.0f);
        addModel("tiny", 0.001f);
        maxHName = nullptr;
        maxFactor = 0.0f;
        savedHosts_ = hostsReader_.hostList;
        savedCount_ = hostsReader_.numofhosts;
    }
    void TearDown() override {
        hostsReader_.hostList = savedHosts_;
        hostsReader_.numofhosts = savedCount_;
        setQueueParamRecord_(nullptr);
        maxHName = nullptr;
        maxFactor = 0.0f;
        QueueValues::TearDown();
    }
    void addModel(const char *name, float factor) {
        strcpy(info_->hostModels[info_->nModels], name);
        info_->cpuFactors[info_->nModels++] = factor;
    }
    // Runs parseCpuAndRunLimit on a fresh record with the two values.
    void run(const char *cpu, const char *runl, int options) {
        freeQueueRecord(&q_);
        initQueueRecord(&q_);
        std::vector<confKeyEnt> keys(14, confKeyEnt{"K", nullptr, -1});
        keys[13].key = nullptr;
        keys[6].val = const_cast<char *>(cpu);
        keys[12].val = const_cast<char *>(runl);
        int line = 9;
        EXPECT_EQ(
            parseCpuAndRunLimit(keys.data(), &q_, "vqb.queues", &line, "do_Queues", info_.get(), options), 1);
    }

    std::unique_ptr<vqInfo> info_;
    hostInfoEnt **savedHosts_ = nullptr;
    int savedCount_ = 0;
};

}  // namespace

TEST_F(Limits, CpuLimitWordsAsRead) {
    struct Case {
        const char *value;
        int def, max;
        const char *message;
    } cases[] = {
        {"30", INT_MAX, 1800, nullptr},
        {"1:30", INT_MAX, 5400, nullptr},
        {"10 30", 600, 1800, nullptr},
        {"60 30", 1800, 1800, "The default CPULIMIT 3600 should not be greater than the max CPULIMIT 1800"},
        {"35791395", INT_MAX, INT_MAX,
         "Value <35791395> of CPULIMIT is not an integer between 0 and 35791394"},
        {"abc", INT_MAX, INT_MAX, "Value <abc> of CPULIMIT is not an integer"},
        {"35791394", INT_MAX, 2147483640, nullptr},
        {"596523:0", INT_MAX, 2147482800, nullptr},
        {"596524:0", INT_MAX, INT_MAX, "Value <596524:0> of CPULIMIT"},
        {"10 20 30 40", 600, 1200, "CPULIMIT for queue has extra parameters: 30 40;"},
    };
    for (const Case &c : cases) {
        clearLog();
        run(c.value, nullptr, 0x8);
        EXPECT_EQ(q_.defLimits[0], c.def) << c.value;
        EXPECT_EQ(q_.limits[0], c.max) << c.value;
        if (c.message)
            EXPECT_EQ(logged(c.message), 1) << c.value;
        else
            EXPECT_EQ(logCount(), 0u) << c.value;
    }
}

TEST_F(Limits, HostSpecificationNormalisesCpuAndRunLimits) {
    run("100/m2", "10", 0x4);
    EXPECT_STREQ(q_.hostSpec, "m2");
    EXPECT_EQ(q_.limits[0], 12000);
    EXPECT_EQ(q_.limits[9], 1200);

    run("10/m2 20/m3", "1", 0x4);
    EXPECT_EQ(
        logged("host_spec for CPULIMIT is multiply defined; ignoring <m3> and retaining last host_spec <m2>"),
        1);
    EXPECT_STREQ(q_.hostSpec, "m2");
    EXPECT_EQ(q_.defLimits[0], 1200);
    EXPECT_EQ(q_.limits[0], 2400);
    EXPECT_EQ(q_.limits[9], 120);

    run("10/tiny", nullptr, 0x4);  // 600 s x 0.001 is below one second
    EXPECT_EQ(q_.limits[0], 1);

    clearLog();
    run("35791394/m2", nullptr, 0x4);
    EXPECT_EQ(q_.limits[0], INT_MAX);
    EXPECT_EQ(logged("The max CPULIMIT(35791394) multiplied by CPUFACTOR(2.0) cannot exceed 35791394"), 1);

    clearLog();
    run("5/nosuch", nullptr, 0x4);
    EXPECT_EQ(logged("Invalid host_spec <nosuch>; ignored"), 1);
    EXPECT_EQ(q_.limits[0], INT_MAX);
    EXPECT_EQ(q_.hostSpec, nullptr);
}

TEST_F(Limits, DefaultHostSpecificationsAndTheFastestHost) {
    run("10", "20", 0x8);  // left as read
    EXPECT_EQ(q_.limits[0], 600);
    EXPECT_EQ(q_.limits[9], 1200);
    run("10", "20", 0x4);  // no factor anywhere: cleared
    EXPECT_EQ(q_.limits[0], INT_MAX);
    EXPECT_EQ(q_.limits[9], INT_MAX);

    parameterInfo param{};
    param.defaultHostSpec = strdup("nowhere");
    setQueueParamRecord_(&param);
    clearLog();
    run("10", nullptr, 0x4);
    run("10", nullptr, 0x4);
    EXPECT_EQ(logged("Invalid DEFAULT_HOST_SPEC <nowhere>; ignored"), 1);
    EXPECT_EQ(param.defaultHostSpec, nullptr);
    param.defaultHostSpec = strdup("m3");
    run("10", nullptr, 0x4);
    EXPECT_EQ(q_.limits[0], 1800);
    EXPECT_STREQ(q_.hostSpec, "m3");
    free(param.defaultHostSpec);
    param.defaultHostSpec = nullptr;

    // With no host of a positive factor the fallback finds nothing and the
    // limits are cleared rather than becoming one second.
    hostsReader_.hostList = nullptr;
    hostsReader_.numofhosts = 0;
    run("10", nullptr, 0x4 | 0x1);
    EXPECT_EQ(q_.limits[0], INT_MAX);
    EXPECT_EQ(q_.hostSpec, nullptr);

    hostInfoEnt a{}, b{}, c{};
    char na[] = "hA", nb[] = "hB", nc[] = "hC";
    a.host = na;
    a.cpuFactor = 1.5f;
    b.host = nb;
    b.cpuFactor = 4.0f;
    c.host = nc;
    c.cpuFactor = 4.0f;
    hostInfoEnt *table[] = {&a, &b, &c};
    hostsReader_.hostList = table;
    hostsReader_.numofhosts = 3;
    run("10", nullptr, 0x4 | 0x1);
    EXPECT_STREQ(q_.hostSpec, "hB");
    EXPECT_EQ(q_.limits[0], 2400);
    EXPECT_STREQ(maxHName, "hB");
}

TEST_F(Limits, ProcessorAndHostCounts) {
    struct Case {
        const char *value;
        int result, min, def, max;
        const char *message;
    } cases[] = {
        {"4", 1, 1, 1, 4, nullptr},
        {"2 8", 1, 2, 2, 8, nullptr},
        {"2 4 8 # comment", 1, 2, 4, 8, nullptr},
        {"8 2", 0, INT_MAX, INT_MAX, INT_MAX, "PROCLIMIT values <8 2> are not valid"},
        {"2 8 4", 0, INT_MAX, INT_MAX, INT_MAX, "PROCLIMIT value <2 8 4> is not valid"},
        {"1 2 3 4", 0, INT_MAX, INT_MAX, INT_MAX, "PROCLIMIT has too many parameters"},
        {"0", 0, INT_MAX, INT_MAX, INT_MAX, "PROCLIMIT value <0> is not a positive integer"},
        {"# 4", 1, INT_MAX, INT_MAX, INT_MAX, nullptr},
    };
    int line = 5;
    for (const Case &c : cases) {
        freeQueueRecord(&q_);
        initQueueRecord(&q_);
        clearLog();
        std::string v = c.value;
        EXPECT_EQ(parseProcLimit(v.data(), &q_, "f", &line, "do_Queues"), c.result) << c.value;
        EXPECT_EQ(q_.minProcLimit, c.min) << c.value;
        EXPECT_EQ(q_.defProcLimit, c.def) << c.value;
        EXPECT_EQ(q_.procLimit, c.max) << c.value;
        EXPECT_EQ(logged(c.message ? c.message : "PROCLIMIT"), c.message ? 1 : 0) << c.value;
    }
    EXPECT_EQ(parseProcLimit(nullptr, &q_, "f", &line, "do_Queues"), -1);

    struct {
        const char *value;
        int result, limit;
    } hosts[] = {{"2147483646", 1, 2147483646},
                 {"2147483647", 0, INT_MAX},
                 {"0", 0, INT_MAX},
                 {"4 5", 0, INT_MAX},
                 {"  ", 0, INT_MAX}};
    for (const auto &h : hosts) {
        q_.hostLimitPerJob = INT_MAX;
        std::string v = h.value;
        EXPECT_EQ(parseHostLimitPerJob(v.data(), &q_, "f", &line, "do_Queues"), h.result) << h.value;
        EXPECT_EQ(q_.hostLimitPerJob, h.limit) << h.value;
    }
    EXPECT_EQ(logged("HOSTLIMIT_PER_JOB value <2147483647> is out of range of [1-2147483646]"), 1);
    EXPECT_EQ(logged("HOSTLIMIT_PER_JOB has too many parameters"), 1);
}

TEST_F(QueueValues, PairedLimits) {
    struct Case {
        const char *value;
        int def, max;
        const char *message;
    } cases[] = {
        {"5000", INT_MAX, 5000, nullptr},
        {"100 5000", 100, 5000, nullptr},
        {"5000 100", 100, 100, "The default MEMLIMIT 5000 should not be greater than the max 100"},
        {"0 100", INT_MAX, 100, "Default value <0> of MEMLIMIT is not an integer between 0 and 2147483647"},
        {"100 2147483647", 100, INT_MAX, "Maximum value <2147483647> of MEMLIMIT"},
        {"1 2 3", 1, 2, nullptr},
    };
    int line = 3;
    for (const Case &c : cases) {
        clearLog();
        int def = INT_MAX, max = INT_MAX;
        vqberrno = 0;
        EXPECT_EQ(parseDefMaxLimit(&def, &max, "f", &line, "do_Queues", 0, "MEMLIMIT", c.value), 0);
        EXPECT_EQ(def, c.def) << c.value;
        EXPECT_EQ(max, c.max) << c.value;
        EXPECT_EQ(logCount(), c.message ? 1u : 0u) << c.value;
        if (c.message) {
            EXPECT_EQ(logged(c.message), 1) << c.value;
            EXPECT_EQ(vqberrno, 98);
        }
    }
}
