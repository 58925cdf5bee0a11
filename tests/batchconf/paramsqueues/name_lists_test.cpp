/*
 * Checks the helpers that build and split blank-separated name lists: adding names without
 * repeats, expanding administrators, separating admitted from excluded users, and reading the mark
 * of a first execution host. The lists are plain heap strings that may move when they grow, so
 * list and capacity are passed by address and kept together. An optional index beside a list
 * speeds up nothing the tests rely on; it must give the same answers as reading the list itself.
 * The fixture supplies a user group from a file and a Unix group, and empties the log before each
 * test.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchconf/paramsqueues/admin_list.h"
#include "batchconf/paramsqueues/first_exec_host.h"
#include "batchconf/paramsqueues/name_lists.h"
#include "batchconf/paramsqueues/user_exclusions.h"
#include "tests/batchconf/usershosts/users_fixture.h"

using namespace usersfix;

namespace {

class NameLists : public UsersFile {
protected:
    void SetUp() override {
        UsersFile::SetUp();
        // kUser3 is entered twice on purpose, so that expanding ux meets a repeated name.
        groupDb().push_back({"ux", {kUser3, kUser3, kUser1}});
        // The cached groups are dropped after the change, so that lookups take the new entry into
        // account.
        freeUnixGrpCache_();
        std::string g = std::string("Begin UserGroup\nGROUP_NAME GROUP_MEMBER\ng (") + kUser1 + " " + kUser2 +
                        ")\nEnd UserGroup\n";
        ASSERT_NE(read(g, 1), nullptr);
        vqtest::syslogSent().clear();
    }
    static std::string admins(const char *words, int options) {
        int line = 2;
        char *list = parseAdmins(words, options, "vqb.queues", &line);
        // A null list becomes "(null)", which keeps it apart from an empty list in the
        // comparisons.
        std::string out = list ? list : "(null)";
        free(list);
        return out;
    }
};

const std::string u1 = kUser1, u2 = kUser2, u3 = kUser3;

}  // namespace

TEST_F(NameLists, PutIntoListGrowsAndRefusesRepeats) {
    // The list already holds 12 characters; with 40 for the name, a blank and the terminator it
    // needs 54 bytes, so the capacity goes from 16 to 64.
    int capacity = 16;
    char *list = static_cast<char *>(malloc(capacity));
    strcpy(list, "aaaaaaaaaaa ");
    std::string name(40, 'n');
    ASSERT_NE(putIntoList(&list, &capacity, name.c_str(), "ctx"), nullptr);
    EXPECT_EQ(capacity, 64);
    // A repeat is logged and skipped, but it is no failure: the call still returns the list.
    ASSERT_NE(putIntoList(&list, &capacity, "aaaaaaaaaaa", "in queue's HOSTS list"), nullptr);
    EXPECT_EQ(std::string(list), "aaaaaaaaaaa " + name + " ");
    EXPECT_EQ(logged("aaaaaaaaaaa is repeatedly specified in queue's HOSTS list; ignoring"), 1);
    EXPECT_EQ(isInList(list, "aaaaaaaaaaa"), 1);
    // Only whole words count, so the beginning of a listed name is not found.
    EXPECT_EQ(isInList(list, "aaaa"), 0);
    EXPECT_EQ(isInList(nullptr, "a"), 0);
    free(list);
}

// Through the index beside the list: the order of first appearance, one
// refusal per repeat (names holding a blank never count as repeats, as in
// isInList), and a list the caller replaced read again before use.
TEST_F(NameLists, IndexedListKeepsOrderAndRefusesRepeats) {
    const char *ctx = "in queue's HOSTS list";
    // In the second row "a b" is added both times, but it also puts the word b into the list, so
    // the later single "b" is refused along with the second "a". Empty names add just a blank each
    // and are never refused.
    struct {
        std::vector<const char *> names;
        const char *list;
        int refused;
    } cases[] = {
        {{"h1", "h2", "h1", "h3", "h2", "h3"}, "h1 h2 h3 ", 3},
        {{"a", "aa", "a b", "a", "b", "a b"}, "a aa a b a b ", 2},
        {{"", "x", ""}, " x  ", 0},
    };
    for (const auto &c : cases) {
        vqtest::syslogSent().clear();
        int capacity = 4;
        char *list = static_cast<char *>(calloc(capacity, 1));
        nameListIndex_ index;
        for (const char *name : c.names) ASSERT_NE(putIntoList(&list, &capacity, name, ctx, &index), nullptr);
        EXPECT_STREQ(list, c.list);
        EXPECT_EQ(vqtest::syslogSent().size(), static_cast<size_t>(c.refused)) << c.list;
        free(list);
    }
    int capacity = 8;
    char *list = static_cast<char *>(calloc(capacity, 1));
    nameListIndex_ index;
    ASSERT_NE(putIntoList(&list, &capacity, "old", ctx, &index), nullptr);
    // The list is replaced behind the index. "old" is known to the index but gone from the list,
    // so it must be added; "y" was never added through the index but is in the list, so it must be
    // refused.
    char *other = strdup("x y ");
    free(list);
    list = other;
    capacity = 5;
    ASSERT_NE(putIntoList(&list, &capacity, "old", ctx, &index), nullptr);
    ASSERT_NE(putIntoList(&list, &capacity, "y", ctx, &index), nullptr);
    EXPECT_STREQ(list, "x y old ");
    // A long list grows geometrically and keeps every name once.
    std::string expect;
    // The second 10000 rounds repeat the first, so only the first half adds to the expected text.
    for (int i = 0; i < 20000; i++) {
        std::string name = "node" + std::to_string(i % 10000);
        ASSERT_NE(putIntoList(&list, &capacity, name.c_str(), ctx, &index), nullptr);
        if (i < 10000) expect += name + " ";
    }
    EXPECT_TRUE(std::string(list) == "x y old " + expect);
    EXPECT_LT(static_cast<size_t>(capacity), 2 * strlen(list) + 2);
    free(list);
}

TEST_F(NameLists, AdministratorLists) {
    // With option 0x2 groups are replaced by their members and "all" swallows every other name;
    // without it the words are kept as given.
    EXPECT_EQ(admins((u1 + " all " + u2).c_str(), 0x2), "all ");
    EXPECT_EQ(admins((u1 + " all " + u2).c_str(), 0), u1 + " all " + u2 + " ");
    EXPECT_EQ(admins("g", 0x2), u1 + " " + u2 + " ");
    EXPECT_EQ(admins("g", 0), "g ");
    EXPECT_EQ(admins("ux", 0x2), u3 + " " + u1 + " ");
    EXPECT_EQ(logged(u3 + " is repeatedly specified in queue's administrator list"), 1);
    // An unknown name is logged but stays in the list.
    EXPECT_EQ(admins("ux nobody9", 0), "ux nobody9 ");
    EXPECT_EQ(logged("Unknown user or user group name <nobody9>"), 1);
    EXPECT_EQ(admins(nullptr, 0), "(null)");
    EXPECT_EQ(logged("parseAdmins: admins is Null"), 1);
}

// Once a name with "~" has appeared, a plain name after it is refused, as u3 is in the second row.
// Admitted names are written with a blank after each and excluded ones with a blank before, but a
// value without any "~" comes back unchanged.
TEST_F(NameLists, UserExclusions) {
    struct {
        const char *value;
        const char *admitted;
        const char *excluded;
        const char *message;
    } cases[] = {
        {"u1 g1 ~u2 ~g2", "u1 g1 ", " u2 g2", nullptr},
        {"u1 ~u2 u3", "u1 ", " u2",
         "Expect an exclusive user/user group '~u3' in queue user list, but with 'u3'"},
        {"u1 ~all", "u1 ", "", "~all is not allowed as a queue user"},
        {"u1 u2", "u1 u2", "", nullptr},
    };
    for (const auto &c : cases) {
        vqtest::syslogSent().clear();
        size_t size = 2 * strlen(c.value) + 2;
        // Filling the buffers with x makes a missing terminator show up in the comparison.
        std::string in(size, 'x'), out(size, 'x');
        EXPECT_EQ(extractUserList(c.value, in.data(), out.data()), 0);
        EXPECT_STREQ(in.c_str(), c.admitted) << c.value;
        EXPECT_STREQ(out.c_str(), c.excluded) << c.value;
        EXPECT_EQ(vqtest::syslogSent().size(), c.message ? 1u : 0u) << c.value;
        if (c.message) {
            EXPECT_EQ(logged(c.message), 1) << c.value;
        }
    }
}

TEST_F(NameLists, FirstExecutionHostMarks) {
    struct {
        const char *word;
        int result, firstHost;
        const char *after;
        const char *message;
    } cases[] = {
        {"hostA", 0, 0, "hostA", nullptr},
        {"hostA@c2!", 0, 1, "hostA@c2", nullptr},
        {"plainname!", 0, 1, "plainname", nullptr},
        {"others!", 1, 0, nullptr, "\"others\" specified as first execution host"},
        {"all!", 1, 0, nullptr, "\"all\" specified as first execution host"},
    };
    int line = 4;
    for (const auto &c : cases) {
        vqtest::syslogSent().clear();
        char *word = strdup(c.word);
        int first = 0;
        EXPECT_EQ(
            chkFirstExecHost(word, &first, "do_Queues", &line, "vqb.queues", " in section Queue ending"),
            c.result)
            << c.word;
        EXPECT_EQ(first, c.firstHost) << c.word;
        // On success the mark "!" is gone and the word is still the caller's to free. After a
        // refusal the word is neither read nor freed here.
        if (c.result == 0) {
            EXPECT_STREQ(word, c.after);
            free(word);
        } else {
            EXPECT_EQ(logged(c.message), 1) << c.word;
        }
    }
}
