// Attribute comparison registry, key words, the defaults of new cells and
// the names of all objects of a kind.
#include "batchconf/liveconf/attr_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchconf/liveconf/default_values.h"
#include "batchconf/liveconf/item_names.h"
#include "tests/batchconf/liveconf/model_fixture.h"

namespace {

using vqtest::kQueuesFile;
using vqtest::kUsersFile;

// The fixture adds nothing to LiveModel. The tests name object kinds by bare number: 0 is User, 1
// is UserGroup, 5 is Queue, and 9 has no section name.
class AttrDefaults : public vqtest::LiveModel {};

// A comparison function answers nonzero for equal, while LiC_attrDataCmp answers 0 for equal and
// -1 for different, so this one makes any two values compare as 0.
int always(const char *, const char *) { return 1; }
int never(const char *, const char *) { return 0; }

TEST_F(AttrDefaults, KeyWordsAndRegisteredComparisons) {
    EXPECT_STREQ(LiC_getKeyWord(5, "HOSTS"), "HOSTS@Queue");
    EXPECT_STREQ(LiC_getKeyWord(15, "HOSTS"), "HOSTS@");
    EXPECT_EQ(LiC_getKeyWord(9, "HOSTS"), nullptr);  // no section registered
    EXPECT_EQ(LiC_getKeyWord(5, nullptr), nullptr);
    // The limit counts the section too: 4346 characters plus the six of "@Queue" make 4352, the
    // longest key word accepted here; one more gives null instead of a cut key word.
    EXPECT_EQ(LiC_getKeyWord(5, std::string(4347, 'K').c_str()), nullptr);
    EXPECT_NE(LiC_getKeyWord(5, std::string(4346, 'K').c_str()), nullptr);
    // Unregistered: exact equality.
    EXPECT_EQ(LiC_attrDataCmp("HOSTS@Queue", "a", "a"), 0);
    EXPECT_EQ(LiC_attrDataCmp("HOSTS@Queue", "a", "A"), -1);
    EXPECT_EQ(LiC_attrDataCmp(nullptr, "a", "a"), 0);
    LiC_registerAttrCmpFunc(5, "HOSTS", always);
    LiC_registerAttrCmpFunc(5, "HOSTS", never);  // the first registered wins
    LiC_registerAttrCmpFunc(5, nullptr, never);
    LiC_registerAttrCmpFunc(9, "HOSTS", never);
    // Both HOSTS registrations are kept, though only the first is used. The null attribute and
    // kind 9 yield no key word and add no entry. The exact count needs a registry that starts
    // empty.
    EXPECT_EQ(LiC_getAttrCmpFuncList()->numEnts, 2);
    // Every key word that begins with the registered one uses it.
    EXPECT_EQ(LiC_attrDataCmp("HOSTS@Queue", "a", "b"), 0);
    EXPECT_EQ(LiC_attrDataCmp("HOSTS@QueueX", "a", "b"), 0);
    // "HOST@Queue" departs from the registered key word at its fifth character, so exact equality
    // applies again and "a" differs from "b".
    EXPECT_EQ(LiC_attrDataCmp("HOST@Queue", "a", "b"), -1);
    EXPECT_EQ(LiC_getAttrCmpFunc(nullptr), LiC_defaultAttrCmpFunc);
}

// Default of a new cell of the key in a section of that name, as text.
std::string defaultText(const char *sectionName, const char *key) {
    section sec{};
    sec.name = const_cast<char *>(sectionName);
    sec.format = 'V';
    auto *e = static_cast<itemInfoEntry *>(calloc(1, sizeof(itemInfoEntry)));
    e->name = INFO_VALUE;
    // The old text must be replaced: if the default were not stored, "old" would come back and
    // match no case.
    e->data = strdup("old");
    // Stays when no default can be set, and equals no expected value, so the caller's comparison
    // reports the failure.
    std::string out = "<failed>";
    namedList *l = listCreate("one");
    // From here the list owns the entry; listDestroy releases it, so it must not be freed
    // separately.
    listInsertEntryAtBack(l, e);
    if (LiC_set2DefaultValue(&sec, e, key) == 0) {
        char *t = LiC_getStringFromItemInfoList(l);
        out = t ? t : "";
        free(t);
        // Of the defaults tested, "1" is a real value and gives -1; "!", "-" and "()" are
        // placeholders and give 0.
        EXPECT_EQ(LiC_isDefaultValue(e), out == "1" ? -1 : 0) << key;
    }
    listDestroy(l, LiC_freeItemInfoEntry);
    return out;
}

TEST_F(AttrDefaults, DefaultsOfNewCells) {
    // Section and key both count: MAX_JOBS gives "()" in Host but "-" in User, while server gives
    // "1" in host and HostGroup alike.
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"Host", "model", "!"},
        {"Host", "TYPE", "!"},
        {"host", "server", "1"},
        {"Host", "r1m", "()"},
        {"Host", "MAX_JOBS", "()"},
        {"UserGroup", "USER_SHARES", "()"},
        {"UserGroup", "GROUP_ADMIN", "()"},
        {"UserGroup", "GROUP_MEMBER", "-"},
        {"User", "mxj", "()"},
        {"User", "MAX_JOBS", "-"},
        {"Queue", "JL/U", "()"},
        {"HostGroup", "server", "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(defaultText(c.section, c.key), c.value) << c.section << " " << c.key;
}

TEST_F(AttrDefaults, PlaceholderTest) {
    section sec{};
    sec.format = 'H';
    struct Case {
        const char *text;
        // The expected return code, not a truth value: 0 means placeholder, -1 means real value.
        // The whole word has to match, so "-" is one and "--" is not.
        int isDefault;
    } cases[] = {{"( )", 0}, {"-", 0}, {"!", 0}, {"(-)", 0}, {"(x)", -1}, {"x", -1}, {"--", -1}};
    for (const Case &c : cases) {
        namedList *v = LiC_createBracketValue(&sec, c.text);
        ASSERT_NE(v, nullptr);
        // The value's one word or group, between the list's brackets.
        EXPECT_EQ(LiC_isDefaultValue(static_cast<itemInfoEntry *>(v->forw->forw)), c.isDefault) << c.text;
        listDestroy(v, LiC_freeItemInfoEntry);
    }
    EXPECT_EQ(LiC_isDefaultValue(nullptr), -1);
    char text[] = "a,b,,c";
    // Each comma becomes a blank in place and the length stays, so the two adjacent commas leave
    // two blanks.
    EXPECT_EQ(LiC_eraseCharInStr(text, ','), 0);
    EXPECT_STREQ(text, "a b  c");
    EXPECT_EQ(LiC_eraseCharInStr(nullptr, ','), -1);
}

std::vector<std::string> names(int kind) {
    // Starting at -1 exposes a call that returns null without setting the count, since an empty
    // answer must report 0.
    int count = -1;
    char **list = LiC_getKeyList4LinesOfObjectSection(kind, &count);
    std::vector<std::string> out;
    for (int i = 0; i < count; i++) {
        out.emplace_back(list[i]);
        free(list[i]);
    }
    free(list);
    if (!list) {
        EXPECT_EQ(count, 0);
    }
    return out;
}

TEST_F(AttrDefaults, NamesOfAKindInFileOrder) {
    std::string users =
        "Begin User\nUSER_NAME MAX_JOBS\nu1 1\nu2 2\nEnd User\n"
        "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\ng1 (u1)\nEnd UserGroup\n"
        "Begin User\nUSER_NAME MAX_JOBS\n";
    for (int i = 0; i < 40; i++) users += "x" + std::to_string(i) + " 1\n";
    users += "End User\n";
    feed(kUsersFile, users);
    std::vector<std::string> got = names(0);
    // Two rows of the first User section plus forty of the second; the UserGroup between them adds
    // none, and x39 lands at index 2 + 39 = 41.
    ASSERT_EQ(got.size(), 42u);
    EXPECT_EQ(got[0], "u1");
    EXPECT_EQ(got[1], "u2");
    EXPECT_EQ(got[41], "x39");
    EXPECT_EQ(names(1), std::vector<std::string>{"g1"});
    EXPECT_TRUE(names(5).empty());  // registered, no items
    EXPECT_TRUE(names(9).empty());  // no section name
    // Without a place for the count the call returns null, even though users exist.
    EXPECT_EQ(LiC_getKeyList4LinesOfObjectSection(0, nullptr), nullptr);
}

}  // namespace
