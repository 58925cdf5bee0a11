// The section layer: Begin and End lines, skipping, the integrity pre-scan
// of included files, title and value lines of the vertical form, keyword
// lines of the horizontal form, administrator lists and the Begin search
// over a conditional handle.
#include "base/conf/section_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/line_reader.h"
#include "base/runtime/vq_errno.h"
#include "tests/base/conf/conf_log_capture.h"
#include "tests/support/test_support.h"

namespace {

// Whether the first n keys of `kept` hold what those of `own` (filled by
// mapValues) hold: no value where own has none, the same text where it has
// one.
testing::AssertionResult sameValues(const confKeyEnt *own, const confKeyEnt *kept, int n) {
    // Null and the empty string are kept apart: a `-` on a value line gives an empty string,
    // whereas a key without a column, or a line that failed, leaves null. Treating the two as
    // equal would hide a value that was lost.
    for (int i = 0; i < n; i++) {
        const char *want = own[i].val;
        const char *got = kept[i].val;
        if (want == nullptr ? got == nullptr : got != nullptr && strcmp(got, want) == 0) continue;
        return testing::AssertionFailure() << "key " << i << ": " << (got ? got : "NULL") << " where mapValues gives "
                                           << (want ? want : "NULL");
    }
    return testing::AssertionSuccess();
}

// Holds the one file a test has open, together with its line counter. `open` replaces both, so a
// test can go through many texts in turn, and `TearDown` closes the last. The section functions
// advance `line` themselves, which is why the numbers in the expected messages can be traced from
// the text. The warning they leave behind is an environment variable, read by `warned()`.
class Sections : public testing::Test {
protected:
    // The flag lives in the process environment, so one set by an earlier test would make
    // `warned()` true from the start.
    void SetUp() override { env.unset("VQD_CONF_WARNING"); }
    void TearDown() override {
        if (fp != nullptr) fclose(fp);
    }
    // Each call overwrites the same file name and sets the counter back to 0, so that line numbers
    // count from the start of the new text.
    FILE *open(const std::string &text) {
        if (fp != nullptr) fclose(fp);
        fp = fopen(dir.write("s.conf", text).c_str(), "r");
        line = 0;
        return fp;
    }
    bool warned() {
        const char *w = getenv("VQD_CONF_WARNING");
        return w != nullptr && std::string(w) == "y";
    }

    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    FILE *fp = nullptr;
    int line = 0;
};

// A line whose first word is End closes the section even with no name or a wrong one; that only
// costs a message and the warning flag. `Ending host` and `x end host` give 0, because End must be
// a whole word and the first one.
TEST_F(Sections, EndLines) {
    struct Row {
        const char *line;
        int result;
        const char *message;  // nullptr: none and no warning flag
    };
    const Row rows[] = {
        {"END Host", 1, nullptr},
        {"  end host # x", 1, nullptr},
        {"End", 1,
         "f(7): section host ended without section name. Section should end with 'End host'. Missing section "
         "name "
         "ignored, creating host"},
        {"end hosts", 1,
         "f(7): section host ended with wrong section name, hosts. Section should end with 'End host'. "
         "Incorrect "
         "section name ignored, creating host."},
        {"Ending host", 0, nullptr},
        {"x end host", 0, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line);
        // Unset for each row, since a row that warned would otherwise leave the flag on for the
        // next.
        env.unset("VQD_CONF_WARNING");
        conftest::LogCapture log;
        std::string text = r.line;
        int n = 7;
        EXPECT_EQ(isSectionEnd(text.data(), "f", &n, "host"), r.result);
        EXPECT_EQ(warned(), r.message != nullptr);
        if (r.message != nullptr) {
            EXPECT_TRUE(log.has(r.message)) << log.text();
        }
    }
}

TEST_F(Sections, BeginSearchesAndSkipping) {
    open("# c\nnoise here\nBEGIN Host\nx\nEnd\nbegin  Other  rest\nEnd Wrong\nBegin Last\n");
    conftest::LogCapture log;
    char *rest = getBeginLineWarning(fp, &line, "s.conf");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, " Host");
    EXPECT_TRUE(log.has("getBeginLineWarning: line 2 at file s.conf: section begin expected, ignore line."));
    EXPECT_EQ(log.count("section begin expected"), 1);
    doSkipSection(fp, &line, "s.conf", "host");
    EXPECT_TRUE(log.has("s.conf(5): Section ended without section name, ignored"));
    rest = getBeginLine(fp, &line);
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "  Other  rest");
    doSkipSection(fp, &line, "s.conf", "other");
    EXPECT_TRUE(log.has("s.conf(7): Section other ended with wrong section name: Wrong, ignored"));
    ASSERT_NE(getBeginLine(fp, &line), nullptr);
    // No End follows, so the skip runs to the end of the file. The counter stays at 8, the last
    // line read, and the next Begin search gives null.
    doSkipSection(fp, &line, "s.conf", "last");
    EXPECT_TRUE(log.has("doSkipSection: s.conf(8): Premature EOF in section last"));
    EXPECT_EQ(getBeginLine(fp, &line), nullptr);
    // Skipping only logs; unlike `isSectionEnd`, it does not set the warning flag for a bad End
    // line.
    EXPECT_FALSE(warned());
}

