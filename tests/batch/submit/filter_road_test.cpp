// The site filter, the integrity digest and spooling on the whole submission
// road against a loopback test master: the filter's verdicts (refusal, kill,
// a filter that cannot run, output that travels in the job file), its
// changes reaching the request, the parameter file it is shown, no file left
// behind; the composite extsched and the seed setting; spool copies and their
// removal after a refusal.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/conf/env_file.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/md5.h"
#include "batch/submit/req_digest.h"
#include "batch/submit/spool_copy.h"
#include "batch/submit/spool_file.h"
#include "batch/submit/submit_entry.h"
#include "tests/batch/submit/submit_env.h"

using subtest::answer;
using subtest::Record;
using subtest::replyBody;
using subtest::Sent;

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Files of this process's filter runs still in the temporary directory.
std::string leftovers() {
    std::string found;
    const char *tmp = vqTmpDir_ != nullptr ? vqTmpDir_ : "/tmp";
    DIR *d = opendir(tmp);
    if (d == nullptr) return "?";
    const std::string pid = "." + std::to_string(getpid()) + ".";
    while (struct dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.rfind(".vqbsub", 0) == 0 && n.find(pid) != std::string::npos) found += n + " ";
    }
    closedir(d);
    return found;
}

class FilterRoad : public subtest::Master {
protected:
    // Installs the filter (and the "esift" file that makes it run).
    void filter(const std::string &body, int mode = 0755) {
        env->dir.write("esift", "", 0644);
        env->dir.write("mesift", "#!/bin/sh\n" + body, mode);
    }
    void plain(Record &rec) {
        rec.command("sleep 10");
        rec.r.options |= SUB_QUEUE;
        rec.r.queue = rec.str("normal");
    }
};

}  // namespace

TEST_F(FilterRoad, VerdictsThatRefuseSendNothingAndLeaveNoFile) {
    start(answer(0, replyBody(7, 0, "normal", ""), true));
    struct Case {
        const char *body;
        int mode;
    } cases[] = {
        {"exit 97\n", 0755},
        {"kill -9 $$\n", 0755},
    };
    for (const auto &c : cases) {
        filter(c.body, c.mode);
        Record rec;
        plain(rec);
        submitReply reply{};
        EXPECT_EQ(vqb_submit(&rec.r, &reply), -1) << c.body;
        EXPECT_EQ(vqberrno, 120) << c.body;
        EXPECT_EQ(leftovers(), "") << c.body;
    }
    EXPECT_EQ(sent().size(), 0u);
}

// A filter that exists but cannot be executed refuses nothing: the request
// is sent, and the site is told at error level.
TEST_F(FilterRoad, FilterThatCannotBeExecutedLetsTheRequestGoOn) {
    start(answer(0, replyBody(7, 0, "normal", "")));
    filter("exit 97\n", 0644);
    Record rec;
    plain(rec);
    submitReply reply{};
    int64_t job = 0;
    std::string logged;
    {
        vqtest::CaptureFd out(1), err(2);  // the log goes to standard error here
        job = vqb_submit(&rec.r, &reply);
        logged = err.text();
    }
    EXPECT_EQ(job, 7) << vqb_sysmsg();
    EXPECT_EQ(leftovers(), "");
    EXPECT_NE(logged.find("getEData: execvp(" + env->dir.file("mesift") + ") failed, Permission denied.\n"),
              std::string::npos)
        << logged;
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(FilterRoad, OutputTravelsInTheJobFile) {
    start(answer(0, replyBody(7, 0, "normal", "")));
    filter("printf 'EXT\\n'; exit 1\n");
    Record rec;
    plain(rec);
    submitReply reply{};
    vqtest::CaptureFd out(1);
    EXPECT_EQ(vqb_submit(&rec.r, &reply), 7) << vqb_sysmsg();
    EXPECT_EQ(leftovers(), "");
    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 1u);
    Sent s(reqs[0].bytes);
    ASSERT_TRUE(s.ok);
    const std::string jf(s.r.jobFileData.data, static_cast<size_t>(s.r.jobFileData.len));
    const std::string tail("# VQBATCH: edata\n4\n\0EXT\n", 24);
    ASSERT_GE(jf.size(), tail.size());
    EXPECT_EQ(jf.substr(jf.size() - tail.size()), tail);
}

