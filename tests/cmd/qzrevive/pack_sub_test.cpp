// Pack files read into packs of records and refused lines: pack sizes, the
// line numbers and refusal texts handed to the pack sender, the summary
// and the results. The packs go to a sender of this test that records what
// it is given.
#include "cmd/qzrevive/pack_sub.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/pack_submit.h"
#include "batch/submit/submit_rec.h"
#include "cmd/qzrevive/fill_req.h"
#include "cmd/qzrevive/job_script.h"
#include "cmd/qzrevive/sub_front.h"
#include "tests/support/setid_run.h"
#include "tests/support/test_support.h"

namespace {

// One pack as the sender saw it: per position the line number and either
// the record's command or "!" and the refusal text.
struct SeenPack {
    std::vector<int> lines;
    std::vector<std::string> items;
    std::vector<std::string> queues;
};
std::vector<SeenPack> gPacks;
bool gNotSent = false;

// The pack sender of this test: every record is accepted, every refused
// line counts as failed, or the pack is not sent at all.
int recordPack(packSubmit *pack, packSubmitReply *, int *submitted, int *notSubmitted) {
    if (gNotSent) {
        *submitted = *notSubmitted = -1;
        vqberrno = 61;
        return -1;
    }
    SeenPack seen;
    int job = 0, refused = 0;
    for (int i = 0; req2line != nullptr && req2line[i] != 0; i++) {
        seen.lines.push_back(req2line[i]);
        if (err4Reqs[i] != nullptr) {
            seen.items.push_back(std::string("!") + err4Reqs[i]);
            refused++;
            continue;
        }
        EXPECT_LT(job, pack->numJobs);
        submit *rec = pack->jobs[job++];
        seen.items.push_back(rec->command != nullptr ? rec->command : "");
        seen.queues.push_back(rec->queue != nullptr ? rec->queue : "");
    }
    EXPECT_EQ(job, pack->numJobs);
    EXPECT_EQ(pack->jobs[pack->numJobs], nullptr);
    gPacks.push_back(seen);
    *submitted = job;
    *notSubmitted = refused;
    return refused == 0 ? 1 : -1;
}

class PackSub : public ::testing::Test {
protected:
    void SetUp() override {
        setPackSender_(recordPack);
        gPacks.clear();
        gNotSent = false;
        maxJobsPerPack = 2;
        skipErrorLine = 0;
        env.unset("QZPOST_STDERR");
        env.unset("QZPOST_CHK_RESREQ");
        resetSubFront_();
    }
    void TearDown() override {
        setPackSender_(nullptr);
        free(commandBuf);
        commandBuf = nullptr;
        maxJobsPerPack = 0;
        skipErrorLine = 0;
        pFile = nullptr;
    }
    struct Run {
        int rc;
        std::string out, err;
    };
    Run run(const std::string &content, const std::string *path = nullptr) {
        const std::string file = path != nullptr ? *path : dir.write("pack", content);
        pFile = const_cast<char *>(file.c_str());
        submit req;
        initSubmit(&req);
        vqtest::CaptureFd out(1), err(2);
        Run r;
        r.rc = do_pack_sub(&req, SUB_MODE_SUBMIT);
        fflush(stdout);
        r.out = out.text();
        r.err = err.text();
        return r;
    }
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
};

TEST_F(PackSub, GoodLinesGoInPacksOfTheConfiguredSize) {
    Run r = run("-q a echo 1\n# comment\n\n-q b echo 2\necho 3\necho 4\n-J 'x y' echo \"5 6\"\n");
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "5 lines parsed, 5 jobs submitted, 0 errors found.\n");
    ASSERT_EQ(gPacks.size(), 3u);
    EXPECT_EQ(gPacks[0].lines, (std::vector<int>{1, 4}));
    EXPECT_EQ(gPacks[0].items, (std::vector<std::string>{"echo 1", "echo 2"}));
    EXPECT_EQ(gPacks[0].queues, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(gPacks[1].lines, (std::vector<int>{5, 6}));
    EXPECT_EQ(gPacks[2].lines, (std::vector<int>{7}));
    EXPECT_EQ(gPacks[2].items, (std::vector<std::string>{"echo \"5 6\""}));

    // An empty file: three zeros.
    gPacks.clear();
    r = run("");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "0 lines parsed, 0 jobs submitted, 0 errors found.\n");
    EXPECT_TRUE(gPacks.empty());
}

TEST_F(PackSub, BadLineStopsUnlessSkipping) {
    const std::string content = "echo 1\necho 2\n-zz echo 3\necho 4\necho 5\n";
    Run r = run(content);
    EXPECT_EQ(r.rc, -2);
    EXPECT_EQ(r.out, "3 lines parsed, 2 jobs submitted, 1 errors found.\n");
    ASSERT_EQ(gPacks.size(), 2u);
    EXPECT_EQ(gPacks[1].lines, (std::vector<int>{3}));
    EXPECT_EQ(gPacks[1].items, (std::vector<std::string>{"!Illegal option -- zz"}));

    gPacks.clear();
    skipErrorLine = 1;
    r = run(content);
    EXPECT_EQ(r.rc, -3);
    EXPECT_EQ(r.out, "5 lines parsed, 4 jobs submitted, 1 errors found.\n");
    ASSERT_EQ(gPacks.size(), 3u);
    EXPECT_EQ(gPacks[1].lines, (std::vector<int>{3, 4}));
}