TEST_F(Sections, IncludeLinesAtTheBeginSearch) {
    const std::string text = "#include \"/a\"\nBegin One\nEnd One\n#Include \"/b\"\nBegin Two \\\n  name\n";
    struct Row {
        int included;
        const char *message;
    };
    const Row rows[] = {
        {0,
         "getBeginLineFilterInclude(): s.conf around line 4: All configuration #include lines must come "
         "before"},
        {1,
         "getBeginLineFilterInclude(): s.conf around line 1: Cannot use #include syntax in a file that is "
         "already"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.included);
        open(text);
        conftest::LogCapture log;
        // Both are kept across the calls: `seen` tells later calls that a Begin has gone by, after
        // which an include line is an error.
        int seen = 0, err = 0;
        char *got = getBeginLineFilterInclude(fp, &line, &seen, "s.conf", r.included, &err);
        ASSERT_NE(got, nullptr);
        if (r.included == 0) {
            EXPECT_STREQ(got, "#include \"/a\"");
            EXPECT_EQ(err, 0);
            got = getBeginLineFilterInclude(fp, &line, &seen, "s.conf", r.included, &err);
            ASSERT_NE(got, nullptr);
        }
        EXPECT_STREQ(got, " One");
        EXPECT_EQ(seen, 1);
        got = getBeginLineFilterInclude(fp, &line, &seen, "s.conf", r.included, &err);
        ASSERT_NE(got, nullptr);
        // The backslash and line end turn into one blank: one blank before them, this one and the
        // two that start the next line make the four between `Two` and `name`.
        EXPECT_STREQ(got, " Two    name");
        EXPECT_EQ(err, 1);
        EXPECT_TRUE(log.has(r.message)) << log.text();
        EXPECT_EQ(getBeginLineFilterInclude(fp, &line, &seen, "s.conf", r.included, &err), nullptr);
    }
}

