// Threshold and limit printing: the cell formats with their star shift and
// dashes, the unit letters, the grouping of further indices at 80 columns,
// and the limit sentences.
#include "cmd/support/threshold_print.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/runtime/units.h"
#include "tests/support/test_support.h"

namespace {

std::string captured(const std::function<void()> &fn) {
    vqtest::CaptureFd out(1);
    fn();
    fflush(stdout);
    return out.text();
}

// Sets the cluster's unit for one test.
struct UnitScope {
    int saved = unifiedUnit;
    explicit UnitScope(int u) { unifiedUnit = u; }
    ~UnitScope() { unifiedUnit = saved; }
};

// A resource table whose first 11 names are the built-in indices, then the
// given further names.
struct Table {
    std::vector<resItem> items;
    vqInfo info{};
    explicit Table(const std::vector<std::string> &further) {
        const char *builtin[] = {"r15s", "r1m", "r15m", "ut", "pg", "io", "ls", "it", "tmp", "swp", "mem"};
        for (const char *n : builtin) add(n);
        for (const std::string &n : further) add(n.c_str());
        info.nRes = static_cast<int>(items.size());
        info.resTable = items.data();
    }
    void add(const char *n) {
        resItem r{};
        snprintf(r.name, sizeof r.name, "%s", n);
        items.push_back(r);
    }
};

constexpr float kUnset = 2147483648.0f;

std::vector<std::string> cellsOf(const std::vector<float> &v, const int32_t *busy, const vqInfo *info) {
    std::vector<char> cells(v.size() * THRESHOLD_CELL_LEN);
    fillThresholdCells(v.data(), cells.data(), busy, static_cast<int>(v.size()), info);
    std::vector<std::string> out;
    for (size_t i = 0; i < v.size(); i++) out.emplace_back(&cells[i * THRESHOLD_CELL_LEN]);
    return out;
}

TEST(ThresholdCells, FormatsStarsAndDashes) {
    UnitScope unit(0);
    Table t({"tlu", "llu", "gpu"});
    std::vector<float> v = {kUnset, 3.5f,   1.25f,  0.5f,    12.0f, 7.0f, 2.0f,
                            9.0f,   100.0f, kUnset, 2048.0f, 5.0f,  6.0f, 0.75f};
    int32_t busy = 0x2 | 0x40 | (1 << 12);
    std::vector<std::string> c = cellsOf(v, &busy, &t.info);
    std::vector<std::string> want = {"   -  ",
                                     " *3.5 ",
                                     "  1.2 ",
                                     " 0.5 ",
                                     "   12.0 ",
                                     "    7 ",
                                     "  *2 ",
                                     "    9 ",
                                     "  100M ",
                                     "    -  ",
                                     " 2048M ",
                                     "     5",
                                     std::string(12, ' ') + "*6",
                                     "   0.8"};
    EXPECT_EQ(c, want);

    // With a unit, swp and mem are scaled and lettered; unset stays a dash.
    UnitScope mb(2);
    std::vector<float> w(11, 1.0f);
    w[9] = kUnset;
    w[10] = 2048.0f;
    int32_t memBusy = 0x400;
    c = cellsOf(w, nullptr, &t.info);
    EXPECT_EQ(c[9], "    -  ");
    EXPECT_EQ(c[10], "    2G ");
    c = cellsOf(w, &memBusy, &t.info);
    EXPECT_EQ(c[10], "   *2G ");
}

TEST(ThresholdTable, RowsAndGroupsOfFurtherIndices) {
    UnitScope unit(0);
    std::vector<float> sched(11, kUnset);
    sched[1] = 3.5f;
    std::string out =
        captured([&] { printThresholds(sched.data(), nullptr, nullptr, nullptr, 11, nullptr); });
    const std::string head =
        "           r15s   r1m  r15m   ut      pg    io   ls    it    tmp    swp    mem\n";
    EXPECT_EQ(out, head + " loadSched" + "   -  " + "  3.5 " + "   -  " + "   - " + "      - " + "    - " +
                       "   - " + "    - " + "    -  " + "    -  " + "    -  " + "\n");

    // Three short further names make one group; stop rows appear in both parts.
    Table t({"a", "bb", "ccc"});
    std::vector<float> s(14, kUnset), p(14, kUnset);
    s[12] = 1.5f;
    p[13] = 2.0f;
    out = captured([&] { printThresholds(s.data(), p.data(), nullptr, nullptr, 14, &t.info); });
    ASSERT_NE(out.find("\n\n"), std::string::npos);
    EXPECT_EQ(out.substr(out.find("\n\n")), std::string("\n\n          ") + "      a " + "     bb " +
                                                "    ccc " + "\n loadSched" + "     -  " + "    1.5 " +
                                                "     -  " + "\n loadStop " + "     -  " + "     -  " +
                                                "    2.0 " + "\n");

    // A group ends as soon as the width passes 80.
    std::string n20(20, 'x');
    Table wide({n20, n20, n20, n20, "s"});
    EXPECT_EQ(getDispEnd(&wide.info, 11, 16), 14);
    EXPECT_EQ(getDispEnd(&wide.info, 14, 16), 16);
    EXPECT_EQ(getDispEnd(nullptr, 11, 16), 11);
    EXPECT_STREQ(getPrtFmt("LLU"), "%13s ");
    EXPECT_STREQ(getPrtFmt(""), "%s ");
    EXPECT_STREQ(getPrtFmt(n20.c_str()), "%20s ");
}

// A record of fewer indices than the built-in ones prints its own cells only,
// never those an earlier, longer record left.
TEST(ThresholdTable, ShortRecordPrintsOnlyItsIndices) {
    UnitScope unit(0);
    std::vector<float> full(11, 7.0f);
    captured([&] { printThresholds(full.data(), full.data(), nullptr, nullptr, 11, nullptr); });
    std::vector<float> sched = {1.0f, kUnset, 2.0f}, stop = {kUnset, 3.0f, kUnset};
    EXPECT_EQ(captured([&] { printThresholds(sched.data(), stop.data(), nullptr, nullptr, 3, nullptr); }),
              "           r15s   r1m  r15m   ut      pg    io   ls    it    tmp    swp    mem\n"
              " loadSched  1.0    -    2.0 \n"
              " loadStop    -    3.0    -  \n");
    EXPECT_EQ(captured([&] { printThresholds(nullptr, nullptr, nullptr, nullptr, 0, nullptr); }),
              "           r15s   r1m  r15m   ut      pg    io   ls    it    tmp    swp    mem\n"
              " loadSched\n");
}

TEST(LimitPrinting, SentencesAndRows) {
    EXPECT_EQ(captured([] { prtLimit(3600, "hostA", 2.0f); }), " 30.0 min of hostA");
    EXPECT_EQ(captured([] { prtLimit(3600, nullptr, 1.0f); }), " 60.0 min");
    EXPECT_EQ(captured([] { prtLimit(3600, "hostA", 0.0f); }), "");
    // The text is cut to 80 characters; a host name is data, never a format.
    std::string longHost = "%s%n" + std::string(100, 'h');
    EXPECT_EQ(captured([&] { prtLimit(60, longHost.c_str(), 1.0f); }).size(), 80u);

    UnitScope unit(0);
    int limits[12];
    for (int &l : limits) l = -1;
    limits[1] = 100;  // file
    limits[4] = 0;    // core: set from 0
    limits[5] = 0;    // memory: not set at 0
    int proc118[3] = {1, 1, 8};
    EXPECT_EQ(captured([&] { prtResourceLimit(limits, nullptr, 1.0f, proc118, nullptr); }),
              std::string("\n PROCLIMIT               \n 8\n") + "\n FILELIMIT CORELIMIT\n" + "    100 K " +
                  "      0 K " + "\n");
    int proc248[3] = {2, 4, 8};
    int hosts[2] = {1, 2147483647};
    int none[12];
    for (int &l : none) l = -1;
    none[0] = 7200;
    EXPECT_EQ(captured([&] { prtResourceLimit(none, "hostA", 2.0f, proc248, hosts); }),
              "\n CPULIMIT                \n 60.0 min of hostA\n"
              "\n PROCLIMIT               \n 2 4 8\n 1");

    // With a unit, memory is scaled and lettered; the file size stays in K.
    UnitScope kb(1);
    limits[5] = 2048;
    EXPECT_EQ(
        captured([&] { prtResourceLimit(limits, nullptr, 1.0f, nullptr, nullptr); }),
        std::string("\n FILELIMIT CORELIMIT MEMLIMIT\n") + "    100 K " + "      0 K " + "      2 M " + "\n");
}

TEST(LimitPrinting, MemoryLimitTypeAndPam) {
    EXPECT_EQ(captured([] { prtAppMemLimitType(2147483647); }), "");
    EXPECT_EQ(captured([] { prtAppMemLimitType(0x5); }), "\nMEMLIMIT_TYPE: \nJOB PROCESS \n");
    EXPECT_EQ(captured([] { prtPamInfo(-1); }), "");
    EXPECT_EQ(captured([] { prtPamInfo(1); }), "\n LINUX-PAM: enable\n");
    EXPECT_EQ(captured([] { prtPamInfo(0); }), "\n LINUX-PAM: disable\n");
}

}  // namespace
