#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "batchconf/liveconf/live_messages.h"
#include "batchconf/paramsqueues/share_list.h"
#include "tests/batchconf/usershosts/users_fixture.h"

using namespace usersfix;

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

const std::string kG1 = std::string("Begin UserGroup\nGROUP_NAME GROUP_MEMBER\ng1 (") + kUser1 + " " +
                        kUser2 + ")\ngall (all)\nEnd UserGroup\n";

class ShareList : public UsersFile {
protected:
    void SetUp() override {
        UsersFile::SetUp();
        ASSERT_NE(read(kG1, 1), nullptr);
        vqtest::syslogSent().clear();
        vqberrno = 0;
    }

    // Parses the list; the count, and the entries in *out.
    int parse(const char *list, int options, Entries *out = nullptr, char *msgBuf = nullptr) {
        char **names = nullptr;
        int *shares = nullptr;
        int line = 12;
        int n = vqb_parseShares(list, "vqb.queues", &line, &names, &shares, " in section Queue ending",
                                msgBuf, options);
        if (out) out->clear();
        for (int i = 0; i < n; i++) {
            if (out) out->emplace_back(names[i], shares[i]);
            free(names[i]);
        }
        if (n == 0) {
            EXPECT_EQ(names, nullptr);
            EXPECT_EQ(shares, nullptr);
        }
        free(names);
        free(shares);
        return n;
    }
};

const std::string u1 = kUser1, u2 = kUser2;

}  // namespace

TEST_F(ShareList, EmptyListIsTheDefaultEntry) {
    Entries e;
    defaultShareAcct = 0;
    EXPECT_EQ(parse(nullptr, 1, &e), 1);
    EXPECT_EQ(e, (Entries{{"default", 1}}));
    EXPECT_EQ(defaultShareAcct, 1);
    EXPECT_EQ(logged("USER_SHARES not specified"), 1);
    EXPECT_EQ(parse("", SHARES_EMPTY_QUIET, &e), 1);
    EXPECT_EQ(logged("USER_SHARES not specified"), 1);

    char msg[LIC_MSG_SIZE] = "";
    EXPECT_EQ(parse("", SHARES_EMPTY_NOTE | SHARES_STRICT, &e, msg), -1);
    EXPECT_NE(std::string(msg).find("Missing a valid value for keyword <FAIRSHARE>"), std::string::npos);

    defaultShareAcct = 0;
    EXPECT_EQ(parse("   ", 1, &e), 0);
    EXPECT_EQ(logged("expecting '[' but got none"), 1);
    EXPECT_EQ(defaultShareAcct, 0);
}