// A file passes when its sections are closed in turn, with names compared in any case and an End
// without a name accepted. Otherwise the name tells where it broke: the section still open for a
// nested Begin or the end of the file, the name on the End line when that does not match.
TEST_F(Sections, IntegrityOfIncludedFiles) {
    struct Row {
        const char *text;
        int result;
        const char *name;
    };
    const Row rows[] = {
        {"", 1, nullptr},
        {"Begin A\nEnd a\nBegin\nEnd\nBegin B\nEnd B\n", 1, nullptr},
        {"Begin A\nBegin B\nEnd B\nEnd A\n", 0, "A"},
        {"End x\n", 0, "x"},
        {"Begin A\nEnd B\n", 0, "B"},
        {"Begin A\nx\n", 0, "A"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        open(r.text);
        char *name = nullptr;
        EXPECT_EQ(checkSectionIntegrity(fp, &line, &name), r.result);
        if (r.name != nullptr) {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, r.name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
        // The name is allocated for the caller, who frees it; it stays null when the file passes.
        free(name);
    }
    // A null file passes, and the name pointer may then be null too.
    EXPECT_EQ(checkSectionIntegrity(nullptr, &line, nullptr), 1);
}

// `keyMatch` writes each key's column into `position`, and `mapValues` places the words by it. All
// rows share one key list, so the order of the titles matters: the last one has to succeed, as the
// value lines below run on the columns it leaves. The flag 1 requires a column for every key, so
// `NAME LIST` fails for want of TYPE, while `LIST NAME` passes with 0.
TEST_F(Sections, TitlesAndValueLines) {
    confKeyEnt keys[] = {
        {"NAME", nullptr, -1}, {"TYPE", nullptr, -1}, {"LIST", nullptr, -1}, {nullptr, nullptr, -1}};
    struct Title {
        const char *title;
        int requireAll;
        int result;
    };
    const Title titles[] = {
        {"name Type LIST", 1, 1}, {"NAME NAME TYPE", 0, 0}, {"NAME OTHER", 0, 0},
        {"NAME LIST", 1, 0},      {"LIST NAME", 0, 1},
    };
    for (const Title &t : titles) {
        SCOPED_TRACE(t.title);
        EXPECT_EQ(keyMatch(keys, t.title, t.requireAll), t.result);
    }
    // The last title left LIST in column 0 and NAME in column 1; TYPE is no column.
    EXPECT_EQ(keys[1].position, -1);
    struct Values {
        const char *line;
        int result;
        const char *list;
        const char *name;
    };
    // With LIST in column 0 and NAME in column 1, a line needs exactly two values. `(a  b c) n1`
    // has two, the group losing its parentheses and its doubled blank. `x` has too few, `x y z`
    // too many, and `(a b n3` never closes its group.
    const Values rows[] = {
        {"(a  b c) n1", 0, "a b c", "n1"}, {"- n2", 0, "", "n2"},
        {"x", -1, nullptr, nullptr},       {"x y z", -1, nullptr, nullptr},
        {"(a b n3", -1, nullptr, nullptr},
    };
    for (const Values &v : rows) {
        SCOPED_TRACE(v.line);
        EXPECT_EQ(mapValues(keys, v.line), v.result);
        if (v.list == nullptr) {
            // The values of the good line before must be gone: a failed line leaves null and not
            // the old text, which a caller could take for the new line's.
            EXPECT_EQ(keys[2].val, nullptr);
            EXPECT_EQ(keys[0].val, nullptr);
        } else {
            EXPECT_STREQ(keys[2].val, v.list);
            EXPECT_STREQ(keys[0].val, v.name);
        }
        EXPECT_EQ(keys[1].val, nullptr);
    }
    // `putValue` finds the key by name in any case and needs no column: TYPE has none here.
    EXPECT_EQ(putValue(keys, "type", "-"), 0);
    EXPECT_STREQ(keys[1].val, "");
    EXPECT_EQ(putValue(keys, "nokey", "v"), -1);
    EXPECT_EQ(LiC_checkKeywords(keys, "List"), 2);
    freekeyval(keys);
}

// Values kept in a store come out as mapValues' own copies do, stay until
// the store's next line, and are dropped, not freed.
TEST_F(Sections, ValuesInAStoreMatchOwnCopies) {
    // Two equal lists, one filled by `mapValues` with copies of its own and one from the store.
    // `mapValues` serves as the reference, so no results are written out, and both must also fail
    // on the same lines.
    confKeyEnt own[] = {{"NAME", nullptr, -1}, {"TYPE", nullptr, -1}, {"LIST", nullptr, -1}, {nullptr, nullptr, -1}};
    confKeyEnt kept[] = {{"NAME", nullptr, -1}, {"TYPE", nullptr, -1}, {"LIST", nullptr, -1}, {nullptr, nullptr, -1}};
    ASSERT_EQ(keyMatch(own, "LIST NAME TYPE", 0), 1);
    ASSERT_EQ(keyMatch(kept, "LIST NAME TYPE", 0), 1);
    const char *const lines[] = {
        "(a  b c) n1 t", "- n2 -", "x", "x y z w", "(a b n3 t", "(x) (y) (z)", "( p q ) - r",
        "one two three", "\tl1\t n \t t  ", "(a b)c d e", "",
    };
    confLineValues store;
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        int want = mapValues(own, line);
        EXPECT_EQ(mapValuesInto_(kept, line, &store), want);
        EXPECT_TRUE(sameValues(own, kept, 3));
    }
    // The last good line's values live until the next line.
    ASSERT_EQ(mapValuesInto_(kept, "(l m) n o", &store), 0);
    // Another mapping into `own` must not touch what `kept` points at. LIST is column 0, so `l m`
    // is found at index 2 of the list, `n` at 0 and `o` at 1.
    ASSERT_EQ(mapValues(own, "q r s"), 0);
    EXPECT_STREQ(kept[2].val, "l m");
    EXPECT_STREQ(kept[0].val, "n");
    EXPECT_STREQ(kept[1].val, "o");
    // The texts belong to the store, so the pointers are only set to null. `freekeyval` is for
    // `own`, whose values are separate allocations.
    dropKeyValues_(kept);
    for (int i = 0; i < 3; i++) EXPECT_EQ(kept[i].val, nullptr);
    freekeyval(own);
}

// Value lines of plain words are cut where they lie; every line gives what
// mapValues gives: words and blanks around the 16-byte steps the cut maps
// and the 64-byte blocks it takes them in, control bytes inside words,
// bytes above 0x7f, words at the length a word keeps in place and one past
// it, and lines that fall to the general cut midway.
TEST_F(Sections, PlainValueLinesMatchOwnCopies) {
    // Four keys but only three in the title: B has no column, and its value must stay null on
    // every line.
    confKeyEnt own[] = {{"A", nullptr, -1}, {"B", nullptr, -1}, {"C", nullptr, -1}, {"D", nullptr, -1},
                        {nullptr, nullptr, -1}};
    confKeyEnt kept[] = {{"A", nullptr, -1}, {"B", nullptr, -1}, {"C", nullptr, -1}, {"D", nullptr, -1},
                         {nullptr, nullptr, -1}};
    ASSERT_EQ(keyMatch(own, "C A D", 0), 1);
    ASSERT_EQ(keyMatch(kept, "C A D", 0), 1);
    const std::string atLimit(4094, 'w');
    const std::string pastLimit(4095, 'w');
    // The lengths put the blanks and words on the edges. With 15 letters twice, the blanks fall on
    // bytes 15 and 31, the last of a 16-byte step. 63 letters put the blank on byte 63, 64 letters
    // on byte 64, the first of the next block, and `a b` with 61 blanks puts `c` there. The
    // literal after `\x01` is split because a hex escape would take the `b` as another digit.
    const std::string lines[] = {
        "abcdefg h i",
        "abcdefgh ijklmnopq r",
        "a b c",
        "a\x01" "b c\x1f d",
        "\xc3\xa9t\xc3\xa9 - -",
        "\v a \f b \r c \t",
        "- - -",
        "a - b c",
        "a b",
        "a (b c) d",
        "a b (c d",
        "a b c (d",
        atLimit + " x y",
        "x " + pastLimit + " y",
        "x y " + atLimit + "z",
        "   ",
        std::string(15, 'a') + " " + std::string(15, 'b') + " c",
        std::string(63, 'a') + " b c",
        std::string(64, 'a') + " b c",
        "x " + std::string(60, 'y') + " z",
        "a b" + std::string(61, ' ') + "c",
        "a " + std::string(70, ' ') + "b\tc",
        std::string(100, 'p') + " " + std::string(30, 'q') + " r",
        "a b c" + std::string(80, ' '),
        std::string(70, 'a') + " b c d",
        std::string(70, 'a') + " (b) c",
    };
    confLineValues store;
    for (const std::string &line : lines) {
        SCOPED_TRACE(line.substr(0, 24));
        int want = mapValues(own, line.c_str());
        EXPECT_EQ(mapValuesInto_(kept, line.c_str(), &store), want);
        EXPECT_TRUE(sameValues(own, kept, 4));
    }
    // The same store after the title is matched again: the values follow
    // the new columns.
    ASSERT_EQ(keyMatch(kept, "B C", 0), 1);
    ASSERT_EQ(keyMatch(own, "B C", 0), 1);
    ASSERT_EQ(mapValuesInto_(kept, "x y", &store), 0);
    ASSERT_EQ(mapValues(own, "x y"), 0);
    EXPECT_TRUE(sameValues(own, kept, 4));
    dropKeyValues_(kept);
    freekeyval(own);
}

// Lines made at random (up to four words of word bytes, dashes, odd bytes
// and now and then a parenthesis, between runs of every kind of blank, at
// lengths across the cut's steps and blocks) give what mapValues gives. A
// fixed seed: a failure comes back the same.
TEST_F(Sections, RandomValueLinesMatchOwnCopies) {
    confKeyEnt own[] = {{"A", nullptr, -1}, {"B", nullptr, -1}, {"C", nullptr, -1}, {nullptr, nullptr, -1}};
    confKeyEnt kept[] = {{"A", nullptr, -1}, {"B", nullptr, -1}, {"C", nullptr, -1}, {nullptr, nullptr, -1}};
    ASSERT_EQ(keyMatch(own, "B A C", 0), 1);
    ASSERT_EQ(keyMatch(kept, "B A C", 0), 1);
    // A linear congruential step in unsigned arithmetic, which wraps by definition, so each
    // platform gets the same sequence. The low bits of such a generator repeat quickly, so they
    // are shifted out before the remainder is taken. The result lies between 0 and `below` - 1.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    // The parentheses come last on purpose: drawing from the first 7 bytes gives a plain line,
    // drawing from all 9 may give a group.
    const char wordBytes[] = {'a', 'b', '-', '\x01', '\x1f', '\xc3', '\xa9', '(', ')'};
    const char blanks[] = {' ', ' ', '\t', '\v', '\f', '\r', '\n'};
    // Gives at least `least` blanks, usually up to two more and one time in four up to 69 more,
    // enough to cross a whole 64-byte block.
    auto blankRun = [&](uint32_t least) {
        const uint32_t n = least + (next(4) == 0 ? next(70) : next(3));
        std::string run;
        for (uint32_t i = 0; i < n; i++) run += blanks[next(sizeof(blanks))];
        return run;
    };
    confLineValues store;
    int plainLines = 0;
    for (int n = 0; n < 6000; n++) {
        const bool grouped = next(8) == 0;
        std::string line = blankRun(0);
        // Between zero and four words for three columns, so lines with too few and too many values
        // come up as well as good ones.
        for (uint32_t w = next(5); w > 0; w--) {
            const uint32_t len = next(4) == 0 ? next(80) + 1 : next(6) + 1;
            for (uint32_t i = 0; i < len; i++) line += wordBytes[next(grouped ? sizeof(wordBytes) : 7)];
            // At least one blank between words, or two would run together and change the count;
            // after the last word there may be none.
            line += blankRun(w > 1 ? 1 : 0);
        }
        SCOPED_TRACE(::testing::PrintToString(line));
        const int want = mapValues(own, line.c_str());
        plainLines += want == 0 && !grouped;
        // Stops at the first mismatch, whose line the trace prints with its control bytes escaped,
        // rather than reporting thousands after it.
        ASSERT_EQ(mapValuesInto_(kept, line.c_str(), &store), want);
        ASSERT_TRUE(sameValues(own, kept, 3));
    }
    // About 7 of 8 lines are plain and 1 of 5 of those has exactly three words, so some 1050 of
    // the 6000 are expected. The bound lies well below that but would catch a generator that
    // hardly ever makes a good line.
    EXPECT_GT(plainLines, 600);  // the lines the cut takes in place are among them
    dropKeyValues_(kept);
    freekeyval(own);
}

// A section's next value lines, mapped on the columns the store noted at
// its first, give what mapValues gives: good lines, lines of too few or too
// many values, lines the general cut reads, and empty lines in any order;
// a store handed another list notes that list's columns first.
TEST_F(Sections, NextValueLinesOfASectionMatchOwnCopies) {
    // `own` is the reference for both lists in turn, so it is matched to the same title as the
    // list it is compared with.
    confKeyEnt own[] = {{"A", nullptr, -1}, {"B", nullptr, -1}, {"C", nullptr, -1}, {"D", nullptr, -1},
                        {nullptr, nullptr, -1}};
    confKeyEnt again[] = {{"A", nullptr, -1}, {"B", nullptr, -1}, {"C", nullptr, -1}, {"D", nullptr, -1},
                          {nullptr, nullptr, -1}};
    confKeyEnt other[] = {{"A", nullptr, -1}, {"B", nullptr, -1}, {"C", nullptr, -1}, {"D", nullptr, -1},
                          {nullptr, nullptr, -1}};
    ASSERT_EQ(keyMatch(own, "D B C", 0), 1);
    ASSERT_EQ(keyMatch(again, "D B C", 0), 1);
    ASSERT_EQ(keyMatch(other, "A D", 0), 1);
    const char *const lines[] = {
        "a b c", "a b", "a b c d", "- x -", "(p q) r s", "", "u v w", "(p q r", "l m n", "x y",
    };
    confLineValues store;
    // D, B and C need three values, so `a b` fails and `a b c d` fails. The lines after them must
    // still map on the noted columns: a failure may not spoil them.
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(mapValuesAgain_(again, line, &store), mapValues(own, line));
        EXPECT_TRUE(sameValues(own, again, 4));
    }
    // Now two columns count, A and D, with the same store. The first line, `a b c`, has too many
    // values for this list, so the change of columns has to be picked up even on a line that
    // fails, for `a b` after it to map.
    ASSERT_EQ(keyMatch(own, "A D", 0), 1);
    for (const char *line : lines) {
        SCOPED_TRACE(std::string("other list: ") + line);
        EXPECT_EQ(mapValuesAgain_(other, line, &store), mapValues(own, line));
        EXPECT_TRUE(sameValues(own, other, 4));
    }
    dropKeyValues_(again);
    dropKeyValues_(other);
    freekeyval(own);
}

