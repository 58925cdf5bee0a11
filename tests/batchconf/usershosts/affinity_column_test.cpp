#include "batchconf/usershosts/affinity_column.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/runtime/vq_errno.h"
#include "tests/support/log_record.h"

namespace {

class Affinity : public ::testing::Test {
protected:
    void SetUp() override {
        vqerrno = 0;
    }
    vqtest::SyslogRecorder log_;

    static std::string column(const char *value) {
        char *r = validateAffinityColumn(value, "vqb.hosts", 7, "Host");
        std::string s = r ? r : "(null)";
        free(r);
        return s;
    }
    bool logged(const std::string &part) const { return log_.has(part); }
};

TEST_F(Affinity, ColumnValues) {
    EXPECT_EQ(column("y"), "all");
    EXPECT_EQ(column("N"), "");
    EXPECT_EQ(column(""), "");
    EXPECT_EQ(column("CPU_LIST=\"0-3,8\""), "0-3,8");
    EXPECT_EQ(column("CPU_LIST=\"0, 1\""), "0,1");
    EXPECT_EQ(column("CPU_LIST=\"\""), "");
    EXPECT_EQ(vqerrno, 0);
    EXPECT_EQ(column(nullptr), "(null)");
}

TEST_F(Affinity, ErrorsGiveAnEmptyTextAndTheirMessage) {
    const struct {
        const char *value;
        const char *message;
    } cases[] = {
        {"Y N", "Multiple specifiers are not valid for AFFINITY"},
        {"Y Y", "Multiple specifiers are not valid for AFFINITY"},
        {"CPU_LIST=\"1\" Y", "Multiple specifiers are not valid for AFFINITY"},
        {"CPU_LIST=\"0 1\"", "CPU_LIST format is incorrect in AFFINITY column <CPU_LIST=\"0 1\">"},
        {"CPU_LIST=\"3-1\"", "CPU_LIST format is incorrect"},
        {"CPU_LIST=\"70000-1\"", "CPU_LIST format is incorrect"},
        {"CPU_LIST=\"0-3", "CPU_LIST format is incorrect"},
        {"CPU_LIST=\"1-70000\"", "The CPU list must be between 0 and 65535. Ignored."},
        {"cpu_list=\"1\"", "Incorrect keyword <cpu_list=\"1\"> for AFFINITY"},
        {"maybe", "File vqb.hosts section Host at line 7: error in AFFINITY column <maybe>. Incorrect keyword <maybe>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        vqerrno = 0;
        vqtest::syslogSent().clear();
        EXPECT_EQ(column(c.value), "");
        EXPECT_EQ(vqerrno, 68);
        EXPECT_TRUE(logged(c.message));
    }
}

TEST_F(Affinity, ProcessorListsAndTheirExpansion) {
    const struct {
        const char *text;
        int rc;
    } cases[] = {
        {"0-3,8", 0}, {"5", 0},   {"1,", -1},  {"1-", -1},  {",1", -1},  {"1,,2", -1},
        {"1-2-3", -1}, {"3-1", -1}, {"1 2", -1}, {"a", -1}, {"1-70000", -2}, {"70000-1", -1},
        {"65535", 0}, {"65536", -2}, {"99999999999999999999", -2},
    };
    for (const auto &c : cases) EXPECT_EQ(validateCpulist(c.text, nullptr, nullptr), c.rc) << c.text;
    EXPECT_EQ(validateCpulist(nullptr, nullptr, nullptr), -1);

    int count = -1;
    unsigned short *list = nullptr;
    ASSERT_EQ(validateCpulist("3,0-2,2,10-30", &count, &list), 0);
    ASSERT_EQ(count, 26);  // grows past its first sixteen entries
    std::vector<unsigned short> got(list, list + count);
    free(list);
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(got[3], 2);
    EXPECT_EQ(got[4], 2);  // duplicates kept
    EXPECT_EQ(got.back(), 30);

    list = reinterpret_cast<unsigned short *>(1);
    EXPECT_EQ(validateCpulist("1-", &count, &list), -1);
    EXPECT_EQ(list, nullptr);
    count = 7;
    EXPECT_EQ(validateCpulist("", &count, &list), 0);
    EXPECT_EQ(count, 7);
}

}  // namespace
