#include "batch/core/condensed_hosts.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/core/batch_errno.h"

namespace {

std::vector<std::string> take(char **names, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) {
        out.emplace_back(names[i]);
        free(names[i]);
    }
    free(names);
    return out;
}

struct Accepted {
    const char *pattern;
    int count;
    std::vector<std::string> names;
};

TEST(CondensedHosts, AcceptedPatternsCountAndExpandAsWritten) {
    const Accepted cases[] = {
        {"host", 1, {"host"}},
        {"[1-2]", 2, {"1", "2"}},
        {"h[0-2]", 3, {"h0", "h1", "h2"}},
        {"p,q[1-2]", 2, {"p,q1", "p,q2"}},
        {"node[1-3,7]x", 4, {"node1x", "node2x", "node3x", "node7x"}},
        {"host[000000000]", 1, {"host000000000"}},
        {"host[05-010]", 6, {"host05", "host06", "host07", "host08", "host09", "host010"}},
        {"host[001-003]", 3, {"host001", "host002", "host003"}},
        {"host[8-10]", 3, {"host8", "host9", "host10"}},
        {"a-b[9,10]", 2, {"a-b9", "a-b10"}},
    };
    for (const Accepted &c : cases) {
        SCOPED_TRACE(c.pattern);
        int err = 0;
        EXPECT_EQ(checkHostPattern(c.pattern, &err), c.count);
        int count = 0;
        char **names = expandCondensedHosts(c.pattern, &count, 1000, &err);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(take(names, count), c.names);
        // Each name alone, computed without expanding the others.
        for (int i = 0; i <= c.count; i++) {
            char *one = condensedHostAt(c.pattern, i);
            EXPECT_EQ(one != nullptr ? std::string(one) : "<none>",
                      i < c.count ? c.names[static_cast<size_t>(i)] : "<none>")
                << i;
            free(one);
        }
    }
    char *one = condensedHostAt("hostC[001-40000000]", 1);
    EXPECT_STREQ(one, "hostC002");
    free(one);
    one = condensedHostAt("hostC[001-40000000]", 39999999);
    EXPECT_STREQ(one, "hostC40000000");
    free(one);
}

TEST(CondensedHosts, ZeroPaddedWideRangeKeepsBothWidths) {
    int err = 0, count = 0;
    char **names = expandCondensedHosts("host[01-100]", &count, 1000, &err);
    ASSERT_NE(names, nullptr);
    std::vector<std::string> all = take(names, count);
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all.front(), "host01");
    EXPECT_EQ(all[98], "host99");
    EXPECT_EQ(all.back(), "host100");
}

TEST(CondensedHosts, RefusedPatternsGiveTheirErrorNumbers) {
    const struct {
        const char *pattern;
        int error;
    } cases[] = {
        {"host[10-9]", CONDHOST_E_WIDTH},  {"host[9-5]", CONDHOST_E_ORDER},   {"host[9-5,", CONDHOST_E_ORDER},
        {"host[5-050]", CONDHOST_E_ZEROS}, {"host[0123456789]", CONDHOST_E_DIGITS},
        {"host[]", CONDHOST_E_NO_INDEX},   {"host[a]", CONDHOST_E_NO_INDEX},  {"host[1-]", CONDHOST_E_NO_END},
        {"host[1,]", CONDHOST_E_COMMA},    {"host[1x]", CONDHOST_E_NOT_INT},  {"host[1-2x]", CONDHOST_E_NOT_INT},
        {"host[1-2][3]", CONDHOST_E_SPEC}, {"", CONDHOST_E_SPEC},             {"host[", CONDHOST_E_SPEC},
        {"host[1", CONDHOST_E_SPEC},       {"host[1-", CONDHOST_E_SPEC},      {"host]", CONDHOST_E_SPEC},
        {"]host", CONDHOST_E_SPEC},        {"h[99999999999999999999]", CONDHOST_E_DIGITS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        int err = 0;
        EXPECT_EQ(checkHostPattern(c.pattern, &err), -1);
        EXPECT_EQ(err, c.error);
        int count = 0;
        err = 0;
        EXPECT_EQ(expandCondensedHosts(c.pattern, &count, 1000, &err), nullptr);
        EXPECT_EQ(err, c.error);
    }
}

TEST(CondensedHosts, HugeRangesSaturateTheCountInsteadOfWrapping) {
    int err = 0;
    EXPECT_EQ(checkHostPattern("h[0-999999999,0-999999999,0-999999999]", &err), 2147483647);
    int count = 0;
    EXPECT_EQ(expandCondensedHosts("h[0-999999999,0-999999999,0-999999999]", &count, 10, &err), nullptr);
    EXPECT_EQ(err, CONDHOST_E_TOO_MANY);
}

TEST(CondensedHosts, WordsOfOneOptionGatherInOneArray) {
    int err = 0, count = 0;
    ASSERT_NE(expandCondensedHosts("x[1-2]", &count, 1000, &err), nullptr);
    char **names = expandCondensedHosts("y", &count, 1000, &err);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(take(names, count), (std::vector<std::string>{"x1", "x2", "y"}));
}

TEST(CondensedHosts, TotalAboveTheMaximumIsRefusedAndTheGatheredNamesReleased) {
    // Three names gathered, then two more against a maximum of four.
    int err = 0, count = 0;
    ASSERT_NE(expandCondensedHosts("a[1-3]", &count, 4, &err), nullptr);
    EXPECT_EQ(expandCondensedHosts("h[1-2]", &count, 4, &err), nullptr);
    EXPECT_EQ(err, CONDHOST_E_TOO_MANY);
    EXPECT_EQ(count, 0);  // the sanitizer build shows the names were freed

    count = 0;
    ASSERT_NE(expandCondensedHosts("a[1-3]", &count, 5, &err), nullptr);
    char **names = expandCondensedHosts("h[1-2]", &count, 5, &err);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(take(names, count).size(), 5u);
}

TEST(CondensedHosts, ReentrantFormsWorkOnTheCallersArray) {
    char **names = nullptr;
    int count = 0, err = 0;
    ASSERT_EQ(expandCondensedHosts_r("n[1-2]", &count, 3, &err, &names), 0);
    ASSERT_EQ(expandCondensedHosts_r("m", &count, 3, &err, &names), 0);
    EXPECT_EQ(expandCondensedHosts_r("k[1-2]", &count, 3, &err, &names), -1);
    EXPECT_EQ(err, CONDHOST_E_TOO_MANY);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);

    ASSERT_EQ(expandCondensedHosts_r("n[1-2]", &count, 3, &err, &names), 0);
    EXPECT_EQ(expandCondensedHosts_r("bad[", &count, 3, &err, &names), -1);
    EXPECT_EQ(err, CONDHOST_E_SPEC);
    EXPECT_EQ(take(names, count), (std::vector<std::string>{"n1", "n2"}));  // a refused word leaves the array
}

}  // namespace