// Titles of many columns (past the columns a store notes at first look) map
// every column, in place and in the general cut alike.
TEST_F(Sections, ManyColumnsMatchOwnCopies) {
    // 40 and 1100 columns, to go past any small fixed room for column positions by a little and by
    // a lot.
    for (int columns : {40, 1100}) {
        SCOPED_TRACE(columns);
        std::vector<std::string> names;
        std::string title, plain, grouped;
        // All names are made before any key takes a `c_str()`. If the vector grew afterwards, its
        // strings could move and the keys would point at freed memory.
        for (int i = 0; i < columns; i++) names.push_back("K" + std::to_string(i));
        std::vector<confKeyEnt> own, kept;
        for (const std::string &n : names) {
            own.push_back({n.c_str(), nullptr, -1});
            kept.push_back({n.c_str(), nullptr, -1});
        }
        own.push_back({nullptr, nullptr, -1});
        kept.push_back({nullptr, nullptr, -1});
        // Columns in reverse order of the keys.
        for (int i = columns - 1; i >= 0; i--) title += names[static_cast<size_t>(i)] + " ";
        // As the title runs backwards, `v0` belongs to the last key and the last value to `K0`. In
        // `grouped` only that last value is a group, so the general cut is needed just at the end
        // of a long line.
        for (int i = 0; i < columns; i++) {
            plain += "v" + std::to_string(i) + " ";
            grouped += i == columns - 1 ? "(g h)" : "v" + std::to_string(i) + " ";
        }
        ASSERT_EQ(keyMatch(own.data(), title.c_str(), 1), 1);
        ASSERT_EQ(keyMatch(kept.data(), title.c_str(), 1), 1);
        confLineValues store;
        // `plain` ends in a blank, so `extra` becomes a word of its own, one more than the
        // columns; `v0 v1` has far too few. Both must fail alike in the two functions and leave
        // every value null.
        for (const std::string &line : {plain, grouped, plain + "extra", std::string("v0 v1")}) {
            int want = mapValues(own.data(), line.c_str());
            ASSERT_EQ(mapValuesInto_(kept.data(), line.c_str(), &store), want);
            ASSERT_TRUE(sameValues(own.data(), kept.data(), columns));
        }
        dropKeyValues_(kept.data());
        freekeyval(own.data());
    }
}