TEST_F(ShareList, ItemsAndTheirRefusals) {
    struct Case {
        std::string list;
        int options;
        Entries entries;
        const char *message;  // logged once, or null for no log line
    } cases[] = {
        {"[" + u1 + ", 10] [" + u2 + ", 20]", 1, {{u1, 10}, {u2, 20}}, nullptr},
        {"[ " + u1 + " ,2147483646 ]", 1, {{u1, 2147483646}}, nullptr},
        {"[" + u1 + ", 0] [" + u2 + ", 3]",
         1,
         {{u2, 3}},
         "Share value <0> is not a positive integer between 1 and 2147483646"},
        {"[" + u1 + ", 2147483647]",
         1,
         {},
         "Share value <2147483647> is not a positive integer between 1 and 2147483646"},
        {"[" + u1 + ", 10] [" + u1 + ", 20] [" + u2 + ", 1]",
         1,
         {{u1, 10}, {u2, 1}},
         "cannot be specified more than once"},
        {"[others, 5]", 1, {}, "singleton [others, 5]"},
        {"[others, 5]", SHARES_OTHERS_ALONE, {{"others", 5}}, nullptr},
        {"[others, 5] [" + u1 + ", 1]", 1, {{"others", 5}, {u1, 1}}, nullptr},
        {"[default, 5] [others, 3]",
         1,
         {{"default", 5}},
         "<others> or <default> is multiply defined; ignoring <others>"},
        {"[default, 5] [others, 3]", 1 | SHARES_REPEAT_DEFAULT, {{"default", 5}, {"others", 3}}, nullptr},
        {"[" + u1 + " 10] [" + u2 + ", 2]", 1, {{u2, 2}}, "expecting ',' but got none"},
        {"[" + u2 + " 10]", 1, {}, "expecting ',' but got none"},
        {"[" + u1 + ", 10", 1, {}, "unmatched ["},
        {"[" + u2 + ", 1] [" + u1 + ", ] [bin, 2]", 1, {{u2, 1}}, "define one user share for each user"},
        {"[g1@, 10]", 1 | SHARES_EXPAND, {{u1, 10}, {u2, 10}}, nullptr},
        {"[g1@, 10]", 1, {{"g1@", 10}}, nullptr},
        {"[" + u1 + ", 5] [g1@, 10]", 1 | SHARES_EXPAND, {{u1, 5}, {u2, 10}}, nullptr},
        {"[g1@, 10] [" + u1 + ", 5]", 1 | SHARES_EXPAND, {{u1, 10}, {u2, 10}, {u1, 5}}, nullptr},
        {"[gall@, 10]", 1 | SHARES_EXPAND, {}, "user group <gall> with no members is ignored"},
        {"[" + u1 + ", 10] [" + u1 + "@, 20]", 1, {{u1, 10}}, "is not a user group name"},
        {"[nosuchname9, 4]", 1, {{"nosuchname9", 4}}, "Unknown name <nosuchname9>"},
        {"[nosuchname9, 4]", 1 | SHARES_NO_NAME_WARN, {{"nosuchname9", 4}}, nullptr},
        {"[nosuchname9, 4]", 0, {{"nosuchname9", 4}}, nullptr},
        {"[" + u1 + ", 10] [" + u2 + ", 20]", SHARES_CHECK_ONLY, {}, nullptr},
        {"[" + std::string(SHARE_NAME_MAX, 'n') + "@, 1]", SHARES_CHECK_ONLY, {}, nullptr},
        {"[" + std::string(SHARE_NAME_MAX + 1, 'n') + ", 1]",
         SHARES_CHECK_ONLY,
         {},
         "cannot be longer than 511 characters"},
    };
    for (const Case &c : cases) {
        vqtest::syslogSent().clear();
        Entries e;
        EXPECT_EQ(parse(c.list.c_str(), c.options, &e), static_cast<int>(c.entries.size())) << c.list;
        EXPECT_EQ(e, c.entries) << c.list;
        if (c.message)
            EXPECT_EQ(logged(c.message), 1) << c.list;
        else
            EXPECT_EQ(vqtest::syslogSent().size(), 0u) << c.list << ": " << vqtest::syslogSent()[0];
    }
}

TEST_F(ShareList, StrictModeFailsSilentlyAndLeavesTheArrays) {
    for (const std::string &list : {"[" + u1 + ", 0]", "[" + u1 + ", 1] [" + u1 + ", 2]", "[" + u1 + " 1]",
                                    "[" + u1 + ", 1", std::string("[default, 1] [others, 1]")}) {
        vqtest::syslogSent().clear();
        char **names = reinterpret_cast<char **>(0x1);
        int *shares = reinterpret_cast<int *>(0x1);
        int line = 1;
        EXPECT_EQ(vqb_parseShares(list.c_str(), "f", &line, &names, &shares, "", nullptr, 1 | SHARES_STRICT),
                  -1)
            << list;
        EXPECT_EQ(vqberrno, 98);
        EXPECT_EQ(names, reinterpret_cast<char **>(0x1));
        EXPECT_EQ(vqtest::syslogSent().size(), 0u) << list;
    }
}

TEST_F(ShareList, LongItemsAreCutInMessagesAndTheListIsNotChanged) {
    std::string item = "[" + std::string(1100, 'x') + " 10]";
    std::string list = item + " [" + u1 + ", 1]";
    std::string before = list;
    Entries e;
    EXPECT_EQ(parse(list.c_str(), 1, &e), 1);
    EXPECT_EQ(list, before);
    EXPECT_EQ(logged("<[" + std::string(1017, 'x') + "...]>"), 1);
}

TEST_F(ShareList, NotesGoToTheLiveReconfigurationBuffer) {
    char msg[LIC_MSG_SIZE] = "";
    Entries e;
    EXPECT_EQ(parse("[nosuchname9, 4] [gall@, 2]", 1 | SHARES_EXPAND, &e, msg), 1);
    std::string text(msg);
    EXPECT_NE(text.find("Unknown name <nosuchname9> in [user, share]"), std::string::npos);
    EXPECT_NE(text.find("User group <gall> with no members is ignored."), std::string::npos);
}