TEST_F(FilterRoad, ChangesReachTheRequestAndTheFilterSeesTheParameterFile) {
    start(answer(0, replyBody(7, 0, "night", "")));
    const std::string copy = env->dir.file("param.copy");
    filter("cp \"$VQB_SUB_PARM_FILE\" " + copy +
           "\ncat > \"$VQB_SUB_MODIFY_FILE\" <<'EOF'\n"
           "VQB_SUB_QUEUE = \"night\"\n"
           "VQB_SUB_JOB_NAME=x y\n"
           "VQB_SUB_OTHER_FILES=2\n"
           "VQB_SUB_OTHER_FILES_0=\"a > b\"\n"
           "VQB_SUB_OTHER_FILES_1=\"c << d\"\n"
           "VQB_SUB3_RUNTIME_ESTIMATION_PERC=150\n"
           "VQB_SUB_NUM_PROCESSORS=8\n"
           "EOF\n"
           "echo 'FOO=\"x y\"' > \"$VQB_SUB_MODIFY_ENVFILE\"\n");
    vqtest::EnvGuard g;
    g.unset("FOO");
    Record rec;
    plain(rec);
    rec.r.options |= SUB_JOB_NAME;
    rec.r.jobName = rec.str("x\"y");
    rec.r.rLimits[5] = -2;
    submitReply reply{};
    vqtest::CaptureFd out(1);
    EXPECT_EQ(vqb_submit(&rec.r, &reply), 7) << vqb_sysmsg();
    EXPECT_EQ(leftovers(), "");
    const std::string param = slurp(copy);
    EXPECT_EQ(param.rfind("VQB_SUB_JOB_NAME=\"x\\\"y\"\nVQB_SUB_QUEUE=\"normal\"\n", 0), 0u) << param;
    EXPECT_NE(param.find("\nVQB_SUB_RLIMIT_RSS=SUB_RESET\n"), std::string::npos) << param;

    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 1u);
    Sent s(reqs[0].bytes);
    ASSERT_TRUE(s.ok);
    EXPECT_STREQ(s.r.queue, "night");
    EXPECT_STREQ(s.r.jobName, "x\"y");
    ASSERT_EQ(s.r.nxf, 2);
    EXPECT_STREQ(s.r.xf[0].subFn, "a");
    EXPECT_STREQ(s.r.xf[0].execFn, "b");
    EXPECT_EQ(s.r.xf[0].options, 0x1);
    EXPECT_STREQ(s.r.xf[1].subFn, "c");
    EXPECT_EQ(s.r.xf[1].options, 0xA);
    EXPECT_EQ(s.r.numProcessors, 8);
    EXPECT_EQ(s.r.maxNumProcessors, 8);
    EXPECT_EQ(s.r.runtimeEstimation, -1);
    const std::string jf(s.r.jobFileData.data, static_cast<size_t>(s.r.jobFileData.len));
    EXPECT_NE(jf.find("FOO='x y'; export FOO"), std::string::npos);
    // What the filter's changes stored is the caller's to release.
    free(rec.r.queue);
    for (int i = 0; i < rec.r.nxf; i++) {
        free(rec.r.xf[i].subFn);
        free(rec.r.xf[i].execFn);
    }
    free(rec.r.xf);
}

