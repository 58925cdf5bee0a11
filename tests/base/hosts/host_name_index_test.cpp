// The host name index answers what a walk of the table with equalHost_
// answers: the first position whose name names the same host.
#include "base/hosts/host_name_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

// The runs of k labels are entered on the first question of k labels while
// some name has more: names added before and after it, in every order of
// adds and questions, answer as the walk. The same table is asked after
// each add, so each question meets the index in another state; names of 64
// labels and more are answered by a walk of the index.
TEST_F(HostNameIndex, NamesAddedAroundTheFirstShortQuestionAnswerAsTheWalk) {
    std::string many = "m";
    for (int i = 1; i < 70; i++) many += "." + std::to_string(i % 10);
    const std::string manyRun = many.substr(0, many.size() - 8);  // 66 labels
    const std::vector<std::string> adds = {"node1.site.org", "NODE2.site.org", "node1.site.org", "node1",
                                           "other.site",     "node2.site",     "deep.a.b.c.d.e.f.g.h.i",
                                           "node3",          "Node3.x",        many,
                                           "other"};
    const std::vector<std::string> asked = {"node1.site.org", "node2.SITE.org", "node1",  "node2",     "node1.site",
                                            "other",          "other.site.x",   "node3.x", "node3.y", "deep",
                                            "deep.a.b.c.d.e.f.g.h", "deep.a.b.c.d.e.f.g.h.i.j", "site", "",
                                            "M",              manyRun,          manyRun + "x", many + ".z",
                                            "node2.site",     "NODE3.X",        "deep.a",  "deep.a.b.c", "m.1.2"};
    // Each question first, then after each add; whole names only before the
    // short ones come.
    for (size_t first = 0; first < asked.size(); first++) {
        SCOPED_TRACE("first <" + asked[first] + ">");
        hostIndexClear_(&index_);
        index_.sizeHint = first % 2 ? 4 : 0;  // a sized table grows as an unsized one
        std::vector<std::string> table;
        for (const std::string &name : adds) {
            ASSERT_EQ(hostIndexAdd_(&index_, name.c_str(), static_cast<int>(table.size())), 1);
            table.push_back(name);
            EXPECT_EQ(hostIndexFind_(&index_, asked[first].c_str()), walk(table, asked[first]))
                << "<" << asked[first] << "> after <" << name << ">";
        }
        for (const std::string &name : asked)
            EXPECT_EQ(hostIndexFind_(&index_, name.c_str()), walk(table, name)) << "<" << name << ">";
    }
}

// Positions need not be consecutive: a run entered late keeps the first
// position having it, not the position of the name it was first seen in.
TEST_F(HostNameIndex, RunsEnteredLateKeepTheFirstPosition) {
    ASSERT_EQ(hostIndexAdd_(&index_, "b.two", 3), 1);
    ASSERT_EQ(hostIndexAdd_(&index_, "a.one", 5), 1);
    ASSERT_EQ(hostIndexAdd_(&index_, "a.ONE", 7), 1);
    ASSERT_EQ(hostIndexAdd_(&index_, "a.two.x", 9), 1);
    EXPECT_EQ(hostIndexFind_(&index_, "a.one"), 5);
    EXPECT_EQ(hostIndexFind_(&index_, "A"), 5);
    EXPECT_EQ(hostIndexFind_(&index_, "a.two"), 9);
    EXPECT_EQ(hostIndexFind_(&index_, "b"), 3);
    ASSERT_EQ(hostIndexAdd_(&index_, "b", 11), 1);
    ASSERT_EQ(hostIndexAdd_(&index_, "a.two", 12), 1);
    EXPECT_EQ(hostIndexFind_(&index_, "b.two.z"), 3);
    EXPECT_EQ(hostIndexFind_(&index_, "a.two"), 9);
    EXPECT_EQ(hostIndexFind_(&index_, "a.three"), -1);
}

