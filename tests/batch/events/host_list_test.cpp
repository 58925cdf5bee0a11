// Host-list expansion of "n*name" entries: which words are repeat counts,
// at the bounds of 64 bits and of the expansion.
#include "batch/events/host_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(HostList, RepeatCountsUpTo64Bits) {
    struct Case {
        const char *entry;
        int rc;
        int count;          // names after expansion (rc 0)
        const char *first;  // the first of them
    } cases[] = {
        {"3*hostA", 0, 3, "hostA"},
        {"1048574*x", 0, 1048574, "x"},  // with the two of "2*last": the bound
        {"1048575*x", 35, 0, nullptr},
        // Every count that fits 64 bits is a count, refused here as too large.
        {"999999999999999999*x", 35, 0, nullptr},
        {"9223372036854775799*x", 35, 0, nullptr},
        {"9223372036854775807*x", 35, 0, nullptr},
        // Past 64 bits it is no count: the word is a name as it stands.
        {"9223372036854775808*x", 0, 1, "9223372036854775808*x"},
        {"0*x", 0, 1, "0*x"},
        {"*x", 0, 1, "*x"},
        {"3x*y", 0, 1, "3x*y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        // Two entries, so that a list holding only plain names stays as it is.
        int count = 2;
        char **hosts = static_cast<char **>(calloc(2, sizeof(char *)));
        ASSERT_NE(hosts, nullptr);
        hosts[0] = strdup(c.entry);
        hosts[1] = strdup("2*last");
        const int rc = uncompressHostListV_(&count, &hosts, 10.1f);
        EXPECT_EQ(rc, c.rc);
        if (rc == 0) {
            ASSERT_EQ(count, c.count + 2);
            EXPECT_STREQ(hosts[0], c.first);
            EXPECT_STREQ(hosts[count - 1], "last");
        } else {
            EXPECT_EQ(count, 2);  // the list is left as it was
            EXPECT_STREQ(hosts[0], c.entry);
        }
        freeHostList(count, hosts);
    }
}

}  // namespace