// The digest's inputs by the table: the request texts back to back, then uid,
// gid and user name, the filler of a block without a token, the time, the
// seed; the composite carries the user's extsched with its length.
TEST_F(FilterRoad, IntegrityDigestWithTheConfiguredSeed) {
    vqtest::TempDir keys;
    const std::string seedFile = keys.write("seed", "000102030405060708090a0b0c0d0e0f\n", 0600);
    start(answer(0, replyBody(7, 0, "normal", ""), true),
          "VQB_COMM_INTEGRITY_CHECK=y\nVQD_ENABLE_EXTSCHEDULER=y\nVQB_COMM_INTEGRITY_SEED_FILE=" + seedFile + "\n");
    ASSERT_EQ(vqbCommIntegrityCheck, 1);

    // genDigest over fixed inputs: MD5("abc" "1001" "100" "u" "0" "1700000000" seed bytes 00..0f).
    vqdAuth auth{};
    auth.uid = 1001;
    auth.gid = 100;
    strcpy(auth.userName, "u");
    auth.kind = 1;
    auth.k.filler = 0;
    char text[] = "abc";
    lenData req{3, text};
    char digest[33];
    ASSERT_EQ(genDigest(&req, &auth, 1700000000, digest), 0);
    EXPECT_STREQ(digest, "419b54749031bee09283188df2c6449a");
    char *composite = getNewExtsched("abc", digest, 1700000000);
    EXPECT_STREQ(composite, "3|abc|32|419b54749031bee09283188df2c6449a|10|1700000000");
    free(composite);

    Record rec;
    rec.command("sleep 10");
    rec.r.options2 |= SUB_EXTSCHED_PARAM;
    rec.r.extsched = rec.str("abc");
    submitReply reply{};
    vqtest::CaptureFd out(1);
    EXPECT_EQ(vqb_submit(&rec.r, &reply), 7) << vqb_sysmsg();
    EXPECT_STREQ(rec.r.extsched, "abc");
    const auto reqs = sent();
    ASSERT_EQ(reqs.size(), 1u);
    Sent s(reqs[0].bytes);
    ASSERT_TRUE(s.ok);
    const std::string ext = s.r.extsched;
    const std::string time = std::to_string(static_cast<int>(s.r.submitTime));
    ASSERT_EQ(ext.rfind("3|abc|32|", 0), 0u) << ext;
    EXPECT_EQ(ext.substr(9 + 32), "|" + std::to_string(time.size()) + "|" + time);
    // The digest the checking side computes from what it received.
    lenData got{0, nullptr};
    ASSERT_EQ(md5SubmitReqData(&s.r, &got), 0);
    char expect[33];
    ASSERT_EQ(genDigest(&got, &s.auth, static_cast<int>(s.r.submitTime), expect), 0);
    free(got.data);
    EXPECT_EQ(ext.substr(9, 32), expect);
    // Fields outside the digest leave it alone; the user name does not.
    char *app = s.r.app;
    s.r.app = const_cast<char *>("other");
    ASSERT_EQ(md5SubmitReqData(&s.r, &got), 0);
    char again[33];
    ASSERT_EQ(genDigest(&got, &s.auth, static_cast<int>(s.r.submitTime), again), 0);
    EXPECT_STREQ(again, expect);
    s.auth.userName[0] ^= 1;
    ASSERT_EQ(genDigest(&got, &s.auth, static_cast<int>(s.r.submitTime), again), 0);
    EXPECT_STRNE(again, expect);
    s.auth.userName[0] ^= 1;
    s.r.app = app;
    free(got.data);
}

TEST_F(FilterRoad, IntegrityWithoutAUsableSeedSendsNothing) {
    vqtest::TempDir keys;
    const std::string open = keys.write("seed", "000102030405060708090a0b0c0d0e0f\n", 0644);
    const std::string shortSeed = keys.write("short", "0001\n", 0600);
    for (const std::string &conf :
         {std::string(""), "VQB_COMM_INTEGRITY_SEED_FILE=" + open + "\n",
          "VQB_COMM_INTEGRITY_SEED_FILE=" + shortSeed + "\n", "VQB_COMM_INTEGRITY_SEED_FILE=" + keys.file("none") + "\n"}) {
        start(answer(0, replyBody(7, 0, "normal", ""), true), "VQB_COMM_INTEGRITY_CHECK=yes\n" + conf);
        Record rec;
        rec.command("sleep 10");
        submitReply reply{};
        EXPECT_EQ(vqb_submit(&rec.r, &reply), -1) << conf;
        EXPECT_EQ(vqberrno, VQBE_LIB_INTERNAL);
        EXPECT_EQ(sent().size(), 0u) << conf;
        env.reset();
    }
    unsigned char seed[16];
    const char *why = nullptr;
    EXPECT_EQ(loadDigestSeed_(open.c_str(), seed, &why), -1);
    EXPECT_NE(std::string(why).find("readable by nobody else"), std::string::npos);
}

