// The front end of external scheduler option strings: the length bound, the
// site's switch in vqd.conf, bracket pairing, the quote strip the caller
// sees, the order of the integration checkers, and the taking of the option
// out of an argument vector.
#include "batch/submit/extsched_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/sysconf_dir.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/submit_rec.h"
#include "tests/support/test_support.h"

namespace {

// Each test hands the checker a small option string and compares its result with the text that
// extStrError() then returns. The fixture points the configuration at temporary directories,
// conf() rewrites vqd.conf there, and the next check follows the new text without a reload.
// check() works on a scratch copy because the checker edits its argument in place. The
// extOptHandle tests build an Argv and look at which words are left. An accepted value outlives
// the call, so the cases that must not influence each other run in child processes.
class Front : public ::testing::Test {
protected:
    void SetUp() override {
        vqSysConfDir_ = sys_.path().c_str();
        env_.set("VQD_ENVDIR", conf_.path());
        conf("VQD_ENABLE_EXTSCHEDULER=y\n");
    }
    // Each call replaces the whole file, so conf("") leaves the switch out altogether instead of
    // keeping the line from SetUp.
    void conf(const std::string &lines) {
        conf_.write("vqd.conf", "VQD_CONFDIR=" + conf_.path() + "\nVQD_SERVERDIR=/srv\nVQD_ENABLE_RUK=n\n" + lines);
    }
    // The check of a copy of `text`: result, and the copy after it.
    int check(const std::string &text, std::string *after = nullptr) {
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back('\0');
        const int cc = extSyntaxChk(buf.data());
        // The copy is read up to its terminator, so bytes left behind by a shortened string do not
        // show.
        if (after) *after = buf.data();
        return cc;
    }
    vqtest::TempDir sys_, conf_;
    vqtest::EnvGuard env_;
};

}  // namespace

// A refusal is result 0 together with a message, and both are checked. The second bracket row has
// one bracket of each kind and is still refused, so pairing depends on their order and not just on
// their number.
TEST_F(Front, RefusalsAndTheirTexts) {
    struct Case {
        // A std::string and not a literal, because the first row is built by length: 10241
        // characters, one over the bound.
        std::string text;
        const char *why;
    } cases[] = {
        {std::string(10241, 'a'), "extSyntaxChk: extsched option is too long."},
        {"SLURM[nodes=2", "chkBrackets: \"[\" and \"]\" are not properly matched in \"SLURM[nodes=2\"."},
        {"SLURM]nodes=2[", "chkBrackets: \"[\" and \"]\" are not properly matched in \"SLURM]nodes=2[\"."},
        {"SLURM[nodes=4-2]", "Syntax error, incorrect SLURM option for NODES"},
        {"SLURM[foo=1]", "Syntax error, unknown SLURM option"},
        {"SLURM[nodes=2;nodes=3]", "Syntax error, duplicated SLURM options specified"},
        {"SLURM[constraint=fast||big]", "Syntax error, incorrect SLURM option for CONSTRAINT"},
        {"CPUSET[CPUSET_OPTIONS=CPUSET_POLICY_PAGE]",
         "cpusetSyntaxCheck(): CPUSET_POLICY_PAGE or CPUSET_POLICY_KILL require CPUSET_MEMORY_MANDATORY."},
        {"RMS[RMS_SLOAD;RMS_SNODE]", " rmsSyntaxCheck: Cannot have more than one RMS scheme option in -extsched/-ext. "},
        {"RMS_SNODE;rails=abc", "rmsSyntaxCheck: invalid value for rails."},
        {"PSET[CELL_LIST=7-5,200]", "Syntax error, cell id in PSET CELL_LIST must be between 0 and 127"},
        {"X1[MSP;SSP]", "Syntax error, you cannot specify both MSP and SSP in the X1 external scheduler option"},
        {"x;CRAYLINUX[", "chkBrackets: \"[\" and \"]\" are not properly matched in \"x;CRAYLINUX[\"."},
        // CPUSET runs first: its text wins over SLURM's.
        {"CPU_LIST=x;SLURM[foo=1]", "checkCpuList(): The CPU ID must be a positive integer or 0"},
    };
    for (const Case &c : cases) {
        // The failure message is cut to 40 characters so that the overlong row does not flood the
        // output.
        EXPECT_EQ(check(c.text), 0) << c.text.substr(0, 40);
        EXPECT_STREQ(extStrError(), c.why) << c.text.substr(0, 40);
    }
}

