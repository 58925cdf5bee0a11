// qzrevive run as a program: the version option, the usage, the refusals of
// its command line, and restarts against the test cluster.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cmd/program_peer.h"

namespace {

// Compared byte for byte with standard error, so the spaces before some line ends and the tabs
// count. An option error puts its own line in front of this text, which the cases below build by
// concatenation.
const std::string kUsage =
    "Usage: qzrevive [-h] [-V] [-x] [-f] [-N] [-B] [-q \"queue_name...\"] \n"
    "\t\t[-m \"host_name[+[pref_level]] | host_group[+[pref_level] ...\"]\n"
    "\t\t[-w 'dependency_expression'] [-b begin_time] [-t term_time]\n"
    "\t\t[-wa job_warning_action] [-wt job_action_warning_time]\n"
    "\t\t[-c [hour:]minute[/host_name|/host_model]]\n"
    "\t\t[-F file_limit] [-D data_limit]\n"
    "\t\t[-C core_limit] [-M mem_limit] \n"
    "\t\t[-W run_limit[/host_name|/host_model]] \n"
    "\t\t[-S stack_limit] [-E \"pre_exec_command [argument ...]\"]\n"
    "\t\t[-G user_group] [-g job_group] checkpoint_dir[job_ID | \"job_ID[index]\"]\n"
    "\t\t[-a additional_esift_information]\n";

qzt::Result revive(const qzt::Site &site, const std::vector<std::string> &args,
                   const std::vector<std::string> &env = {}) {
    return qzt::run(site, args, "", env, std::string(VQ_PROGRAMS_DIR) + "/qzrevive", {}, "qzrevive");
}

}  // namespace

TEST(Qzrevive, VersionNeedsNoConfiguration) {
    qzt::Site site;
    // With vqd.conf gone, the run can succeed only if -V is answered before the configuration is
    // needed.
    std::filesystem::remove(site.dir.file("vqd.conf"));
    qzt::Result r = revive(site, {"-V"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("VQ Client ", 0), 0u) << r.err;
}

// A vqd.conf that is a named pipe is refused at once as an unreadable file.
TEST(Qzrevive, ConfigurationFileThatIsNoFileIsRefusedAtOnce) {
    qzt::Site site;
    site.fifoInPlace("vqd.conf");
    qzt::Result r = revive(site, {"/ckpt", "1"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    // Only the last line is compared, so lines printed before the refusal do not fail the test.
    EXPECT_EQ(qzt::lastLine(r.err),
              "vqb_init: Failed in an VQD library call: Unable to open file vqd.conf. Job not submitted.")
        << r.err;
}

TEST(Qzrevive, CommandLineRefusals) {
    progtest::Cluster c;
    // The cluster runs and would answer requests of code 1 with status 0, so a command line
    // wrongly let through would show up in the count at the end.
    ASSERT_TRUE(c.start(1, 0));
    // A missing directory, a surplus operand and -h all give the bare usage and status 255. The
    // two job ID messages end in a newline of their own, which is why the common ending ". Job not
    // submitted." starts a new line.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, kUsage},
        {{"/ckpt", "1", "2"}, kUsage},
        {{"-h"}, kUsage},
        {{"-Z", "/ckpt"}, "qzrevive: illegal option -- Z\n" + kUsage},
        {{"-q"}, "qzrevive: option requires an argument -- q\n" + kUsage},
        {{"/ckpt", "0"}, "Job Id = 0 is out of valid range.\n. Job not submitted.\n"},
        {{"/ckpt", "7[1-2]"}, "7[1-2]: Illegal job array index. One element only.\n. Job not submitted.\n"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.args.empty() ? "(none)" : k.args[0]);
        qzt::Result r = c.run("qzrevive", k.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(r.status, 255);
    }
    EXPECT_EQ(c.count(1), 0u);  // none of these reached the master
}

TEST(Qzrevive, LibraryStartFailureIsOneRefusal) {
    // This site leaves VQB_SHAREDIR undefined, so the library start fails before the checkpoint
    // operands matter.
    qzt::Site site(0, "VQB_SHAREDIR");
    qzt::Result r = revive(site, {"/ckpt", "1"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vqb_init: VQB_SHAREDIR not defined. Job not submitted.\n");
}
