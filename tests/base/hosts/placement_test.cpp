/*
 * Checks how a placement answer, a list of hosts with task counts, becomes a null-ended array with
 * a host name for each task, and how bad counts or arguments are refused with a null result and a
 * code in vqerrno. The conversion runs on answers built in memory, so no server is needed.
 */
#include "base/hosts/placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/vq_errno.h"

namespace {

std::vector<std::string> hostsOf(char **list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.emplace_back(list[i]);
    return out;
}

// The name is copied without a length check, so it must fit the hostName array.
placeInfo entry(const char *name, int tasks) {
    placeInfo p{};
    strcpy(p.hostName, name);
    p.taskCount = tasks;
    return p;
}

}  // namespace

TEST(Placement, ListHasOneNamePerTaskInAnswerOrder) {
    struct Case {
        std::vector<placeInfo> entries;
        std::vector<std::string> want;
    } cases[] = {
        {{entry("host1", 2), entry("host2", 1)}, {"host1", "host1", "host2"}},
        {{entry("host1", 0), entry("host2", 0)}, {}},
        {{}, {}},
    };
    for (auto &c : cases) {
        placeReply reply{static_cast<int>(c.entries.size()), c.entries.data()};
        // A start value of -1 shows that the count is written even when it is 0.
        int count = -1;
        char **list = placeHostnames_(&reply, &count);
        // No tasks still gives an array, holding just the end pointer.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(count, static_cast<int>(c.want.size()));
        EXPECT_EQ(hostsOf(list, count), c.want);
        EXPECT_EQ(list[count], nullptr);
        if (count > 0) {
            // The names point into the answer's entries.
            const placeInfo &first = c.entries[0].taskCount > 0 ? c.entries[0] : c.entries[1];
            // Equal pointers mean the names are not copied, so the array is usable only while the
            // answer's entries live.
            EXPECT_EQ(list[0], first.hostName);
        }
    }
}

// The counts are checked one by one as well as in total: -4 and 1 are refused for the negative
// count, and twice INT_MAX because the sum does not fit an int.
TEST(Placement, NegativeCountOrTotalBeyondAnIntIsAProtocolError) {
    const std::vector<placeInfo> answers[] = {
        {entry("a", INT_MAX), entry("b", INT_MAX)},
        {entry("h", -4), entry("k", 1)},
        {entry("h", 3), entry("k", INT_MIN)},
    };
    for (auto e : answers) {
        placeReply reply{static_cast<int>(e.size()), e.data()};
        int count = 7;
        vqerrno = 0;
        EXPECT_EQ(placeHostnames_(&reply, &count), nullptr);
        EXPECT_EQ(vqerrno, 84);
        // On failure the caller's count stays as it was.
        EXPECT_EQ(count, 7);
    }
}

TEST(Placement, BadArgumentsFailBeforeAnyRequest) {
    vqerrno = 0;
    EXPECT_EQ(vq_placeofhosts(nullptr, nullptr, 0, "h", nullptr, 2), nullptr);
    EXPECT_EQ(vqerrno, 3);
    char a[] = "a";
    char *list[1] = {a};
    // Cleared again so that the second code cannot be left over from the first call.
    vqerrno = 0;
    EXPECT_EQ(vq_placeofhosts(nullptr, nullptr, 0, "h", list, 0), nullptr);
    EXPECT_EQ(vqerrno, 3);
    EXPECT_EQ(cleanupPlacement(), 0);
    EXPECT_EQ(placeReplyPtr, nullptr);
}