// Only an outer pair of quotes and the blanks around it are removed; the unquoted rows come back
// unchanged. The order of options matters as well: rails=abc passes before RMS_SNODE here, but is
// refused after it in RefusalsAndTheirTexts.
TEST_F(Front, AcceptedStringsLoseTheirQuotes) {
    struct Case {
        const char *text, *after;
    } cases[] = {
        {"SLURM[nodes=2-4;mincpus=2;contiguous=YES]", "SLURM[nodes=2-4;mincpus=2;contiguous=YES]"},
        {"SLURM[nodelist=host[1-3,5],other]", "SLURM[nodelist=host[1-3,5],other]"},
        {"\"SLURM[nodes=2]\"", "SLURM[nodes=2]"},
        {"  \"SLURM[nodes=2]\" \t", "SLURM[nodes=2]"},
        {"CPUSET[CPUSET_NAME=set1;NODE_EX=y]", "CPUSET[CPUSET_NAME=set1;NODE_EX=y]"},
        {"rails=abc;RMS_SNODE", "rails=abc;RMS_SNODE"},
        {"CRAYLINUX[anything;at=all]", "CRAYLINUX[anything;at=all]"},
        {"", ""},
    };
    for (const Case &c : cases) {
        std::string after;
        EXPECT_EQ(check(c.text, &after), 1) << c.text << ": " << extStrError();
        EXPECT_EQ(after, c.after);
        EXPECT_STREQ(extStrError(), "");
    }
    // With the 10241 characters refused above, this fixes the bound at exactly 10240, the
    // terminator not counted.
    EXPECT_EQ(check(std::string(10240, 'a')), 1);  // the longest string passes
}

// The values y, Y and YES turn the switch on, while 1, true and a missing line leave it off.
TEST_F(Front, TheSwitchInVqdConf) {
    const char *off = "     extSyntaxChk: VQD_ENABLE_EXTSCHEDULER not enabled in vqd.conf.";
    struct Case {
        const char *line;
        int cc;
    } cases[] = {{"", 0}, {"VQD_ENABLE_EXTSCHEDULER=1\n", 0}, {"VQD_ENABLE_EXTSCHEDULER=true\n", 0},
                 {"VQD_ENABLE_EXTSCHEDULER=Y\n", 1}, {"VQD_ENABLE_EXTSCHEDULER=YES\n", 1}};
    for (const Case &c : cases) {
        conf(c.line);
        // The empty string passes the other checks, so the result here depends on the switch
        // alone.
        EXPECT_EQ(check(""), c.cc) << c.line;
        // The accepted rows come after refused ones, so an empty text also shows that a passing
        // check clears the earlier message.
        EXPECT_STREQ(extStrError(), c.cc ? "" : off) << c.line;
    }
    // The RMS limits come from the same file.
    conf("VQD_ENABLE_EXTSCHEDULER=y\nVQB_RMS_MAXNUMRAILS=4\n");
    // The configured maximum is itself allowed: with a limit of 4, five rails are refused and four
    // pass.
    EXPECT_EQ(check("RMS[rails=5]"), 0);
    EXPECT_EQ(check("RMS[rails=4]"), 1);
}

// Nothing changes unless the first character after leading blanks is a quote. Once that quote is
// dropped, a closing one goes only if nothing but blanks follows it: "x y" z becomes x y" z, with
// its inner quote kept.
TEST(FrontQuotes, RemoveQuotesForms) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"\"x y\"", "x y"},      {"  \"x y\"  ", "x y"},   {"\"x y", "x y"},
        {"\"x\"y\"", "x\"y"},    {"\"x y\" z", "x y\" z"}, {"z\"x y\"", "z\"x y\""},
        {"plain", "plain"},      {"", ""},
    };
    for (const Case &c : cases) {
        std::string s = c.in;
        removeQuotes(s.data());
        // The string is shortened inside its buffer and s.size() keeps the old length, so the
        // comparison goes through c_str().
        EXPECT_STREQ(s.c_str(), c.out) << c.in;
    }
    // A null pointer must be accepted; the test passes if the call returns.
    removeQuotes(nullptr);
}

namespace {

// An argument vector the handler may rewrite.
struct Argv {
    std::vector<std::string> words;
    // These pointers lead into the strings of words, so an Argv must not be copied: the copy's
    // pointers would still lead into the original.
    std::vector<char *> v;
    int argc;
    explicit Argv(std::vector<std::string> w) : words(std::move(w)) {
        for (std::string &s : words) v.push_back(s.data());
        // The vector ends in a null pointer as main's does, and argc does not count it.
        v.push_back(nullptr);
        argc = static_cast<int>(words.size());
    }
    std::vector<std::string> now() const {
        std::vector<std::string> out;
        for (int i = 0; i < argc; i++) out.emplace_back(v[i]);
        // Taking words out must move the terminator along with them, or a reader that stops at
        // null would run over stale entries.
        EXPECT_EQ(v[argc], nullptr);
        return out;
    }
};

}  // namespace