// Spooling into the spool directory (the master gives none here: the
// default directory is used), the copy's layout and rights, and the host
// found back from the path.
TEST_F(FilterRoad, SpoolCopyLayoutAndRemoval) {
    start("request op 1024 repeat\nreply " + bctest::hdrHex(1023) + "\nrequest op 20 repeat\nreply " +
          bctest::hdrHex(VQBE_HBD_INTERNAL) + "\n");
    vqtest::TempDir spool, work;
    const std::string spoolDir = spool.path() + "/spool";
    std::string padded = "  " + spoolDir + "\t";
    defaultSpoolDir = padded.data();
    const std::string src = work.write("job.in", "line 1\nline 2\n");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    char record[2 * SPOOL_RECORD_HALF];
    const int cc = copySpoolFile("job.in", 0, record);
    ASSERT_EQ(chdir(cwd), 0);
    defaultSpoolDir = nullptr;
    ASSERT_EQ(cc, 0) << vqb_sysmsg();
    EXPECT_EQ(std::string(record), src);
    const std::string path = record + SPOOL_RECORD_HALF;
    const std::string me = getLocalHostOfficialName();
    const std::string prefix = spoolDir + "/vqd_indir/" + me + "." + me + ".";
    ASSERT_EQ(path.rfind(prefix, 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 7), "/job.in");
    EXPECT_NE(path.find("." + std::to_string(getpid()) + "/job.in"), std::string::npos);
    struct stat sb;
    ASSERT_EQ(stat(path.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0700u);
    EXPECT_EQ(slurp(path), "line 1\nline 2\n");
    ASSERT_EQ(stat((spoolDir + "/vqd_indir").c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 01777u);

    char *host = getSpoolHostBySpoolFile(path.c_str());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(std::string(host), me);
    const std::string dir = path.substr(0, path.find_last_of('/'));
    EXPECT_EQ(removeSpoolFile(host, dir.c_str()), 0);
    EXPECT_NE(stat(dir.c_str(), &sb), 0);
    EXPECT_EQ(removeSpoolFile(host, dir.c_str()), -1);
    EXPECT_EQ(vqberrno, 158);
    free(host);

    // A directory is no source; a missing file neither.
    EXPECT_EQ(copySpoolFile(work.path().c_str(), 0, record), -1);
    EXPECT_EQ(vqberrno, 152);
    EXPECT_EQ(copySpoolFile(work.file("none").c_str(), 1, record), -1);
    EXPECT_EQ(vqberrno, 150);
}

TEST(SpoolHost, FoundBackFromThePath) {
    struct Case {
        const char *path;
        const char *host;
    } cases[] = {
        {"/s/vqd_indir/hostA.hostB.17.42/f", "hostB"},
        {"/s/vqd_indir/p.x.q.x.17.42/f", "q.x"},
        {"/s/vqd_indir/a.17.42/f", nullptr},
        {"a.b.17.42/f", nullptr},
        {"nothing", nullptr},
    };
    if (getLocalHostOfficialName() == nullptr) GTEST_SKIP() << "no official name for this host";
    for (const auto &c : cases) {
        char *h = getSpoolHostBySpoolFile(c.path);
        if (c.host == nullptr) {
            EXPECT_EQ(h, nullptr) << c.path;
            EXPECT_EQ(vqberrno, VQBE_BAD_ARG);
        } else {
            ASSERT_NE(h, nullptr) << c.path;
            EXPECT_STREQ(h, c.host);
        }
        free(h);
    }
}

// A spooled input file reaches the request by its spool path and is removed
// again, directory and all, when the master refuses the job.
TEST_F(FilterRoad, SpooledInputIsRemovedAfterARefusal) {
    start("request op 1024 repeat\nreply " + bctest::hdrHex(1023) + "\nrequest op 20 repeat\nreply " +
          bctest::hdrHex(VQBE_HBD_INTERNAL) + "\n" + answer(VQBE_BAD_QUEUE, replyBody(0, 0, "", "")));
    vqtest::TempDir work;
    const std::string src = work.write("job.in", "data\n");
    Record rec;
    rec.command("sleep 10");
    rec.r.options2 |= SUB2_IN_FILE_SPOOL;
    rec.r.inFile = rec.str(src);
    submitReply reply{};
    vqtest::CaptureFd err(2);
    EXPECT_EQ(vqb_submit(&rec.r, &reply), -1);
    EXPECT_EQ(vqberrno, VQBE_BAD_QUEUE);
    EXPECT_EQ(err.text(), "");
    const auto reqs = sent();
    std::string spooled;
    for (const auto &r : reqs) {
        Sent s(r.bytes);
        if (s.ok && s.hdr.opCode == 1) spooled = s.r.inFileSpool;
    }
    ASSERT_NE(spooled, "");
    EXPECT_NE(spooled.find("/vqd_indir/"), std::string::npos) << spooled;
    struct stat sb;
    EXPECT_NE(stat(spooled.c_str(), &sb), 0) << spooled;
    EXPECT_NE(stat(spooled.substr(0, spooled.find_last_of('/')).c_str(), &sb), 0);
    EXPECT_EQ(stat(spooled.substr(0, spooled.find("/vqd_indir/") + 10).c_str(), &sb), 0);
}

// A spool copy that fails keeps the child's cause in the message.
TEST_F(FilterRoad, FailedSpoolCopyKeepsItsCause) {
    start("request op 1024 repeat\nreply " + bctest::hdrHex(1023) + "\nrequest op 20 repeat\nreply " +
          bctest::hdrHex(VQBE_HBD_INTERNAL) + "\n");
    errno = 0;
    EXPECT_EQ(chUserCopySpoolFile("/nonexistent-dir/input", 0), nullptr);
    EXPECT_EQ(vqberrno, VQBE_SYS_CALL);
    EXPECT_STREQ(vqb_sysmsg(), "System call failed: No such file or directory");
}
