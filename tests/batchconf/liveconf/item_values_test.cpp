// Item values: text split into typed tokens whose texts give the text back,
// with key/value roles, column titles and the item's name.
#include "batchconf/liveconf/item_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"

namespace {

// A plain copy of one token, so that whole lists can be compared with ==. An entry without a
// column title gets an empty title.
struct Tok {
    int kind;
    std::string text;  // "(...)" for a group: its sub-list's text
    std::string title;
    bool operator==(const Tok &o) const { return kind == o.kind && text == o.text && title == o.title; }
};

// The data of an entry is a list when multiValue is set and a C string otherwise, so the flag must
// be checked before the cast. The text built for a group belongs to the caller and is freed here
// once it has been copied.
std::vector<Tok> tokens(namedList *list) {
    std::vector<Tok> out;
    for (listEntry *p = list->forw; p != list; p = p->forw) {
        auto *e = static_cast<itemInfoEntry *>(p);
        std::string text;
        if (e->multiValue) {
            char *s = LiC_getStringFromItemInfoList(static_cast<namedList *>(e->data));
            text = s ? s : "";
            free(s);
        } else {
            text = static_cast<char *>(e->data);
        }
        out.push_back({e->name, text, e->titleName ? e->titleName : ""});
    }
    return out;
}

struct Section {
    section sec{};
    explicit Section(char format, const char *titles = nullptr) {
        // The name points to a literal and must not be freed. The destructor releases the title
        // list and nothing else.
        sec.name = const_cast<char *>("S");
        sec.format = format;
        if (titles) {
            EXPECT_EQ(LiC_createSectionTitleList(titles, &sec), 0);
            // The format is set again so that the one asked for holds, whatever reading the titles
            // leaves in the section.
            sec.format = format;
        }
    }
    ~Section() {
        if (sec.titleList) listDestroy(sec.titleList, LiC_freeItemInfoEntry);
    }
};

// Keeps the return code instead of asserting on it, so that tests can also look at rows that fail.
// The list exists before parsing and is destroyed after a failure too.
struct Parsed {
    namedList *list = listCreate("itemInfoList");
    char name[LIC_NAME_BUF_SIZE] = "";
    int rc = 0;
    Parsed(const char *text, section *sec) { rc = LiC_fillListWithOneItem(text, list, sec, 0, name); }
    ~Parsed() { listDestroy(list, LiC_freeItemInfoEntry); }
    std::string text() {
        char *s = LiC_getStringFromItemInfoList(list);
        std::string r = s ? s : "";
        free(s);
        return r;
    }
};

TEST(ItemValues, HorizontalLineTokens) {
    Section s('H');
    const char line[] = "QUEUE_NAME = a1 a2 # note\nUSERS=x\\\n y\n";
    Parsed p(line, &s.sec);
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.text(), line);
    // The item's name is the first value of its name key, here a1, although two values follow the
    // equal sign.
    EXPECT_STREQ(p.name, "a1");
    // The backslash and the newline of a continued line are separate tokens. The y after them is
    // still a value of USERS, whereas the word after the plain newline starts a new key.
    std::vector<Tok> want = {
        {INFO_KEY, "QUEUE_NAME", ""}, {INFO_BLANK, " ", ""},     {INFO_EQUAL, "=", ""},
        {INFO_BLANK, " ", ""},        {INFO_VALUE, "a1", ""},    {INFO_BLANK, " ", ""},
        {INFO_VALUE, "a2", ""},       {INFO_BLANK, " ", ""},     {INFO_COMMENT, "# note", ""},
        {INFO_NEWLINE, "\n", ""},     {INFO_KEY, "USERS", ""},   {INFO_EQUAL, "=", ""},
        {INFO_VALUE, "x", ""},        {INFO_CONTINUE, "\\", ""}, {INFO_NEWLINE, "\n", ""},
        {INFO_BLANK, " ", ""},        {INFO_VALUE, "y", ""},     {INFO_NEWLINE, "\n", ""},
    };
    EXPECT_EQ(tokens(p.list), want);
}

