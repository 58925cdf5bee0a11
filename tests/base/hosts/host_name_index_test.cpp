// The host name index answers what a walk of the table with equalHost_
// answers: the first position whose name names the same host.
#include "base/hosts/host_name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hosts/name_service.h"

namespace {

int walk(const std::vector<std::string> &table, const std::string &name) {
    for (size_t i = 0; i < table.size(); i++)
        if (equalHost_(table[i].c_str(), name.c_str())) return static_cast<int>(i);
    return -1;
}

class HostNameIndex : public ::testing::Test {
protected:
    void TearDown() override { hostIndexClear_(&index_); }
    void fill(const std::vector<std::string> &table) {
        for (size_t i = 0; i < table.size(); i++)
            ASSERT_EQ(hostIndexAdd_(&index_, table[i].c_str(), static_cast<int>(i)), 1);
    }
    hostNameIndex index_{};
};

TEST_F(HostNameIndex, AnswersAsTheWalkOverEveryFormOfAName) {
    // Names with and without domains, cases, empty labels and prefixes that
    // stop inside a label.
    const std::vector<std::string> table = {"hostA",      "HOSTB.site.org", "hostb.site",  "hostA.other",
                                            "node1.site", "node10",         "a..b",        ".lead",
                                            "trail.",     "x.y.z",          "node1.site.org",
                                            // more labels than a name's runs are hashed together for
                                            "l1.l2.l3.l4.l5.l6.l7.l8.l9", "l1.l2.l3.l4.l5.l6.l7.l8.l9.l10.l11"};
    fill(table);
    const std::vector<std::string> asked = {
        "hostA",  "HOSTA",      "hosta.any",  "hostA.other.org", "hostB",   "hostb.site.org", "hostB.site.net",
        "hostb.SITE", "hostB.sit", "host",    "node1",           "node1.site.org.x", "node10.site", "node",
        "node1.sit", "a",       "a.",         "a..b.c",          "a.b",     "",      ".",  ".lead.x",
        "trail",  "trail.x",    "x",          "x.y",             "x.y.z.w", "x.z",   "other",
        "L1.l2.l3.l4.l5.l6.l7",  "l1.l2.l3.l4.l5.l6.l7.l8.l9.l10", "l1.l2.l3.l4.l5.l6.l7.l8.L9.x.y.z",
        "l1.l2.l3.l4.l5.l6.l7.l8.l9.l10.l11.l12", "l1.l2.l3.l4.l5.l6.l7.l8.x"};
    for (const std::string &name : asked)
        EXPECT_EQ(hostIndexFind_(&index_, name.c_str()), walk(table, name)) << "<" << name << ">";
}

TEST_F(HostNameIndex, FirstPositionWinsAndClearEmpties) {
    // "h" names both later entries; the first of them answers.
    fill({"other", "h.one", "h.two", "H"});
    EXPECT_EQ(hostIndexFind_(&index_, "h"), 1);
    EXPECT_EQ(hostIndexFind_(&index_, "h.two"), 2);
    EXPECT_EQ(hostIndexFind_(&index_, "h.three"), 3);
    hostIndexClear_(&index_);
    EXPECT_EQ(hostIndexFind_(&index_, "h"), -1);
    EXPECT_EQ(hostIndexAdd_(&index_, "h", 0), 1);
    EXPECT_EQ(hostIndexFind_(&index_, "H.x"), 0);
}

}  // namespace
