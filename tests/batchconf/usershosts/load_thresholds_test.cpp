#include "batchconf/usershosts/load_thresholds.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/conf/section_reader.h"
#include "base/hosts/kio_msg_host.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "tests/support/log_record.h"

namespace {

// Four load indices: r15s (increasing), pg (decreasing), ls (increasing),
// ut (increasing, the CPU utilisation).
struct Fixture {
    resItem res[4] = {};
    vqInfo info = {};
    char values[4][32] = {};
    confKeyEnt keys[5] = {};

    Fixture() {
        const char *names[] = {"r15s", "pg", "ls", "ut"};
        for (int i = 0; i < 4; i++) {
            strcpy(res[i].name, names[i]);
            res[i].orderKind = i == 1 ? 1 : 0;
            keys[i] = {names[i], nullptr, -1};
        }
        info.nRes = 4;
        info.resTable = res;
        info.countB = 4;
    }
    void set(int i, const char *v) {
        strcpy(values[i], v);
        keys[i].val = values[i];
        keys[i].position = i;
    }
};

class Thresholds : public ::testing::Test {
protected:
    void SetUp() override {
        vqberrno = 0;
    }
    vqtest::SyslogRecorder log_;

    bool logged(const std::string &part) const { return log_.has(part); }
};

const float kInc = 2147483648.0f, kDec = -2147483648.0f;

TEST_F(Thresholds, ColumnValues) {
    const struct {
        int index;
        const char *value;
        float sched, stop;
        bool warned;
    } cases[] = {
        {0, "3.5", 3.5f, kInc, false},  {0, "3.5/", 3.5f, kInc, false},  {0, "/5", 5.0f, kInc, true},
        {1, "/5", kDec, 5.0f, false},   {3, "80", 0.8f, kInc, true},     {3, "0.8", 0.8f, kInc, false},
        {3, "/90", 90.0f, kInc, true},  {1, "abc", kDec, kDec, true},    {0, "abc", kInc, kInc, true},
        {0, "-1", -1.0f, kInc, true},   {1, "2/5", 5.0f, 2.0f, true},    {0, "2/5", 2.0f, 5.0f, false},
        {3, "0.5/90", 0.5f, 0.9f, true}, {0, "1/x", 1.0f, kInc, true},   {1, "1/x", 1.0f, kDec, true},
        // Pairs already in order, and the utilisation at its bound.
        {1, "5/2", 5.0f, 2.0f, false},  {1, "2.5/2.5", 2.5f, 2.5f, false}, {0, "2/2", 2.0f, 2.0f, false},
        {3, "1.0/1.0", 1.0f, 1.0f, false}, {3, "0.5/1.5", 0.015f, 0.5f, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " on index " + std::to_string(c.index));
        Fixture f;
        f.set(c.index, c.value);
        float sched[4], stop[4];
        vqberrno = 0;
        int line = 9;
        getThresh(&f.info, f.keys, sched, stop, "vqb.hosts", &line, " in section Host ending");
        EXPECT_FLOAT_EQ(sched[c.index], c.sched);
        EXPECT_FLOAT_EQ(stop[c.index], c.stop);
        EXPECT_EQ(vqberrno == 98, c.warned);
        EXPECT_EQ(sched[2], kInc);  // untouched columns keep the no-threshold value
    }
}

TEST_F(Thresholds, MessagesNameFileSectionAndIndex) {
    Fixture f;
    f.set(3, "80");
    f.set(1, "2/5");
    float sched[4], stop[4];
    int line = 12;
    getThresh(&f.info, f.keys, sched, stop, "vqb.hosts", &line, " in section Host ending");
    EXPECT_TRUE(logged("getThresh: File vqb.hosts  in section Host ending at line 12: For load index <ut>, loadSched "
                       "<80.00> is greater than 1; assuming < 80.0%>"));
    EXPECT_TRUE(logged("getThresh: File vqb.hosts in section Host ending at line 12: For load index <pg>, loadStop "
                       "<5.00> is higher than loadSched <2.00>; swapped"));
    initThresh(nullptr, sched, stop);
}

// Each side of a column is read as the float reader reads the same text on
// its own, to the bit: the plain forms (with the longest texts and largest
// values they may have), the forms the C library reads, and texts that are
// no number or out of range, which give the side its no-threshold value.
TEST_F(Thresholds, SidesReadAsTheFloatReaderReadsThem) {
    const char *texts[] = {
        "0",          "00",          "7",           "5.",        ".5",        "1.0",       "0.1",
        "0.3",        "2.675",       "16777217",    "16777217.5", "1.00000005960464477539", "3.4028235",
        "12345678901234567",  // the longest plain text
        "123456789012345678", "9007199254740993", "9007199254740992", "0.00000000000000001",
        "2147483520", "2147483647", "2147483648", "1e3",         "1E-2",      "+1",        "-0.5",
        "0x10",       "1.2.3",       ".",           "1x",        "inf",       "nan",       "00000000000000001.5",
        "0.0",        "9.9",         "2.5x",        "2.5.",      "2.5 ",      "1.05",      "1.",
    };
    for (const char *sched : texts) {
        for (const char *stop : {"", "1.5", "x", "2147483648"}) {
            std::string value = std::string(sched) + (*stop ? "/" : "") + stop;
            SCOPED_TRACE(value);
            Fixture f;
            f.set(0, value.c_str());
            float got[4], gotStop[4];
            int line = 3;
            getThresh(&f.info, f.keys, got, gotStop, "vqb.hosts", &line, " in section Host ending");
            float want = my_atofSpan_(sched, strlen(sched), kInc, kDec);
            float wantStop = *stop ? my_atofSpan_(stop, strlen(stop), kInc, kDec) : kInc;
            if (want > wantStop) std::swap(want, wantStop);  // an increasing index's pair is ordered
            EXPECT_EQ(memcmp(&got[0], &want, sizeof want), 0) << got[0] << " " << want;
            EXPECT_EQ(memcmp(&gotStop[0], &wantStop, sizeof want), 0) << gotStop[0] << " " << wantStop;
        }
    }
}

// A range error left by an earlier call is not taken for the read's own:
// reading a number clears it, as the number readers do, and only a text out
// of the double range read last leaves one.
TEST_F(Thresholds, StaleRangeErrorCleared) {
    const struct {
        const char *value;
        bool rangeLeft;
    } cases[] = {
        {"1.0", false}, {"2/3", false},      {"1e3", false},      {"1e999/2", false},
        {"1e999/2.5", false}, {"2/1e999", true}, {"1e999", true}, {"1e999/", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        Fixture f;
        f.set(0, c.value);
        float sched[4], stop[4];
        errno = ERANGE;
        getThresh(&f.info, f.keys, sched, stop, "vqb.hosts", nullptr, "");
        EXPECT_EQ(errno == ERANGE, c.rangeLeft);
    }
}

// Over the columns of one line: a number read after a text read the C
// library's way clears the range error that read left, and one read before
// it does not hide it.
TEST_F(Thresholds, RangeErrorOverColumns) {
    const struct {
        const char *first, *second;
        bool rangeLeft;
    } cases[] = {
        {"1e999", "1.0", false}, {"1.0", "1e999", true}, {"2/1e999", "3/4", false},
        {"3/4", "2/1e999", true}, {"1e999", "12.25", false}, {"12.25/13", "1e999/", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        Fixture f;
        f.set(0, c.first);
        f.set(2, c.second);
        float sched[4], stop[4];
        errno = 0;
        getThresh(&f.info, f.keys, sched, stop, "vqb.hosts", nullptr, "");
        EXPECT_EQ(errno == ERANGE, c.rangeLeft);
    }
}

}  // namespace
