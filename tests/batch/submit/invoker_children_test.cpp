// The children that act for the invoker in a set-group-ID run: the option
// file reader, the spool copy, the checkpoint-log reader, the user-information
// child with the site filter it runs, and the I/O server that takes over an
// accepted blocking job. Each must stand with the invoker's group alone, so
// that a file only the program's group may read is refused, and a program
// started for the invoker runs without the program's group (shown by the
// stand-in program idlist of tests/peers, started in their place).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "batch/core/batch_errno.h"
#include "batch/submit/opt_file.h"
#include "batch/submit/spool_copy.h"
#include "batch/submit/spool_file.h"
#include "batch/submit/submit_entry.h"
#include "tests/batch/submit/submit_env.h"
#include "tests/support/setid_run.h"

using subtest::answer;
using subtest::Record;
using subtest::replyBody;

namespace {

class InvokerChildren : public subtest::Master {
protected:
    void SetUp() override {
        if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
        subtest::Master::SetUp();
        ASSERT_EQ(chmod(files.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(drop.path().c_str(), 0777), 0);
    }
    // A file only root and the program's group may read.
    std::string groupOnly(const std::string &name, const std::string &text) {
        const std::string path = files.write(name, text);
        vqtest::ownForProgram(path, 0640);
        return path;
    }
    // The server directory, where the filter and the I/O server live, must
    // be open to the invoker.
    void openServerDir() { ASSERT_EQ(chmod(env->dir.path().c_str(), 0755), 0); }

    vqtest::TempDir files;  // the invoker's inputs
    vqtest::TempDir drop;   // where programs run for the invoker write
};

}  // namespace

TEST_F(InvokerChildren, GroupOnlyFilesAreRefused) {
    // The spool copy asks the master for the batch hosts and, refused, takes
    // this host.
    start("request op 1024 repeat\nreply " + bctest::hdrHex(1023) + "\nrequest op 20 repeat\nreply " +
          bctest::hdrHex(VQBE_HBD_INTERNAL) + "\n");
    const std::string opt = groupOnly("opts", "#QZPOST -q night\n");
    const std::string input = groupOnly("job.in", "secret\n");
    const std::string spoolDir = drop.path() + "/spool";
    struct Case {
        const char *what;
        std::function<bool()> reads;  // true when the child read the file
    } cases[] = {
        {"option file",
         [&] {
             Record rec;
             char buf[1024] = "";
             char *sink = buf;
             return parseOptFile_(opt.c_str(), &rec.r, &sink) != nullptr && rec.r.queue != nullptr;
         }},
        {"spooled input file",
         [&] {
             defaultSpoolDir = const_cast<char *>(spoolDir.c_str());
             return chUserCopySpoolFile(input.c_str(), 0) != nullptr;
         }},
    };
    for (const Case &c : cases) {
        const int rc = vqtest::runAsSetIdChild(vqtest::kSetGid, [&] { return c.reads() ? 1 : 0; });
        EXPECT_EQ(rc, 0) << c.what;
    }
    // The same files open to everyone are read: the refusal is the group's.
    for (const std::string &f : {opt, input}) ASSERT_EQ(chmod(f.c_str(), 0644), 0);
    for (const Case &c : cases) {
        const int rc = vqtest::runAsSetIdChild(vqtest::kSetGid, [&] { return c.reads() ? 1 : 0; });
        EXPECT_EQ(rc, 1) << c.what;
    }
}

TEST_F(InvokerChildren, GroupOnlyCheckpointLogIsRefused) {
    start(answer(0, replyBody(133, 0, "night", ""), true));
    const std::string job = files.path() + "/12884902011";
    ASSERT_EQ(mkdir(job.c_str(), 0755), 0);
    groupOnly("12884902011/chklog", "\"JOB_NEW\" \"7.06\" 1700000000 123\n");
    const int rc = vqtest::runAsSetIdChild(vqtest::kSetGid, [&] {
        Record rec;
        rec.command(job);
        rec.r.options = SUB_RESTART | SUB_CHKPNT_DIR;
        rec.r.chkpntDir = rec.str(job);
        submitReply reply{};
        vqtest::CaptureFd out(1), err(2);
        if (vqb_submit(&rec.r, &reply) != -1) return 1;
        return vqberrno == VQBE_PERMISSION ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(sent().empty());
}

TEST_F(InvokerChildren, FilterAndIoServerRunWithTheInvokersGroup) {
    start(answer(0, replyBody(1234, 0, "normal", ""), true));
    openServerDir();
    struct Case {
        const char *program;  // what the stand-in is installed as
        uint32_t options2;
        int status;  // of the set-group-ID run
    } cases[] = {
        {"mesift", 0, 0},                    // the filter: the job is submitted
        {"tios", SUB2_QZPOST_BLOCK, 7},      // the I/O server takes the process over
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        unlink(env->dir.file("esift").c_str());
        unlink(env->dir.file("mesift").c_str());
        unlink(env->dir.file("tios").c_str());
        if (std::string(c.program) == "mesift") env->dir.write("esift", "", 0644);
        const std::string prog = env->dir.file(c.program);
        std::filesystem::copy_file(std::string(VQ_TEST_PEERS_DIR) + "/idlist", prog);
        ASSERT_EQ(chmod(prog.c_str(), 0755), 0);
        const std::string ids = drop.file(std::string(c.program) + ".ids");
        env->env.set("IDLIST_OUT", ids);
        env->env.set("IDLIST_EXIT", "7");
        const int rc = vqtest::runAsSetIdChild(vqtest::kSetGid, [&] {
            if (chdir(drop.path().c_str()) != 0) return 90;
            if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
                !freopen("/dev/null", "w", stderr))
                return 91;
            Record rec;
            rec.command("sleep 1");
            rec.r.options2 = c.options2;
            submitReply reply{};
            return vqb_submit(&rec.r, &reply) == 1234 ? 0 : 92;
        });
        EXPECT_EQ(rc, c.status);
        // Real and effective user, real and effective group; no other group.
        EXPECT_EQ(vqtest::readFile(ids).value_or("none"), "65534 65534 65534 65534\n");
    }
}