// The caller reads the first line and hands it over; `readHvalues` takes the rest from the file up
// to End. Bad lines are logged and skipped, and the result is still 0 when the required keys have
// values.
TEST_F(Sections, HorizontalSections) {
    confKeyEnt keys[] = {{"A", nullptr, -1}, {"B", nullptr, -1}, {nullptr, nullptr, -1}};
    open("B = 2\nA=(x y\nA =\nnoequals\nC = 3\nEnd sec\n");
    char *first = getNextLineC_(fp, &line, 1);
    conftest::LogCapture log;
    EXPECT_EQ(readHvalues(keys, first, fp, "h", &line, 1, "sec"), 0);
    EXPECT_STREQ(keys[0].val, "x y");
    EXPECT_STREQ(keys[1].val, "2");
    EXPECT_TRUE(log.has("readHvalues: h(3): null value after keyword A, section sec ignoring the line"));
    EXPECT_TRUE(
        log.has("readHvalues: h(4): missing '=' after keyword noequals, section sec ignoring the line"));
    EXPECT_TRUE(log.has("readHvalues: h(5): bad keyword C in section sec, ignoring the line"));
    EXPECT_TRUE(warned());
    freekeyval(keys);

    open("A = (p q) # c\nEnd sec\n");
    first = getNextLineC_(fp, &line, 1);
    // The 1 makes every key required. B is missing, so the section is refused and the value
    // already read for A is released, leaving nothing to free.
    EXPECT_EQ(readHvalues(keys, first, fp, "h", &line, 1, "sec"), -1);
    EXPECT_TRUE(
        log.has("readHvalues: h(2): required keyword B is missing in section sec, ignoring the section"));
    EXPECT_EQ(keys[0].val, nullptr);

    open("A = 1\n");
    first = getNextLineC_(fp, &line, 1);
    // With the end of the file in place of End the result is also -1, but here the value read so
    // far stays in the list, and the caller has to free it.
    EXPECT_EQ(readHvalues(keys, first, fp, "h", &line, 0, "sec"), -1);
    EXPECT_TRUE(log.has("readHvalues: h(1): Premature EOF in section sec"));
    EXPECT_STREQ(keys[0].val, "1");
    freekeyval(keys);
}

