// Asked host and cluster lists. Names that resolve without DNS are address
// literals and "localhost"; ".invalid" names never resolve. No information
// daemon runs, so no word is taken for a cluster name.
#include "base/conf/asked_hosts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/runtime/vq_errno.h"

namespace {

std::vector<std::string> words(char **list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.emplace_back(list[i]);
    return out;
}

using Words = std::vector<std::string>;

TEST(AskedHosts, SplitsWithoutExpandingBrackets) {
    struct Row {
        const char *text;
        Words want;
    };
    const Row rows[] = {
        {"", {}},
        {" \t ", {}},
        {"hostA[1-4] hostB", {"hostA[1-4]", "hostB"}},
        {"hostA[1 - 4]", {"hostA[1-4]"}},
        {"  grp1 hostA[1-2,5]  nosuchhost.invalid ", {"grp1", "hostA[1-2,5]", "nosuchhost.invalid"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        char **list = nullptr;
        int n = -1, bad = -1;
        EXPECT_EQ(getAskedHosts_(r.text, &list, &n, &bad, 0), 0);
        EXPECT_EQ(words(list, n), r.want);
        EXPECT_EQ(bad, 0);
    }
}

TEST(AskedHosts, NullTextIsEmpty) {
    char **list = nullptr;
    int n = -1;
    EXPECT_EQ(getAskedHosts_(nullptr, &list, &n, nullptr, 1), 0);
    EXPECT_EQ(n, 0);
    EXPECT_NE(list, nullptr);
}

TEST(AskedHosts, ResolvesToOfficialNamesButKeepsBracketWords) {
    char **list = nullptr;
    int n = 0, bad = -1;
    EXPECT_EQ(getAskedHosts_("LOCALHOST nosuch[1-2].invalid 127.0.0.1", &list, &n, &bad, 1), 0);
    EXPECT_EQ(words(list, n), (Words{"localhost", "nosuch[1-2].invalid", "127.0.0.1"}));
    EXPECT_EQ(bad, 0);
}

TEST(AskedHosts, UnresolvedNameFailsWith46AndStillReturnsAllWords) {
    char **list = nullptr;
    int n = 0, bad = -1;
    vqerrno = 0;
    EXPECT_EQ(getAskedHosts_("localhost 127.0.0.1 nosuchhost.invalid alsobad.invalid", &list, &n, &bad, 1), -1);
    EXPECT_EQ(vqerrno, 46);
    EXPECT_EQ(bad, 2);
    EXPECT_EQ(words(list, n), (Words{"localhost", "127.0.0.1", "nosuchhost.invalid", "alsobad.invalid"}));
}

TEST(AskedHosts, WordsAreCutTo256UnlessBracketed) {
    const std::string longName(300, 'h');
    const std::string longBracket = std::string(290, 'b') + "[1-9]";
    const std::string text = longName + " " + longBracket;
    char **list = nullptr;
    int n = 0, bad = -1;
    EXPECT_EQ(getAskedHosts_(text.c_str(), &list, &n, &bad, 0), 0);
    EXPECT_EQ(words(list, n), (Words{std::string(256, 'h'), longBracket}));
}

// A word too long for the word reader is never read as two words: the list
// is refused, so no name the user never wrote is asked for.
TEST(AskedHosts, WordTooLongToReadWholeRefusesTheList) {
    const std::string longWord(4095, 'x');
    for (const std::string &text : {longWord + "hostB hostC", longWord + "[1-2]hostB hostC"}) {
        SCOPED_TRACE(text.substr(4090));
        char **list = nullptr;
        int n = -1;
        vqerrno = 0;
        EXPECT_EQ(getAskedHosts_(text.c_str(), &list, &n, nullptr, 0), -1);
        EXPECT_EQ(vqerrno, 122);
        EXPECT_EQ(n, -1);
        vqerrno = 0;
        EXPECT_EQ(getAskedClusters_(text.c_str(), &list, &n), -1);
        EXPECT_EQ(vqerrno, 122);
        EXPECT_EQ(n, -1);
    }
    // The longest word the reader takes whole is a host word still.
    const std::string bracketed = std::string(4090, 'b') + "[1-2]";
    char **list = nullptr;
    int n = -1;
    EXPECT_EQ(getAskedHosts_((bracketed + " hostC").c_str(), &list, &n, nullptr, 0), 0);
    EXPECT_EQ(words(list, n), (Words{bracketed, "hostC"}));
}

TEST(AskedHosts, ArrayGrowsPastItsFirstRoom) {
    std::string text;
    Words want;
    for (int i = 0; i < 200; ++i) {
        want.push_back("h" + std::to_string(i));
        text += want.back() + " ";
    }
    char **list = nullptr;
    int n = 0;
    EXPECT_EQ(getAskedHosts_(text.c_str(), &list, &n, nullptr, 0), 0);
    EXPECT_EQ(words(list, n), want);
}

TEST(AskedHosts, SecondArrayHandedOverSurvivesNextCall) {
    char **first = nullptr, **kept = nullptr, **third = nullptr;
    int n1 = 0, n2 = 0, n3 = 0;
    ASSERT_EQ(getAskedHosts_("a b", &first, &n1, nullptr, 0), 0);
    ASSERT_EQ(getAskedHosts2_("c d e", &kept, &n2, nullptr, 0), 0);
    ASSERT_EQ(getAskedHosts_("f", &third, &n3, nullptr, 0), 0);
    EXPECT_EQ(words(kept, n2), (Words{"c", "d", "e"}));
    EXPECT_EQ(words(third, n3), (Words{"f"}));
    for (int i = 0; i < n2; ++i) free(kept[i]);
    free(kept);
    // The module's array is released by the next call (the sanitizer build
    // reports a leak or a double free otherwise).
    ASSERT_EQ(getAskedHosts_("g", &third, &n3, nullptr, 0), 0);
    EXPECT_EQ(words(third, n3), (Words{"g"}));
}

TEST(AskedHosts, MissingOutArgumentsFailWith3) {
    char **list = nullptr;
    int n = 0;
    vqerrno = 0;
    EXPECT_EQ(getAskedHosts_("a", nullptr, &n, nullptr, 0), -1);
    EXPECT_EQ(vqerrno, 3);
    vqerrno = 0;
    EXPECT_EQ(getAskedHosts2_("a", &list, nullptr, nullptr, 0), -1);
    EXPECT_EQ(vqerrno, 3);
    vqerrno = 0;
    EXPECT_EQ(getAskedClusters_("a", nullptr, &n), -1);
    EXPECT_EQ(vqerrno, 3);
}

TEST(AskedClusters, SplitsAndCutsWithoutLookups) {
    const std::string longName(300, 'c');
    const std::string text = "c1  nosuch.invalid\t" + longName + " ";
    char **list = nullptr;
    int n = -1;
    EXPECT_EQ(getAskedClusters_(text.c_str(), &list, &n), 0);
    EXPECT_EQ(words(list, n), (Words{"c1", "nosuch.invalid", std::string(256, 'c')}));
    EXPECT_EQ(getAskedClusters_("", &list, &n), 0);
    EXPECT_EQ(n, 0);
}

}  // namespace
