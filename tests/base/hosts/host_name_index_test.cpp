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

TEST_F(HostNameIndex, LongAndEightBitNamesAnswerAsTheWalk) {
    // Names of every length around the eight-byte words they are folded
    // in, past the stack buffer, with bytes above 0x7f (never folded) and
    // case around the letters' edges.
    std::vector<std::string> table;
    for (size_t len : {7, 8, 9, 15, 16, 17, 247, 248, 255, 256, 300})
        table.push_back("h" + std::to_string(len) + "." + std::string(len, 'Q') + ".Dom");
    table.push_back("\xc3\x89" "cole.site");
    table.push_back("@[`{.Az");
    table.push_back(std::string(40, 'a') + "." + std::string(40, 'b') + "." + std::string(40, 'c'));
    fill(table);
    std::vector<std::string> asked;
    for (const std::string &name : table) {
        asked.push_back(name);
        std::string lower = name;
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        asked.push_back(lower);
        asked.push_back(name.substr(0, name.find('.')));
        asked.push_back(name.substr(0, name.rfind('.')));
        asked.push_back(name + ".more");
        asked.push_back(name.substr(0, name.size() - 1));
    }
    asked.push_back("\xe3\x89" "cole");
    asked.push_back("@[`{.aZ");
    asked.push_back("@[`{.az");
    asked.push_back("`[@{.az");
    for (const std::string &name : asked)
        EXPECT_EQ(hostIndexFind_(&index_, name.c_str()), walk(table, name)) << "<" << name.substr(0, 40) << ">";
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
