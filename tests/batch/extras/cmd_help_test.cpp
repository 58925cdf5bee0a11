// Per-option help of the batch commands.
#include "batch/extras/cmd_help.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const cmdHelpEntry kTable[] = {
    {"", "", "\nusage of the command\n"},
    {"-I | -Ip | -Is | -tty", "", "\n[interactive]\n"},
    {"-q", "", "\n[queue]\n"},
    {" -Is|-x ", "", "\n[second Is]\n"},
    {nullptr, nullptr, nullptr},
};

struct Shown {
    int rc;
    std::string err;
};

Shown show(const char *option, const cmdHelpEntry *table = kTable) {
    testing::internal::CaptureStderr();
    const int rc = vqbPrintCommandHelpMsg(option, table);
    return {rc, testing::internal::GetCapturedStderr()};
}

}  // namespace

TEST(CmdHelp, OptionNamesMatchByFirstWordExactly) {
    struct Case {
        const char *names;
        const char *option;
        int expected;
    } cases[] = {
        {"-I | -Ip | -Is | -tty", "-Is", 0},
        {"-I | -Ip | -Is | -tty", "-tty", 0},
        {"-I | -Ip | -Is | -tty", "  -Is extra", 0},  // first word only
        {"-I | -Ip | -Is | -tty", "-i", 1},           // case counts
        {"-I | -Ip | -Is | -tty", "-Ix", 1},
        {"-I|-Ip", "-Ip", 0},
        {"-a\t| -b", "-a", 1},  // a tab belongs to the word
        {"-a\t| -b", "-a\t", 0},
        {"", "-a", 1},
    };
    for (const Case &c : cases) EXPECT_EQ(vqbCmdOptionStrCmp(c.names, c.option), c.expected) << c.names << " / " << c.option;
}

TEST(CmdHelp, PrintsEveryMatchingEntryOrTheUnknownLine) {
    Shown all = show(nullptr);
    EXPECT_EQ(all.rc, 1);
    EXPECT_EQ(all.err, "\nusage of the command\n");

    Shown is = show("-Is");
    EXPECT_EQ(is.rc, 1);
    EXPECT_EQ(is.err, "\n[interactive]\n\n[second Is]\n");

    Shown unknown = show("-i");
    EXPECT_EQ(unknown.rc, 0);
    EXPECT_EQ(unknown.err, "-help: unknown option -i\n\n");

    const cmdHelpEntry onlyDescription[] = {{"", "", "d"}, {nullptr, nullptr, nullptr}};
    Shown none = show("-q", onlyDescription);
    EXPECT_EQ(none.rc, 0);
    EXPECT_EQ(none.err, "-help: unknown option -q\n\n");
}
