// Updating keys: only the value's tokens change, values are separated by
// single blanks, a value spread over lines is wrapped again like before,
// vertical values with blanks go in parentheses, and a key new to a
// section becomes a new line or a new column.
#include "batchconf/liveconf/key_update.h"

#include <gtest/gtest.h>

#include <string>

#include "base/conf/cond_reader.h"
#include "batchconf/liveconf/model_parts.h"
#include "batchconf/liveconf/value_layout.h"
#include "tests/batchconf/liveconf/model_fixture.h"
#include "tests/support/test_support.h"

namespace {

using vqtest::kQueuesFile;
using vqtest::kUsersFile;

class KeyUpdate : public vqtest::LiveModel {
protected:
    // Updates one key of an object through the update action.
    static int update(int kind, const char *name, const char *key, const char *value) {
        // The list holds one key and the null entry that ends it.
        confKeyEnt keys[] = {{key, const_cast<char *>(value), -1}, {nullptr, nullptr, -1}};
        liveConfRequest r = request(2, kind, name);
        return LiC_update(keys, &r);
    }
};

// The lines differ in what an edit has to keep: values on one line, three values per line with a
// comment at the end, nested pairs behind a word, and an equal sign without blanks.
const char kQueue[] =
    "Begin Queue\n"
    "QUEUE_NAME = normal\n"
    "USERS = u v w\n"
    "HOSTS = h1 h2 h3 \\\n"
    "        h4 h5 h6 \\\n"
    "        h7   # all of them\n"
    "FAIRSHARE = USER_SHARES[[u1, 10] [u2, 20] \\\n"
    "            [u3, 5]]\n"
    "PRIORITY=20\n"
    "End Queue\n";

// Replaces the first occurrence. If from is not there, the test is marked as failed and the text
// is returned unchanged, so a mistyped case does not go unnoticed.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST_F(KeyUpdate, HorizontalValuesKeepTheLayout) {
    // Seven hosts are wrapped 3, 3 and 1 under the old indent of eight blanks. Two hosts fit on
    // one line, so the continuations go, but the comment and the three blanks before it stay. For
    // FAIRSHARE the new pairs go inside the existing outer bracket and the word USER_SHARES is
    // left alone. A new key follows the last line and is written without blanks around the equal
    // sign.
    struct Case {
        const char *key, *value, *from, *to;
    } cases[] = {
        {"USERS", "x y", "USERS = u v w\n", "USERS = x y\n"},
        {"users", "  x   ", "USERS = u v w\n", "USERS = x\n"},
        {"HOSTS", "a1 a2 a3 a4 a5 a6 a7", "h1 h2 h3 \\\n        h4 h5 h6 \\\n        h7   #",
         "a1 a2 a3 \\\n        a4 a5 a6 \\\n        a7   #"},
        {"HOSTS", "a1 a2", "h1 h2 h3 \\\n        h4 h5 h6 \\\n        h7   #", "a1 a2   #"},
        {"FAIRSHARE", "[u1, 1] [u2, 2] [u3, 3]", "[[u1, 10] [u2, 20] \\\n            [u3, 5]]",
         "[[u1, 1] [u2, 2] \\\n            [u3, 3]]"},
        {"FAIRSHARE", "", "[[u1, 10] [u2, 20] \\\n            [u3, 5]]", "[]"},
        {"PRIORITY", "30", "PRIORITY=20\n", "PRIORITY=30\n"},
        {"PRIORITY", "", "PRIORITY=20\n", ""},
        {"USERS", "", "USERS = u v w\n", ""},
        {"HOSTS", "", "HOSTS = h1 h2 h3 \\\n        h4 h5 h6 \\\n        h7   # all of them\n", ""},
        {"QUEUE_NAME", "other", "", ""},
        {"NICE", "5", "PRIORITY=20\n", "PRIORITY=20\nNICE=5\n"},
        {"DESCRIPTION", "a b", "PRIORITY=20\n", "PRIORITY=20\nDESCRIPTION=a b\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Each case needs the unedited queue, so the model is torn down and built again. This
        // order also keeps the calls paired with those gtest makes itself before and after the
        // test body.
        TearDown();
        SetUp();
        feed(kQueuesFile, kQueue);
        ASSERT_EQ(update(5, "normal", c.key, c.value), 0);
        EXPECT_EQ(written(kQueuesFile), replaced(kQueue, c.from, c.to));
    }
}

TEST_F(KeyUpdate, RemovingTheKeyOfTheFirstLineLeavesNoEmptyLine) {
    feed(kQueuesFile, "Begin Queue\nPRIORITY = 1 \\\n  2\nQUEUE_NAME = q\nEnd Queue\n");
    itemElement *q = LiC_findItem(5, "q");
    ASSERT_NE(q, nullptr);
    // The key is spread over two lines and given in lower case. Both lines have to go, and the
    // name line has to move up directly under Begin Queue.
    LiC_delKeyInHSection(q->itemInfoList, "priority");
    EXPECT_EQ(written(kQueuesFile), "Begin Queue\nQUEUE_NAME = q\nEnd Queue\n");
}

TEST_F(KeyUpdate, LimitSectionsKeepAnEmptyKeyAsDash) {
    feed(kQueuesFile, "Begin Limit\nNAME = l1\nSLOTS = 10\nEnd Limit\n");
    // A queue loses the line of a key set to an empty value, but in a Limit section the line stays
    // and a dash takes the place of the value.
    ASSERT_EQ(update(6, "l1", "SLOTS", ""), 0);
    EXPECT_EQ(written(kQueuesFile), "Begin Limit\nNAME = l1\nSLOTS = -\nEnd Limit\n");
}

TEST_F(KeyUpdate, NewKeyGoesAfterTheNameLineWhenAnInactiveBlockSetsIt) {
    // The lines are passed in one at a time because the last argument marks whether a line is
    // active. PRIORITY = 40 gets 0, as if it stood in a condition that does not hold now.
    EXPECT_EQ(LiC_lineListenerFunc(kQueuesFile, "Begin Queue", 1), 0);
    EXPECT_EQ(LiC_lineListenerFunc(kQueuesFile, "QUEUE_NAME = night \\", 1), 0);
    EXPECT_EQ(LiC_lineListenerFunc(kQueuesFile, "  # cont", 1), 0);
    EXPECT_EQ(LiC_lineListenerFunc(kQueuesFile, "USERS = all", 1), 0);
    EXPECT_EQ(LiC_lineListenerFunc(kQueuesFile, "PRIORITY = 40", 0), 0);
    EXPECT_EQ(LiC_lineListenerFunc(kQueuesFile, "End Queue", 1), 0);
    // The inactive PRIORITY must neither be edited nor count as the key being present. The new
    // line goes behind the name line together with its continuation, so it does not split the two,
    // and not to the end of the section as other new keys do.
    ASSERT_EQ(update(5, "night", "PRIORITY", "30"), 0);
    EXPECT_EQ(
        written(kQueuesFile),
        "Begin Queue\nQUEUE_NAME = night \\\n  # cont\nPRIORITY=30\nUSERS = all\nPRIORITY = 40\nEnd Queue\n");
}

TEST_F(KeyUpdate, ConditionalBlocksSurviveAnEdit) {
    const std::string text =
        "#define DAY day\n"
        "Begin Queue\n"
        "QUEUE_NAME = normal\n"
        "#if DAY   # office hours\n"
        "PRIORITY = 40\n"
        "#elif night\n"
        "PRIORITY = 10\n"
        "#else\n"
        "PRIORITY = 20\n"
        "#endif\n"
        "USERS = a b\n"
        "End Queue\n";
    vqtest::TempDir dir;
    confHandle *conf = vq_getconf(dir.write("vqb.queues", text).c_str());
    ASSERT_NE(conf, nullptr);
    ASSERT_EQ(LiC_readFileByConf(kQueuesFile, conf, conf->confhandle->rootNode, 1), 0);
    // The configuration is freed before the model is written out, so the model must not depend on
    // its memory.
    vq_freeconf(conf);
    // The text has to come back unchanged before the edit. Otherwise a difference after it could
    // not be blamed on the update.
    EXPECT_EQ(written(kQueuesFile), text);
    ASSERT_EQ(update(5, "normal", "USERS", "c"), 0);
    EXPECT_EQ(written(kQueuesFile), replaced(text, "USERS = a b", "USERS = c"));
}

// Holds what must survive an edit of a table: a comment behind the titles, a comment line between
// rows, a group in a column and an empty line before the end.
const char kUsers[] =
    "Begin User\n"
    "USER_NAME   MAX_JOBS   JL/P   # limits\n"
    "u1          10         -\n"
    "# kept\n"
    "u2          (5 6)      2\n"
    "\n"
    "End User\n";

TEST_F(KeyUpdate, VerticalValues) {
    // Only the value is exchanged. The blanks behind it stay as they are, so a longer value such
    // as (x y) moves the rest of its row to the right. A value with brackets is put in parentheses
    // even without a blank in it, as host[1-8] shows.
    struct Case {
        const char *key, *value, *from, *to;
    } cases[] = {
        {"MAX_JOBS", "", "u1          10 ", "u1          - "},
        {"MAX_JOBS", "x y", "u1          10 ", "u1          (x y) "},
        {"MAX_JOBS", "host[1-8]", "u1          10 ", "u1          (host[1-8]) "},
        {"jl/p", "7", "10         -\n", "10         7\n"},
        {"USER_NAME", "u9", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        TearDown();
        SetUp();
        feed(kUsersFile, kUsers);
        ASSERT_EQ(update(0, "u1", c.key, c.value), 0);
        EXPECT_EQ(written(kUsersFile), replaced(kUsers, c.from, c.to));
    }
    TearDown();
    SetUp();
    feed(kUsersFile, kUsers);
    ASSERT_EQ(update(0, "u2", "MAX_JOBS", "7"), 0);
    EXPECT_EQ(written(kUsersFile), replaced(kUsers, "(5 6)", "7"));
    // A word with a group joined to it is one value, replaced whole.
    TearDown();
    SetUp();
    // h[1-2] is stored as two tokens, the word and its group. If just one of them were replaced, a
    // rest of the old value would stay next to the 7.
    feed(kUsersFile, replaced(kUsers, "(5 6)", "h[1-2]"));
    ASSERT_EQ(update(0, "u2", "MAX_JOBS", "7"), 0);
    EXPECT_EQ(written(kUsersFile), replaced(kUsers, "(5 6)", "7"));
    ASSERT_EQ(update(0, "u2", "MAX_JOBS", "h[3-4]"), 0);
    // The query takes off the parentheses that the update puts around a bracketed value, so the
    // value reads back as it was given.
    EXPECT_EQ(query(0, "u2", "MAX_JOBS"), "h[3-4]");
}

TEST_F(KeyUpdate, NewKeyBecomesAColumnOfEveryRow) {
    feed(kUsersFile, kUsers);
    // The title goes behind the last column but before the comment, since it would be part of the
    // comment otherwise. Each row needs an entry to keep its column count right, so u1 gets a dash
    // while u2 gets the 8. Comment lines and empty lines are left alone.
    ASSERT_EQ(update(0, "u2", "MAX_PEND_JOBS", "8"), 0);
    EXPECT_EQ(written(kUsersFile),
              "Begin User\n"
              "USER_NAME   MAX_JOBS   JL/P\tMAX_PEND_JOBS   # limits\n"
              "u1          10         -\t-\n"
              "# kept\n"
              "u2          (5 6)      2\t8\n"
              "\n"
              "End User\n");
    // The new value has a blank in it, so it is stored as a group, and the rows without a value
    // get "()" instead of the dash.
    ASSERT_EQ(update(0, "u1", "MXJ", "a b"), 0);
    EXPECT_EQ(query(0, "u1", "MXJ"), "a b");
    EXPECT_EQ(query(0, "u2", "MXJ"), "<null>");
    EXPECT_EQ(LiC_OnlyParenthesesValue, 1);  // the default "()"
}

TEST_F(KeyUpdate, KeyListsThatChangeNothingOrFail) {
    feed(kUsersFile, kUsers);
    // The name key is not changed by an update and a null value is skipped, so nothing is left to
    // do. That still counts as success, unlike a list that is empty or null.
    confKeyEnt nameOnly[] = {
        {"USER_NAME", const_cast<char *>("x"), -1}, {"MAX_JOBS", nullptr, -1}, {nullptr, nullptr, -1}};
    confKeyEnt none[] = {{nullptr, nullptr, -1}};
    liveConfRequest r = request(2, 0, "u1");
    EXPECT_EQ(LiC_update(nameOnly, &r), 0);
    EXPECT_EQ(written(kUsersFile), kUsers);
    EXPECT_EQ(LiC_update(none, &r), -1);
    EXPECT_EQ(LiC_update(nullptr, &r), -1);
    liveConfRequest missing = request(2, 0, "nobody");
    EXPECT_EQ(LiC_update(nameOnly, &missing), -1);
    // The two calls differ on a null item or section: updating one key reports 0, while adding a
    // new key reports -1.
    EXPECT_EQ(LiC_updateOneKeyInItem(nullptr, "A", "b"), 0);
    EXPECT_EQ(LiC_addNewKeyToSection(nullptr, "A", "b"), -1);
}

TEST_F(KeyUpdate, SmallHelpers) {
    // As with the presence tests, 0 means yes and -1 means no. The name key is compared with its
    // case, unlike the keys in an update.
    EXPECT_EQ(LiC_isNameKey("QUEUE_NAME"), 0);
    EXPECT_EQ(LiC_isNameKey("queue_name"), -1);
    EXPECT_EQ(LiC_isNameKey(nullptr), -1);
    // A blank or tab between words or a bracket makes parentheses necessary. Blanks around a
    // single word do not count, so " x " needs none.
    struct {
        const char *value;
        int need;
    } brackets[] = {{"x y", 0}, {" x ", -1}, {"h[1-2]", 0}, {"", -1}, {"  ", -1}, {"a\tb", 0}};
    for (auto &b : brackets) EXPECT_EQ(LiC_needBracket(b.value), b.need) << b.value;
}

// Tokens of a horizontal item made from text, for the layout measures.
struct Tokens {
    section sec{};
    namedList *list = listCreate("t");
    // A null name buffer is accepted when the caller does not need the item's name.
    explicit Tokens(const char *text) {
        sec.format = 'H';
        EXPECT_EQ(LiC_fillListWithOneItem(text, list, &sec, 0, nullptr), 0);
    }
    ~Tokens() { listDestroy(list, LiC_freeItemInfoEntry); }
};

TEST_F(KeyUpdate, PopularNumberAndStartPoint) {
    // The popular number is the commonest count of values per line: lines of 2, 3 and 2 give 2. In
    // the second and fourth cases 2 and 3 are equally common and 3 is taken. The start point is
    // the indent of the continued lines, where a tab counts as 8. A value on one line gives 0 for
    // both.
    struct Case {
        const char *text;
        int popular, start;
    } cases[] = {
        {"K = a b \\\n  c d e \\\n  f g\n", 2, 2},
        {"K = a b \\\n\tc d e\n", 3, 8},
        {"K = a b c\n", 0, 0},
        {"K = a b \\\n    c d \\\n    e f g \\\n    h i j\n", 3, 4},
    };
    for (const Case &c : cases) {
        Tokens t(c.text);
        // From the first value up to the final newline.
        listEntry *first = t.list->forw;
        while (static_cast<itemInfoEntry *>(first)->name != INFO_VALUE) first = first->forw;
        EXPECT_EQ(LiC_calcPopularNumber(first, t.list->back), c.popular) << c.text;
        EXPECT_EQ(LiC_calcStartPoint(first, t.list->back), c.start) << c.text;
    }
}

TEST_F(KeyUpdate, LayoutBlanksBetweenValues) {
    section sec{};
    sec.format = 'H';
    namedList *v = LiC_createBracketValue(&sec, "p[1]q[2] host[1-8]");
    ASSERT_NE(v, nullptr);
    // Take the blank out so that the two names touch.
    for (listEntry *p = v->forw; p != v; p = p->forw)
        if (static_cast<itemInfoEntry *>(p)->name == INFO_BLANK) {
            // The entry is unlinked before it is freed, and the loop has to stop afterwards
            // because its next step would read the freed entry.
            listRemoveEntry(v, p);
            LiC_freeItemInfoEntry(p);
            break;
        }
    // Blanks are put between the values but not between a word and the group joined to it, so p
    // and [1] stay together while q moves away from the group before it.
    ASSERT_EQ(LiC_adjustItemInfoList(v, nullptr, nullptr, 0, 0), 0);
    char *text = LiC_getStringFromItemInfoList(v);
    EXPECT_STREQ(text, "(p[1] q[2] host[1-8])");
    free(text);
    listDestroy(v, LiC_freeItemInfoEntry);
    EXPECT_EQ(LiC_adjustItemInfoList(nullptr, nullptr, nullptr, 0, 0), -1);
}

}  // namespace