TEST_F(Front, OptionTakenOutOfTheArguments) {
    Argv a({"qzpost", "-ext", "SLURM[nodes=2]", "job"});
    char *value = nullptr;
    // The option and its value both go: argc falls from 4 to 2 and the null moves from index 4 to
    // index 2.
    EXPECT_EQ(extOptHandle(&a.argc, a.v.data(), &value), 0);
    EXPECT_EQ(a.now(), (std::vector<std::string>{"qzpost", "job"}));
    EXPECT_STREQ(value, "SLURM[nodes=2]");

    // The value is remembered for the process: a second option is refused,
    // and a vector without one hands back the first.
    Argv b({"qzpost", "-extschedSLURM[nodes=3]", "job"});
    vqtest::CaptureFd err(2);
    char *again = nullptr;
    EXPECT_EQ(extOptHandle(&b.argc, b.v.data(), &again), -1);
    EXPECT_EQ(err.text(), ". The -extsched/-ext option was used more than once. Job not submitted.\n");
    Argv c({"qzpost", "job"});
    EXPECT_EQ(extOptHandle(&c.argc, c.v.data(), &again), 0);
    EXPECT_STREQ(again, "SLURM[nodes=2]");
}

// A following word that starts with a dash, such as -q, is not taken as the value. An option in
// last place stays in the vector and gives neither value nor message.
TEST_F(Front, OptionGluedMissingRefusedOrLast) {
    struct Case {
        std::vector<std::string> args;
        int cc;
        // Compared only when the result is 0; a refused vector is not inspected.
        std::vector<std::string> left;
        const char *value, *err;
    } cases[] = {
        {{"qzpost", "-extSLURM[nodes=2]", "job"}, 0, {"qzpost", "job"}, "SLURM[nodes=2]", ""},
        {{"qzpost", "-ext", "-q", "job"}, -1, {}, nullptr,
         ". -extsched/-ext: Missing external scheduling definition. Job not submitted..\n"},
        {{"qzpost", "-ext", "SLURM[foo=1]", "job"}, -1, {}, nullptr,
         "Syntax error, unknown SLURM option\nExtsched option syntax error"},
        {{"qzpost", "job", "-extSLURM[x=1]"}, 0, {"qzpost", "job", "-extSLURM[x=1]"}, nullptr, ""},
    };
    // The child ends its capture before it prints any diagnosis, and exits with 0 only if result,
    // message, remaining words and value all agree.
    for (const Case &c : cases) {
        // Each case in a child: the handler remembers its value for the process.
        EXPECT_EXIT(
            {
                Argv a(c.args);
                char *value = nullptr;
                int cc;
                std::string e;
                {
                    vqtest::CaptureFd err(2);
                    cc = extOptHandle(&a.argc, a.v.data(), &value);
                    e = err.text();
                }
                bool ok = cc == c.cc && e == c.err;
                if (cc == 0) ok = ok && a.now() == c.left && (c.value ? value && strcmp(value, c.value) == 0 : !value);
                if (!ok) fprintf(stderr, "cc=%d err=[%s]\n", cc, e.c_str());
                exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.args[1];
    }
}

TEST_F(Front, ScriptOptionWinsOverTheCommandLine) {
    Argv a({"qzpost", "-extsched", "SLURM[nodes=2]", "job"});
    char script[] = "SLURM[nodes=1]";
    // A value that is not null on entry stands for the script's option.
    char *value = script;
    vqtest::CaptureFd err(2);
    EXPECT_EQ(extOptHandle(&a.argc, a.v.data(), &value), 0);
    EXPECT_EQ(err.text(),
              "\"-extsched\" options are defined both in command line and script file. \"-extsched\" options in "
              "the script file will be ignored.\n");
    // The option words stay in the vector in this case, unlike in OptionTakenOutOfTheArguments.
    EXPECT_EQ(a.argc, 4);
    // Compares the pointers, not the texts: the caller must get its own buffer back.
    EXPECT_EQ(value, script);
}

// The option parser: a refused value prints the checker's text, a line end
// and the parser's verdict; an accepted one reaches the record unquoted.
TEST_F(Front, OptionParserShowsTheCheckersText) {
    struct Case {
        const char *value;
        int rc;
        const char *err, *kept;
    } cases[] = {
        {"SLURM[nodes=4-2]", -1, "Syntax error, incorrect SLURM option for NODES\nExtsched option syntax error", nullptr},
        {"\"SLURM[nodes=2]\"", 0, "", "SLURM[nodes=2]"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> words = {"qzpost", "-extsched", c.value, "job"};
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        submit r;
        initSubmit(&r);
        // optind is getopt's global position, so without this the second case would start where
        // the first one stopped.
        optind = 1;
        // Opened anew in each round, so a case sees only its own output.
        vqtest::CaptureFd err(2);
        EXPECT_EQ(setOption_(4, argv.data(), SUB_TMPL_SUBMIT, &r, ~0u, ~0u, ~0u, ~0u, nullptr), c.rc) << c.value;
        EXPECT_EQ(err.text(), c.err);
        if (c.kept != nullptr) {
            EXPECT_STREQ(r.extsched, c.kept);
            // The flag has to be set along with the pointer, since the record marks its used
            // fields by option bits.
            EXPECT_NE(r.options2 & SUB_EXTSCHED_PARAM, 0u);
        }
    }
}