TEST(ItemValues, VerticalRowsTakeColumnTitles) {
    Section s('V', "USER_NAME  MAX  JL/P\n");
    EXPECT_EQ(s.sec.titleNum, 3);
    // The group counts as one column, so these three values fill the three titles in order. Blanks
    // and the newline carry no title.
    Parsed p("u1   (x y)  10\n", &s.sec);
    ASSERT_EQ(p.rc, 0);
    EXPECT_STREQ(p.name, "u1");
    std::vector<Tok> want = {{INFO_VALUE, "u1", "USER_NAME"}, {INFO_BLANK, "   ", ""},
                             {INFO_VALUE, "(x y)", "MAX"},    {INFO_BLANK, "  ", ""},
                             {INFO_VALUE, "10", "JL/P"},      {INFO_NEWLINE, "\n", ""}};
    EXPECT_EQ(tokens(p.list), want);
    // A word directly followed by a group is one value; x=y is one word.
    Parsed joined("g1[2] x=y -\n", &s.sec);
    EXPECT_EQ(joined.rc, 0);
    std::vector<Tok> got = tokens(joined.list);
    // The seven tokens are g1, [2], a blank, x=y, a blank, the dash and the newline. The [2] keeps
    // the title USER_NAME because the column does not advance inside a joined value.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[1], (Tok{INFO_VALUE, "[2]", "USER_NAME"}));
    EXPECT_EQ(got[3], (Tok{INFO_VALUE, "x=y", "MAX"}));
    // Wrong column counts and unbalanced groups are format errors / failures.
    struct Bad {
        const char *row;
        int rc;
    } bad[] = {{"u1 10\n", 1}, {"u1 1 2 3\n", 1}, {"u1 (x 2\n", -1}};
    for (const auto &b : bad) {
        Parsed q(b.row, &s.sec);
        EXPECT_EQ(q.rc, b.rc) << b.row;
    }
}

TEST(ItemValues, NestedGroupsAndBrackets) {
    Section s('H');
    Parsed p("G = ([u1, 10] [u2, 5])\n", &s.sec);
    ASSERT_EQ(p.rc, 0);
    // The group is the fifth token, after the key, a blank, the equal sign and another blank.
    auto *group = static_cast<itemInfoEntry *>(p.list->forw->forw->forw->forw->forw);
    ASSERT_EQ(group->multiValue, 1);
    std::vector<Tok> inner = tokens(static_cast<namedList *>(group->data));
    // The five tokens are the two parentheses, the two bracketed pairs and the blank between them.
    // Inside a group a pair is an INFO_WORD, not an INFO_VALUE.
    ASSERT_EQ(inner.size(), 5u);
    EXPECT_EQ(inner[0], (Tok{INFO_GROUP, "(", ""}));
    EXPECT_EQ(inner[1], (Tok{INFO_WORD, "[u1, 10]", ""}));
    EXPECT_EQ(inner[4], (Tok{INFO_GROUP, ")", ""}));
    int len = 0;
    // The result is a start and a length, so the text has to be read with len and not up to a
    // terminator. Blanks inside and outside the parentheses are dropped, which leaves 3 characters
    // here.
    const char *t = LiC_trimBracket(" ( a b ) ", &len);
    EXPECT_EQ(std::string(t, len), "a b");
    EXPECT_EQ(LiC_trimBracket(" () ", &len), nullptr);
}

TEST(ItemValues, CharacterClasses) {
    // A backslash continues a line before a blank or at the end of the text, and is an ordinary
    // character before a letter. Class 0 stands for something left open, such as a comment without
    // a newline or a group without its end. In "([)]" the group ends at the first closing
    // parenthesis, after 3 characters, whatever the bracket inside does.
    struct Case {
        const char *text;
        int pos;
        char format;
        int cls;
        int len;
    } cases[] = {
        {"a\\b", 1, 'H', INFO_WORD, 1},
        {"a\\ b", 1, 'H', INFO_CONTINUE, 1},
        {"a\\", 1, 'H', INFO_CONTINUE, 1},
        {"=", 0, 'V', INFO_WORD, 1},
        {"=", 0, 'H', INFO_EQUAL, 1},
        {"# c\n", 0, 'H', INFO_COMMENT, 3},
        {"# c", 0, 'H', 0, 1},
        {"([)]", 0, 'H', INFO_GROUP, 3},
        {"(a", 0, 'H', 0, 1},
        {"\t", 0, 'H', INFO_TAB, 1},
        {"\n", 0, 'H', INFO_NEWLINE, 1},
    };
    for (const auto &c : cases) {
        int len = 0;
        EXPECT_EQ(LiC_getCharType(c.text, c.pos, &len, c.format), c.cls) << c.text;
        // Without a class there is no length to compare, so the len given in those rows has no
        // effect.
        if (c.cls) {
            EXPECT_EQ(len, c.len) << c.text;
        }
    }
}

TEST(ItemValues, OverlongNameFailsPersistence) {
    // The failure flag is global. It is cleared first so that the 1 below comes from this parse,
    // and cleared again at the end so that it does not reach later tests.
    LiC_resetPersistState();
    Section s('H');
    // A name of LIC_NAME_BUF_SIZE characters leaves no room for the terminator, so it is the
    // shortest one that does not fit.
    std::string line = "QUEUE_NAME = " + std::string(LIC_NAME_BUF_SIZE, 'q') + "\n";
    Parsed p(line.c_str(), &s.sec);
    EXPECT_EQ(p.rc, -1);
    EXPECT_EQ(LiC_Psis_persistFailFlag, 1);
    LiC_resetPersistState();
}

}  // namespace
