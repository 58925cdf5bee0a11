// Option scanning against templates, its messages, and the version option.
#include "base/runtime/option_scanner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// An argv that outlives the scanner calls.
struct Args {
    // The words move into store before any pointer is taken, so each pointer refers to the final
    // string. The closing null gives the array the shape of a real argv. store must not grow or be
    // replaced afterwards, and a copied Args would still point into the strings of the one it was
    // copied from.
    explicit Args(std::vector<std::string> words) : store(std::move(words)) {
        for (auto &w : store) ptrs.push_back(w.data());
        ptrs.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(store.size()); }
    char **argv() { return ptrs.data(); }
    std::vector<std::string> store;
    std::vector<char *> ptrs;
};

struct ScanCase {
    std::vector<std::string> args;  // after "prog"
    // An error is not nullptr but the string ":", so a case expecting ":" normally has a message
    // as well.
    const char *result;             // nullptr: no option left
    const char *arg;                // optarg, nullptr for none
    // Counted from a start of 1: an argument in the same word gives 2, one in the next word gives
    // 3, and an error leaves 1.
    int optindAfter;
    const char *message;            // written to the buffer, "" for none
};

// Each entry is a name closed by ':' when it takes an argument or by '|' when it takes none. The
// order matters: oo stands before o, so "-oo" is the option oo, while "-ox" falls through to o
// with "x".
const char kTemplate[] = "J:oo|o:h|";