// The three arrays run in parallel and come from the heap, as the function may replace them with
// larger ones. `capacity` is passed by address so that it follows: it starts at 2 and is 4 once
// the second name is in.
TEST_F(Sections, AdministratorListsDropDuplicatesAndGrow) {
    admins list{};
    int capacity = 2;
    list.adminIds = static_cast<int *>(calloc(2, sizeof(int)));
    list.adminGIds = static_cast<int *>(calloc(2, sizeof(int)));
    list.adminNames = static_cast<char **>(calloc(2, sizeof(char *)));
    conftest::LogCapture log;
    EXPECT_EQ(putInLists("root", &list, &capacity, "for test"), 0);
    // A duplicate counts as success: it is logged, the result is 0 and `nAdmins` stays 1.
    EXPECT_EQ(putInLists("root", &list, &capacity, "for test"), 0);
    EXPECT_EQ(log.count("putInLists: Duplicate user name <root> for test; ignored"), 1);
    EXPECT_EQ(list.nAdmins, 1);
    EXPECT_EQ(list.adminIds[0], 0);
    // A name the system does not know is still added, with -1 for both ids, so an id has to be
    // checked before use. The test relies on no such user existing on the machine.
    EXPECT_EQ(putInLists("nosuchuser-xq", &list, &capacity, "for test"), 0);
    EXPECT_EQ(capacity, 4);
    EXPECT_EQ(list.adminIds[1], -1);
    EXPECT_EQ(list.adminGIds[1], -1);
    EXPECT_EQ(isInlist(list.adminNames, "nosuchuser-xq", 2), 1);
    // The last argument is the number of entries searched. The name is at index 1, so a search of
    // one entry does not see it.
    EXPECT_EQ(isInlist(list.adminNames, "nosuchuser-xq", 1), 0);
    for (int i = 0; i < list.nAdmins; ++i) free(list.adminNames[i]);
    free(list.adminNames);
    free(list.adminIds);
    free(list.adminGIds);
}

TEST_F(Sections, BeginSearchOverAConditionalHandle) {
    std::string path = dir.write("c.conf", "#if A\nBegin X\n#else\nstray words\nBegin Y\n#endif\nk=1\nEnd\n");
    confHandle *h = vq_getconf(path.c_str());
    ASSERT_NE(h, nullptr);
    conftest::LogCapture log;
    int n = 0;
    char *rest = getBeginLine_conf(h, &n);
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, " Y");
    EXPECT_TRUE(
        log.has("Line 4 file " + path + " <stray words> is incorrect, expect 'Begin' keyword, ignored."))
        << log.text();
    doSkipSection_conf(h, &n, "c.conf", "y");
    EXPECT_TRUE(log.has("c.conf(8): Section ended without section name, ignored"));
    EXPECT_EQ(getBeginLine_conf(h, &n), nullptr);
    EXPECT_EQ(getBeginLine_conf(nullptr, &n), nullptr);
    vq_freeconf(h);
}

}  // namespace