TEST_F(PackSub, RefusalTextsOfLines) {
    skipErrorLine = 1;
    maxJobsPerPack = 10;
    // The longest line, in words the word reader takes whole.
    std::string longest = "echo";
    while (longest.size() + 10 <= PACK_MAX_LINE) longest += " xxxxxxxxx";
    longest += " " + std::string(PACK_MAX_LINE - longest.size() - 1, 'y');
    ASSERT_EQ(longest.size(), static_cast<size_t>(PACK_MAX_LINE));
    // The last two lines leave the option parser's allocations to their
    // records (a transfer array, a vector cut short), released with them.
    Run r = run(longest + "\n" + longest +
                "y\necho after\n-J \"a b echo\n-J 'a echo\n-q\n-q a\n-f \"in > out\" echo 8\n-sunhpc -q x\n");
    EXPECT_EQ(r.rc, -3) << r.err;
    ASSERT_EQ(gPacks.size(), 1u);
    EXPECT_EQ(gPacks[0].lines, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(gPacks[0].items.size(), 9u);
    EXPECT_EQ(gPacks[0].items[7], "echo 8");
    EXPECT_EQ(gPacks[0].items[8], "-sunhpc -q x");
    EXPECT_EQ(gPacks[0].items[0], longest);
    EXPECT_EQ(gPacks[0].items[1], "!This line is too long. The maximum line length is 65536 characters");
    EXPECT_EQ(gPacks[0].items[2], "echo after");
    EXPECT_EQ(gPacks[0].items[3], "!Unmatched double quotation mark (\")");
    EXPECT_EQ(gPacks[0].items[4], "!Unmatched single quotation mark (')");
    EXPECT_EQ(gPacks[0].items[5], "!Option requires an argument -- q");
    EXPECT_EQ(gPacks[0].items[6], "!No command is specified");
}

TEST_F(PackSub, FilesThatCannotBeUsed) {
    Run r = run("", &dir.path());
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, "<" + dir.path() + "> is not a regular file. Job not submitted.\n");
    const std::string missing = dir.file("none");
    r = run("", &missing);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, "Cannot read file <" + missing + ">. Job not submitted.\n");
    // A link to a FIFO is refused without waiting for a writer.
    const std::string fifo = dir.file("fifo"), link = dir.file("link");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    r = run("", &link);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, "<" + link + "> is not a regular file. Job not submitted.\n");
    maxJobsPerPack = 0;
    r = run("echo 1\n");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, "Pack submission disabled by VQB_MAX_PACK_JOBS in vqd.conf. Job not submitted.\n");
    maxJobsPerPack = 2;
    gNotSent = true;
    r = run("echo 1\n");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, "XDR encode/decode error. Job not submitted.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(packMode, 0);
}

TEST_F(PackSub, TaskLineOfTheHighThroughputAddOn) {
    const std::string list = dir.file("tasks");
    env.set("VQB_TASKLIST", list);
    std::vector<std::string> words = {"/bin/qzpost", "-q", "night", "-J", "t1", "run.sh", "a$b"};
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    EXPECT_EQ(do_swrun_sub(static_cast<int>(words.size()), argv.data()), 0);
    EXPECT_EQ(vqtest::readFile(list).value_or(""),
              "#/bin/qzpost: illegal option -- q for swrun ignored\n -J \"t1\" \"run.sh\" 'a$b'\n");
    env.set("VQB_TASKLIST", dir.path() + "/no/such/dir/list");
    vqtest::CaptureFd err(2);
    EXPECT_EQ(do_swrun_sub(static_cast<int>(words.size()), argv.data()), -1);
    EXPECT_EQ(err.text().rfind("do_swrun_sub: fopen(" + dir.path() + "/no/such/dir/list) failed, ", 0), 0u)
        << err.text();
}

}  // namespace

// In a set-user-ID or set-group-ID run the pack file is read with the
// invoker's rights: one only the program may read is refused as unreadable,
// and none of its lines becomes a job.
TEST_F(PackSub, PrivilegedRunReadsThePackFileAsTheInvoker) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string file = dir.write("pack", "echo secret\n");
    struct Case {
        int kind;
        mode_t mode;
        bool reads;
    } cases[] = {
        {vqtest::kSetUid, 0600, false},
        {vqtest::kSetGid, 0640, false},
        {vqtest::kSetUid | vqtest::kSetGid, 0644, true},
    };
    for (const Case &c : cases) {
        vqtest::ownForProgram(file, c.mode);
        const int rc = vqtest::runAsSetIdChild(c.kind, [&] {
            Run r = run("", &file);
            if (r.rc == 0 && gPacks.size() == 1 && gPacks[0].items == std::vector<std::string>{"echo secret"})
                return 1;
            return r.rc == -1 && gPacks.empty() && r.err == "Cannot read file <" + file + ">. Job not submitted.\n"
                       ? 0
                       : 2;
        });
        EXPECT_EQ(rc, c.reads ? 1 : 0) << "kind " << c.kind << " mode " << std::oct << c.mode;
    }
}