TEST(OptionScannerGetopt, TemplateCases) {
    const ScanCase cases[] = {
        {{"-Jabc"}, "J", "abc", 2, ""},
        {{"-J", "abc"}, "J", "abc", 3, ""},
        {{"-J"}, ":", nullptr, 1, "prog: option requires an argument -- J\n"},
        {{"-oo"}, "oo", nullptr, 2, ""},
        {{"-ox"}, "o", "x", 2, ""},
        {{"-o", "x"}, "o", "x", 3, ""},
        {{"-h"}, "h", nullptr, 2, ""},
        {{"-hx"}, ":", nullptr, 1, "prog: option cannot have an argument -- h\n"},
        {{"-z"}, ":", nullptr, 1, "prog: illegal option -- z\n"},
        {{"-"}, ":", nullptr, 1, "prog: illegal option -- -\n"},
        {{"--"}, nullptr, nullptr, 2, ""},
        {{"--whatever", "-h"}, nullptr, nullptr, 2, ""},
        {{"operand", "-h"}, nullptr, nullptr, 1, ""},
        {{}, nullptr, nullptr, 1, ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words{"prog"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(words.size() > 1 ? words[1] : "(none)");
        Args a(words);
        char buf[MY_GETOPT_MSG_SIZE] = "";
        char *sink = buf;
        // optind is a global that the previous case has moved, so each case has to set it back to
        // the first word after the program name.
        optind = 1;
        // A leftover value shows that the scanner itself clears optarg for options without an
        // argument and for errors.
        optarg = const_cast<char *>("stale");
        char *r = my_getopt(a.argc(), a.argv(), kTemplate, &sink);
        if (c.result == nullptr) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_STREQ(r, c.result);
            if (c.arg == nullptr) {
                EXPECT_EQ(optarg, nullptr);
            } else {
                EXPECT_STREQ(optarg, c.arg);
            }
        }
        EXPECT_EQ(optind, c.optindAfter);
        EXPECT_STREQ(buf, c.message);
    }
}

TEST(OptionScannerGetopt, ScansAWholeLineInTemplateOrder) {
    Args a({"prog", "-oo", "-Jname", "-o", "v", "-h", "file", "-h"});
    optind = 1;
    std::vector<std::string> seen;
    // The loop ends only on nullptr. An error returns ":" without moving optind, so the line
    // scanned here must hold nothing but options the template accepts.
    while (char *r = my_getopt(a.argc(), a.argv(), kTemplate, nullptr)) {
        seen.push_back(std::string(r) + "=" + (optarg ? optarg : "-"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"oo=-", "J=name", "o=v", "h=-"}));
    // Index 6 is "file", the first operand. Scanning stops there, so the second "-h" is not
    // reported.
    EXPECT_EQ(optind, 6);

    // The first entry that fits wins: with the prefix first, -oo is -o with "o".
    Args b({"prog", "-oo"});
    optind = 1;
    EXPECT_STREQ(my_getopt(b.argc(), b.argv(), "o:oo|", nullptr), "o");
    EXPECT_STREQ(optarg, "o");

    Args d({"prog", "-"});
    optind = 1;
    // A lone dash is an option only when the template names it; with kTemplate the same word is an
    // illegal option.
    EXPECT_STREQ(my_getopt(d.argc(), d.argv(), "x|-|", nullptr), "-");
    EXPECT_EQ(optind, 2);
}

TEST(OptionScannerGetopt, BadTemplatesAndArguments) {
    Args a({"prog", "-q"});
    // Standard error is captured to show that a null sink keeps the errors below silent.
    vqtest::CaptureFd err(2);
    optind = 1;
    EXPECT_EQ(my_getopt(a.argc(), a.argv(), nullptr, nullptr), nullptr);
    EXPECT_STREQ(my_getopt(a.argc(), a.argv(), "q", nullptr), ":");  // no terminator
    EXPECT_STREQ(my_getopt(a.argc(), a.argv(), "a|q", nullptr), ":");
    EXPECT_EQ(optind, 1);
    EXPECT_EQ(my_getopt(0, a.argv(), kTemplate, nullptr), nullptr);
    EXPECT_EQ(my_getopt(2, nullptr, kTemplate, nullptr), nullptr);
    optind = -1;
    EXPECT_EQ(my_getopt(a.argc(), a.argv(), kTemplate, nullptr), nullptr);
    EXPECT_EQ(err.text(), "");

    // A null buffer pointer behind the sink means standard error.
    optind = 1;
    char *noBuffer = nullptr;
    EXPECT_STREQ(my_getopt(a.argc(), a.argv(), kTemplate, &noBuffer), ":");
    EXPECT_EQ(err.text(), "prog: illegal option -- q\n");
}

TEST(OptionScannerGetopt, NamesAreCutToFifteenCharacters) {
    Args a({"prog", "-abcdefghijklmnopqrXYZ", "-abcdefghijklmnopqr"});
    const char *tmpl = "abcdefghijklmnopqr:";
    optind = 1;
    // Only the returned name is cut. Matching uses all 18 letters, which is why the argument is
    // "XYZ" and not "pqrXYZ".
    EXPECT_STREQ(my_getopt(a.argc(), a.argv(), tmpl, nullptr), "abcdefghijklmno");
    EXPECT_STREQ(optarg, "XYZ");
    // The last word is the bare name with no word after it, so its required argument is missing.
    EXPECT_STREQ(my_getopt(a.argc(), a.argv(), tmpl, nullptr), ":");
}

TEST(OptionScannerGetopt, LongMessageIsCutToTheBuffer) {
    // The program name alone is longer than the buffer, so the cut falls inside it and the message
    // is nothing but 'p'.
    std::string longName(3 * MY_GETOPT_MSG_SIZE, 'p');
    std::string longOpt = "-" + std::string(2 * MY_GETOPT_MSG_SIZE, 'z');
    Args a({longName, longOpt});
    // Guard bytes after the buffer show any overrun.
    std::vector<char> area(MY_GETOPT_MSG_SIZE + 64, '#');
    char *sink = area.data();
    optind = 1;
    EXPECT_STREQ(my_getopt(a.argc(), a.argv(), kTemplate, &sink), ":");
    std::string msg(area.data());
    // One byte of the buffer goes to the terminating null.
    EXPECT_EQ(msg.size(), static_cast<size_t>(MY_GETOPT_MSG_SIZE - 1));
    EXPECT_EQ(msg.substr(0, 3), "ppp");
    for (size_t i = MY_GETOPT_MSG_SIZE; i < area.size(); i++) ASSERT_EQ(area[i], '#') << i;
}

TEST(OptionScannerVersion, RecordsCommandName) {
    vqtest::EnvGuard env;
    // With the variable removed first, the value found later must come from the call.
    env.unset("VQD_INVOKE_CMD");
    // "-V" is not the first argument here, so the call returns and records the name without its
    // directory.
    Args a({"/usr/local/bin/cmd", "-x", "-V"});
    vq_checkOptionV(a.argc(), a.argv());
    ASSERT_NE(getenv("VQD_INVOKE_CMD"), nullptr);
    EXPECT_STREQ(getenv("VQD_INVOKE_CMD"), "cmd");

    Args b({"plain"});
    vq_checkOptionV(b.argc(), b.argv());
    EXPECT_STREQ(getenv("VQD_INVOKE_CMD"), "plain");
    // With no arguments there is no name to record, and the earlier value stays.
    vq_checkOptionV(0, nullptr);
    EXPECT_STREQ(getenv("VQD_INVOKE_CMD"), "plain");
}

// The exit happens in a child process, so the test program goes on. EXPECT_EXIT matches the
// pattern against standard error, which is where the banner has to be written.
TEST(OptionScannerVersion, DashVFirstPrintsBannerAndExits) {
    Args a({"/usr/local/bin/cmd", "-V", "more"});
    // Release, build and date; two notice lines; an empty line; the platform.
    EXPECT_EXIT(vq_checkOptionV(a.argc(), a.argv()), testing::ExitedWithCode(0),
                "^VQ Client [0-9.]+, build [0-9]+, [^\n]+\n[^\n]+\n[^\n]+\n\n  binary type: linux-[a-z0-9_]+\n$");
}

}  // namespace
