// The administration shell: qzctl run as a program (usage, version, help,
// one-shot and prompt modes, aliases), and the word splitter, option scanner,
// yes/no question and table look-up in process.
#include "cmd/qzctl/admin_shell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/cmd/qzctl/qzctl_harness.h"
#include "tests/support/test_support.h"

namespace {

// The full usage, written from the sub-command table: 32 rows, the hidden
// four left out.
const std::string kFullUsage =
    "\nUsage: qzctl [-h] [-V] [command] [command_options] [command_args]\n\n"
    "    where 'command' is:\n\n"
    "    reconfig    Reconfigure the system\n"
    "    ckconfig    Check configuration files\n"
    "    qopen       Open VQD queues\n"
    "    qclose      Close VQD queues\n"
    "    qact        Activate VQD queues\n"
    "    qinact      Inactivate VQD queues\n"
    "    qhist       Display the history of VQD queues\n"
    "    hopen       Open hosts\n"
    "    hclose      Close hosts\n"
    "    hrestart    Restart slave batch daemon on hosts\n"
    "    hshutdown   Shut down slave batch daemon on hosts\n"
    "    hstartup    Start up slave batch daemon on hosts\n"
    "    hhist       Display the history of hosts\n"
    "    hbdhist     Display the history of the master batch daemon\n"
    "    hist        Display the history of queues, hosts and hubd\n"
    "    hbddebug    Debug master batch daemon\n"
    "    hbdtime     Timing master batch daemon\n"
    "    hbdrestart  Restart a new hubd\n"
    "    nbddebug    Debug slave batch daemon\n"
    "    nbdtime     Timing slave batch daemon\n"
    "    help        Get help on commands\n"
    "    ?           Get help on commands\n"
    "    quit        Quit\n"
    "    schddebug   Debug scheduler daemon\n"
    "    schdtime    Timing scheduler daemon\n"
    "    diagnose    Diagnose pending jobs and query requests\n"
    "    hghostadd   Add dynamic host(s) into a host group\n"
    "    hghostdel   Delete dynamic host(s) from a host group\n"
    "    perfmon     Monitor performance metrics of a batch system\n"
    "    showconf    Display all configured parameters and their values set in vqd.conf or ruk.conf for hubd and "
    "noded\n"
    "    perflog     Performance metrics logging of the master batch daemon\n"
    "    showstatus  Display current overview of VQD hubd runtime information\n";

// help without words: the 32 listed names, six to a line.
const std::string kHelpList =
    "\nCommands are : \n\n"
    "reconfig    ckconfig    qopen       qclose      qact        qinact      \n"
    "qhist       hopen       hclose      hrestart    hshutdown   hstartup    \n"
    "hhist       hbdhist     hist        hbddebug    hbdtime     hbdrestart  \n"
    "nbddebug    nbdtime     help        ?           quit        schddebug   \n"
    "schdtime    diagnose    hghostadd   hghostdel   perfmon     showconf    \n"
    "perflog     showstatus  \n\n"
    "Try help command... to get details. \n\n";

const std::string kP = qzt::kQzctl;  // argv[0] in one-shot messages

struct ProgCase {
    const char *what;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
    int status;
};

TEST(QzctlProgram, OneShotAndPromptCases) {
    qzt::Site site;
    const ProgCase cases[] = {
        {"-h", {"-h"}, "", "", kFullUsage, 255},
        {"-h with a sub-command", {"-h", "reconfig"}, "", "", kFullUsage, 255},
        {"help grltime (hidden, still has help)",
         {"help", "grltime"},
         "",
         "",
         "Usage:    grltime     [-l timing_level] [-f logfile_name] [-o]\nFunction: Timing global policy daemon\n\n",
         0},
        {"help lists 32 names", {"help"}, "", "", kHelpList, 0},
        {"? is help; q is quit; unknown names",
         {"?", "q", "nosuch", "hbdrestart"},
         "",
         "",
         "Usage:    quit        \nFunction: Quit\n\nInvalid command <nosuch>\n\n"
         "Usage:    hbdrestart  [-C comment] [-v] [-f] [-p]\nFunction: Restart a new hubd\n\n",
         0},
        {"q", {"q"}, "", "", "", 0},
        {"quit ignores its words", {"quit", "x"}, "", "", "", 0},
        {"unknown one-shot word", {"nosuch", "x"}, "", "", "Invalid command <nosuch> \n" + kFullUsage, 255},
        {"names are case-sensitive", {"QUIT"}, "", "", "Invalid command <QUIT> \n" + kFullUsage, 255},
        {"grouped option letters are one option",
         {"reconfig", "-fv"},
         "",
         "",
         kP + ": illegal option -- fv\nUsage:    reconfig    [-v] [-f]\n",
         254},
        {"-p belongs to hbdrestart only",
         {"ckconfig", "-p"},
         "",
         "",
         kP + ": illegal option -- p\nUsage:    ckconfig    [-v]\n",
         254},
        {"-C as the last word",
         {"hbdrestart", "-C"},
         "",
         "",
         kP + ": option requires an argument -- C\nUsage:    hbdrestart  [-C comment] [-v] [-f] [-p]\n",
         254},
        {"a comment with a newline",
         {"hbdrestart", "-C", "a\nb"},
         "",
         "",
         "Usage:    hbdrestart  [-C comment] [-v] [-f] [-p]\n",
         254},
        {"words after the options", {"reconfig", "-f", "x"}, "", "", "Usage:    reconfig    [-v] [-f]\n", 254},
        // Prompt mode.
        {"blank lines, an unknown word, end of input",
         {},
         "\n   \nfoo\n",
         "qzctl>qzctl>qzctl>qzctl>\n",
         "Invalid command <foo>. Try help\n",
         255},
        {"a quoted word is kept whole",
         {},
         "help \"re config\" quit\n",
         "qzctl>qzctl>\n",
         "Invalid command <re config>\n\nUsage:    quit        \nFunction: Quit\n\n",
         255},
        {"a quote inside a word cuts it; empty quotes give an empty word",
         {},
         "help ab\"cd \"\"\n",
         "qzctl>qzctl>\n",
         "Invalid command <ab>\n\nInvalid command <cd>\n\nInvalid command <>\n\n",
         255},
        {"scanner messages name the sub-command at the prompt; quit ends with 0",
         {},
         "reconfig -fv\n\tq\n",
         "qzctl>qzctl>",
         "reconfig: illegal option -- fv\nUsage:    reconfig    [-v] [-f]\n",
         0},
        {"a line of 600 characters is one command",
         {},
         std::string(591, ' ') + "help quit\n",
         "qzctl>qzctl>\n",
         "Usage:    quit        \nFunction: Quit\n\n",
         255},
        {"a line without end at end of input", {}, "q", "qzctl>", "", 0},
    };
    for (const auto &c : cases) {
        qzt::Result r = qzt::run(site, c.args, c.input);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

TEST(QzctlProgram, VersionBannerFromEveryVersionOption) {
    qzt::Site site;
    qzt::Result plain = qzt::run(site, {"-V"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err.rfind("VQ Client ", 0), 0u) << plain.err;
    // -V first wins over a sub-command; -V inside grouped letters is the
    // program's own option scan.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"-V", "hist"}, {"-VX", "hist"}}) {
        qzt::Result r = qzt::run(site, args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, plain.err) << args[0];
    }
}

TEST(QzctlProgram, UnknownProgramOptionPrintsTheFullUsage) {
    qzt::Site site;
    qzt::Result r = qzt::run(site, {"-x", "reconfig"});
    EXPECT_EQ(r.status, 255);
    // The system parser's own complaint comes first; its wording is not ours.
    ASSERT_GE(r.err.size(), kFullUsage.size());
    EXPECT_EQ(r.err.substr(r.err.size() - kFullUsage.size()), kFullUsage);
    EXPECT_NE(r.err.size(), kFullUsage.size());
}

TEST(QzctlProgram, UnclosedQuoteEndsThePromptWithTheSyntaxError) {
    qzt::Site site;
    qzt::Result r = qzt::run(site, {}, "help \"abc\nquit\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "qzctl>");
    // Printed through the base error printer: the text, then ": " and the
    // base library's error text.
    EXPECT_EQ(r.err.rfind("Syntax Error of line parameter! \n: ", 0), 0u) << r.err;
}

TEST(QzctlProgram, OnlyTheFirstHundredWordsOfALineAreUsed) {
    qzt::Site site;
    std::string line = "help";
    std::string want;
    for (int i = 1; i <= 119; i++) {
        line += " w" + std::to_string(i);
        if (i <= 99) want += "Invalid command <w" + std::to_string(i) + ">\n\n";
    }
    qzt::Result r = qzt::run(site, {}, line + "\n");
    EXPECT_EQ(r.err, want);
    EXPECT_EQ(r.status, 255);
}

TEST(QzctlProgram, StartUpFailureIsReportedWithTheLibraryPrefix) {
    qzt::Site site(0, "VQB_SHAREDIR");
    qzt::Result r = qzt::run(site, {"help"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "vqb_init: VQB_SHAREDIR not defined\n");
}

// A vqd.conf that is a named pipe is refused at once as an unreadable file.
TEST(QzctlProgram, ConfigurationFileThatIsNoFileIsRefusedAtOnce) {
    qzt::Site site;
    site.fifoInPlace("vqd.conf");
    qzt::Result r = qzt::run(site, {"help"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(qzt::lastLine(r.err), "vqb_init: Failed in an VQD library call: Unable to open file vqd.conf")
        << r.err;
}

TEST(QzctlProgram, AliasNames) {
    qzt::Site site;
    vqtest::TempDir links;
    std::string qctl = qzt::alias(links, "qzqctl");
    std::string reload = qzt::alias(links, "qzreload");
    std::string renew = qzt::alias(links, "qzrenew");
    const std::string qUsage = "Usage: qzqctl [-h] [-V] -e|-d|-a|-i queue_name ...\n";
    struct Case {
        const char *what;
        std::string argv0;
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {"two operations", qctl, {"-e", "-d", "q1"},
         "Command syntax error: more than one of -e, -d, -a or -i are specified.\n" + qUsage, 255},
        {"no queue name", qctl, {"-e"}, "Command syntax error: queue name must be provided.\n" + qUsage, 255},
        {"no operation", qctl, {"q1"}, "Command syntax error: one of -e, -d, -a or -i must be specified.\n" + qUsage,
         255},
        {"-h", qctl, {"-h"}, qUsage, 255},
        {"qzreload -h", reload, {"-h"}, "Usage: qzreload [-h] [-V]\n ", 255},
        {"qzrenew -h", renew, {"-h"}, "Usage: qzrenew [-h] [-V] [host_name ...]\n", 255},
    };
    for (const auto &c : cases) {
        qzt::Result r = qzt::run(site, c.args, "", {}, c.argv0);
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
    qzt::Result v = qzt::run(site, {"-V"}, "", {}, qctl);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.err.rfind("VQ Client ", 0), 0u);
}

// ---- In process ----

struct Recorded {
    std::vector<std::string> words;
    int optindSeen = -1;
    int calls = 0;
};
Recorded g_rec;
int recordWords(int argc, char **argv) {
    g_rec.calls++;
    g_rec.optindSeen = optind;
    g_rec.words.assign(argv, argv + argc);
    EXPECT_EQ(argv[argc], nullptr);
    return 0;
}

TEST(ParseAndDo, WordSplitting) {
    struct Case {
        std::string line;
        std::vector<std::string> words;  // empty: the function is not called
    } cases[] = {
        {"", {}},
        {" \t\r\v\f\n", {}},
        {"hopen \"host one\" third\n", {"hopen", "host one", "third"}},
        {"ab\"cd ef\n", {"ab", "cd", "ef"}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"x y\"z w", {"x y", "z", "w"}},
        {"  lead\ttab  ", {"lead", "tab"}},
        {"q", {"q"}},
    };
    for (const auto &c : cases) {
        g_rec = {};
        std::string buf = c.line;
        optind = 7;
        parseAndDo(buf.data(), recordWords);
        if (c.words.empty()) {
            EXPECT_EQ(g_rec.calls, 0) << c.line;
            continue;
        }
        EXPECT_EQ(g_rec.calls, 1) << c.line;
        EXPECT_EQ(g_rec.words, c.words) << c.line;
        EXPECT_EQ(g_rec.optindSeen, 1) << c.line;
    }
}

TEST(ParseAndDo, AtMostAHundredWordsAndTheRestIgnored) {
    g_rec = {};
    std::string line;
    for (int i = 0; i < 100; i++) line += "w ";
    line += "\"unclosed";  // beyond the hundredth word: never looked at
    parseAndDo(line.data(), recordWords);
    EXPECT_EQ(g_rec.words.size(), 100u);
}

TEST(ParseAndDoDeathTest, UnclosedQuoteEndsTheProgram) {
    std::string line = "help \"abc\n";
    EXPECT_EXIT(parseAndDo(line.data(), recordWords), ::testing::ExitedWithCode(255),
                "Syntax Error of line parameter! \n: ");
    std::string lone = "help \"\n";
    EXPECT_EXIT(parseAndDo(lone.data(), recordWords), ::testing::ExitedWithCode(255), "Syntax Error");
}

TEST(MyGetOpt, ScansWholeNames) {
    struct Step {
        const char *ret;  // expected name, ":" for the error marker, null for the end
        int optind;
        const char *optarg;
    };
    struct Case {
        std::vector<std::string> argv;
        const char *opts;
        std::vector<Step> steps;
        std::string err;
    } cases[] = {
        {{"p", "-f", "-v", "x"}, "f|v|F|", {{"f", 2, nullptr}, {"v", 3, nullptr}, {nullptr, 3, nullptr}}, ""},
        {{"p", "-fv"}, "f|v|F|", {{":", 1, nullptr}}, "p: illegal option -- fv\n"},
        {{"p", "-C", "hello", "-p"},
         "f|v|C:p|F|",
         {{"C", 3, "hello"}, {"p", 4, nullptr}, {nullptr, 4, nullptr}},
         ""},
        {{"p", "-C", "-x"}, "f|v|C:p|F|", {{"C", 3, "-x"}}, ""},
        {{"p", "-C"}, "f|v|C:p|F|", {{":", 1, nullptr}}, "p: option requires an argument -- C\n"},
        {{"p", "--", "-f"}, "f|", {{nullptr, 2, nullptr}}, ""},
        {{"p", "--x", "-f"}, "f|", {{nullptr, 2, nullptr}}, ""},
        {{"p", "x", "-f"}, "f|", {{nullptr, 1, nullptr}}, ""},
        {{"p", "-"}, "f|-|", {{"-", 2, nullptr}}, ""},
        {{"p", "-"}, "f|", {{":", 1, nullptr}}, "p: illegal option -- -\n"},
        {{"p", "-long", "v"}, "l|long:", {{"long", 3, "v"}}, ""},
        {{"p", "-l"}, "long|", {{":", 1, nullptr}}, "p: illegal option -- l\n"},
        // A malformed option string still yields its names ("t", "", "f").
        {{"p", "-t", "a", "-f", "b"}, "t:|f:", {{"t", 3, "a"}, {"f", 5, "b"}}, ""},
        {{"p"}, "f|", {{nullptr, 1, nullptr}}, ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = c.argv;
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        optind = 1;
        vqtest::CaptureFd err(2);
        for (const auto &s : c.steps) {
            optarg = const_cast<char *>("stale");
            char *got = myGetOpt(static_cast<int>(words.size()), argv.data(), c.opts);
            if (s.ret == nullptr)
                EXPECT_EQ(got, nullptr) << c.opts << " " << c.argv.at(1 % c.argv.size());
            else
                EXPECT_STREQ(got, s.ret) << c.opts;
            EXPECT_EQ(optind, s.optind) << c.opts;
            if (s.optarg == nullptr)
                EXPECT_EQ(optarg, nullptr) << c.opts;
            else
                EXPECT_STREQ(optarg, s.optarg) << c.opts;
        }
        EXPECT_EQ(err.text(), c.err) << c.opts;
    }
}

TEST(MyGetOpt, OptionStringIsReadUpTo255Characters) {
    std::string opts;
    for (int i = 0; i < 127; i++) opts += "a|";  // 254 characters
    std::string longOpts = opts + "zz|";          // "zz" straddles the limit
    std::string okOpts = opts.substr(2) + "z|";   // "z|" ends at 254
    char p[] = "p", z[] = "-z", zz[] = "-zz";
    char *argvZ[] = {p, z, nullptr};
    char *argvZZ[] = {p, zz, nullptr};
    optind = 1;
    EXPECT_STREQ(myGetOpt(2, argvZ, okOpts.c_str()), "z");
    vqtest::CaptureFd err(2);
    optind = 1;
    EXPECT_STREQ(myGetOpt(2, argvZZ, longOpts.c_str()), ":");
    EXPECT_EQ(err.text(), "p: illegal option -- zz\n");
}

// Runs getConfirm on `input` as standard input; the answer and how often the
// question was asked.
std::pair<int, int> confirm(const std::string &input) {
    vqtest::TempDir d;
    std::string path = d.write("in", input);
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    dup2(fd, 0);
    close(fd);
    clearerr(stdin);
    vqtest::CaptureFd out(1);
    int answer = getConfirm("Q? ");
    std::string asked = out.text();
    int times = 0;
    for (size_t at = asked.find("Q? "); at != std::string::npos; at = asked.find("Q? ", at + 1)) times++;
    EXPECT_EQ(asked.size(), static_cast<size_t>(times) * 3) << input;
    return {answer, times};
}

TEST(GetConfirm, AcceptsOneLetterAndAsksAgainOtherwise) {
    struct Case {
        std::string input;
        int answer;
        int asked;
    } cases[] = {
        {"y\n", 1, 1},       {"Y\n", 1, 1},        {"   y\n", 1, 1},  {"n\n", 0, 1},
        {"N", 0, 1},         {"", 0, 1},           {"yes\ny\n", 1, 2}, {"\nn\n", 0, 2},
        {"y \nY\n", 1, 2},   {"\ty\nn\n", 0, 2},   {"x\n", 0, 2},
    };
    for (const auto &c : cases) {
        auto [answer, asked] = confirm(c.input);
        EXPECT_EQ(answer, c.answer) << c.input;
        EXPECT_EQ(asked, c.asked) << c.input;
    }
}

TEST(AdminCmdIndex, ExactNamesAndQForQuit) {
    struct Case {
        const char *name;
        int row;
    } cases[] = {{"reconfig", 0}, {"q", 22}, {"quit", 22}, {"?", 21}, {"grltime", 35},
                 {"Quit", -1},    {"", -1},  {"reconf", -1}, {nullptr, -1}};
    for (const auto &c : cases) EXPECT_EQ(adminCmdIndex(c.name, adminCmdTable.names), c.row) << c.row;
    EXPECT_EQ(isInternalCommand("grlckconfig"), 1);
    EXPECT_EQ(isInternalCommand("grltime"), 1);
    EXPECT_EQ(isInternalCommand("hbdtime"), 0);
}

}  // namespace