// A key compares with a name as equalHost_ does (the tests run in the C
// locale, which folds what the key folds).
TEST(HostNameKey, EqualsAsEqualHost) {
    const std::vector<std::string> names = {"hostA",  "HOSTA",   "hosta.site", "hostA.", "host", "hostAB",
                                            "",       ".",       "a..b",       "a.",     "a",    "\xc3\x89" "cole",
                                            "\xe3\x89" "cole", "node5.site.example", "NODE5", "node5.site",
                                            "node5.site.exampLE", "node5.site.examplex", "NODE5.SITE.example.org",
                                            "node5.sitE", "node5.sit"};
    for (const std::string &a : names) {
        hostNameKey key(a.c_str());
        for (const std::string &b : names) {
            // In an array of its own, bytes past its NUL set, read by words.
            char room[40];
            memset(room, 'x', sizeof(room));
            memcpy(room, b.c_str(), b.size() + 1);
            int want = equalHost_(a.c_str(), b.c_str());
            EXPECT_EQ(hostKeyEquals_(key, b.c_str()), want) << "<" << a << "> <" << b << ">";
            EXPECT_EQ(hostKeyEquals_(key, room, sizeof(room)), want) << "<" << a << "> <" << b << "> by words";
        }
    }
}

// An index that tells its names distinct holds no two names equal by
// equalHost_; one whose names have as many labels each and were each added
// once tells so.
TEST_F(HostNameIndex, DistinctOnlyWhenNoTwoNamesAreEqual) {
    std::string deep = "d";
    for (int i = 1; i < 64; i++) deep += ".x";  // 64 labels
    struct distinctCase {
        std::vector<std::string> names;
        int want;
    };
    const distinctCase cases[] = {
        {{}, 1},
        {{"hostA", "hostB", "HOSTC"}, 1},
        {{"node1.site.example", "NODE2.site.example", "node3.other.org"}, 1},
        {{"hostA", "hosta"}, 0},
        {{"hostA", "hostA.site"}, 0},
        {{"hostA.site", "hostB"}, 0},
        {{"a..b", "a.b.c", "a.b."}, 1},
        {{deep, deep + "y"}, 0},
    };
    for (const distinctCase &c : cases) {
        SCOPED_TRACE(c.names.empty() ? "(none)" : c.names.back().substr(0, 20));
        hostIndexClear_(&index_);
        fill(c.names);
        int got = hostIndexDistinct_(&index_);
        EXPECT_EQ(got, c.want);
        if (got == 1) {
            for (size_t i = 0; i < c.names.size(); i++) EXPECT_EQ(walk(c.names, c.names[i]), static_cast<int>(i));
        }
    }
}

// A key taken back from a list is the key its name prepares into: same
// text, runs and hashes, so it finds and adds as that key does; names past
// the key's own buffer and with more labels than its room included.
TEST(HostNameKeyList, KeysTakenBackAreTheKeysTheirNamesMake) {
    const std::vector<std::string> names = {"",      "a",   "Node7.Site.Example", "x..y.",
                                            ".lead", std::string(300, 'Q') + ".d",
                                            "l1.l2.l3.l4.l5.l6.l7.l8.l9.l10", "\xc3\x89" "cole.SITE"};
    hostNameKeyList list;
    std::vector<std::unique_ptr<hostNameKey>> made;
    for (const std::string &name : names) {
        made.push_back(std::make_unique<hostNameKey>(name.c_str()));
        ASSERT_TRUE(list.add(*made.back()));
    }
    hostNameKey unusable;
    EXPECT_FALSE(list.add(unusable));
    ASSERT_EQ(list.size(), names.size());
    // Taken back in another order into one key, each over the one before.
    hostNameKey key;
    for (size_t k = names.size(); k-- > 0;) {
        SCOPED_TRACE("<" + names[k].substr(0, 20) + ">");
        ASSERT_TRUE(list.get(k, key));
        const hostNameKey &want = *made[k];
        EXPECT_TRUE(key.ok());
        EXPECT_EQ(key.text(), want.text());
        ASSERT_EQ(key.count, want.count);
        EXPECT_EQ(key.dots, want.dots);
        for (size_t i = 0; i < key.count; i++) {
            EXPECT_EQ(key.hash[i], want.hash[i]) << i;
            EXPECT_EQ(key.end[i], want.end[i]) << i;
        }
        hostNameIndex index{};
        ASSERT_EQ(hostIndexAddKey_(&index, key, 4), 1);
        EXPECT_EQ(hostIndexFind_(&index, names[k].c_str()), 4);
        EXPECT_EQ(hostIndexFindKey_(&index, want), 4);
        hostIndexClear_(&index);
    }
    EXPECT_FALSE(list.get(names.size(), key));
    EXPECT_EQ(key.text(), made[0]->text());  // left as it was
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(list.get(0, key));
}

}  // namespace
