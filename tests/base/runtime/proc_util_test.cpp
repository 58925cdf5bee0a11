// Reference numbers, header defaults, the linker-variable clean-up, wait
// status texts and the base library's clean-up.
#include "base/runtime/proc_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "base/wire/channel.h"
#include "base/conf/env_file.h"
#include "tests/support/test_support.h"

namespace {

// The counters and the pid and uid sources belong to the process, not to one test, so they are
// reset on both sides: a fake source left in place would feed the next test. The aliases below
// give the groups their own suite names over this one fixture.
class ProcTest : public testing::Test {
protected:
    void SetUp() override { resetProcUtil_(); }
    void TearDown() override { resetProcUtil_(); }
};
using ProcRefNum = ProcTest;
using ProcHeader = ProcTest;
using ProcLinkerVars = ProcTest;

pid_t fakePid;
pid_t pidSource() { return fakePid; }

uid_t fakeUid;
uid_t uidSource() { return fakeUid; }

// 1637 is the largest remainder modulo 1638, so it gives the highest seed: 1637 * 20 + 1 = 32741.
// That leaves 19 numbers up to 32759, and the one after it is 1, not 0.
TEST_F(ProcRefNum, FirstNumberIsSeededFromPidAndWrapsAfter32759) {
    fakePid = 1637;
    vq_setPidSource_(pidSource);
    EXPECT_EQ(getRefNum_(), 32741);
    for (int want = 32742; want <= 32759; ++want) EXPECT_EQ(getRefNum_(), want);
    EXPECT_EQ(getRefNum_(), 1);
    EXPECT_EQ(getRefNum_(), 2);
}

TEST_F(ProcRefNum, SeedTable) {
    struct Row {
        pid_t pid;
        int first;
    };
    // (pid mod 1638) * 20 + 1, worked out by hand.
    const Row rows[] = {{1638 * 7 + 3, 61}, {1638 * 2, 1}, {1, 21}, {1638 + 1637, 32741}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pid);
        // The seed goes into the first number after a reset, and later calls count on from it.
        // Without a reset, the second row would ask for the number after 61 instead of a fresh
        // seed.
        resetProcUtil_();
        fakePid = r.pid;
        vq_setPidSource_(pidSource);
        EXPECT_EQ(getRefNum_(), r.first);
    }
}

TEST_F(ProcRefNum, PackRefNumHasItsOwnCounterFromOne) {
    int word = 5;
    packRefNum_(&word);
    // The number goes into the upper 16 bits and the lower 16 stay: (1 << 16) + 5 = 65541, then (2
    // << 16) + 5 = 131077.
    EXPECT_EQ(word, 65541);
    word = 5;
    packRefNum_(&word);
    EXPECT_EQ(word, 131077);
    // getRefNum_ is not disturbed by the other counter.
    fakePid = 1;
    vq_setPidSource_(pidSource);
    EXPECT_EQ(getRefNum_(), 21);
    packRefNum_(nullptr);  // ignored
}

TEST_F(ProcRefNum, PackRefNumWrapsAfter32759) {
    int word = 0;
    // These 32758 calls bring the counter to one short of its end. The word is then cleared, so
    // the value compared comes from the next call alone.
    for (int i = 1; i < 32759; ++i) packRefNum_(&word);
    word = 0;
    packRefNum_(&word);
    EXPECT_EQ(word, 32759 << 16);
    word = 0;
    packRefNum_(&word);
    EXPECT_EQ(word, 1 << 16);
}

TEST_F(ProcHeader, InitSetsDefaultsAndPidLeavesOpCodeAndCheckWord) {
    // The fields that must change start with values other than the ones expected, so a field the
    // call leaves out shows up.
    RUKHeader hdr;
    hdr.opCode = 19;
    hdr.refCode = 0xffff;
    hdr.version = 0xff;
    hdr.reserved = 0xff;
    hdr.reserved0 = -1;
    hdr.length = 0xffffffffu;
    hdr.flags = 0xffffffffu;
    hdr.pid = 0xdeadbeefu;
    hdr.checkSum = 0x12345678u;
    fakePid = 4242;
    vq_setPidSource_(pidSource);
    initRUKHeader_(&hdr);
    EXPECT_EQ(hdr.opCode, 19);
    EXPECT_EQ(hdr.refCode, 0);
    EXPECT_EQ(hdr.version, 26);
    EXPECT_EQ(hdr.reserved, 0);
    EXPECT_EQ(hdr.reserved0, 0);
    EXPECT_EQ(hdr.length, 0u);
    EXPECT_EQ(hdr.flags, 0u);
    EXPECT_EQ(hdr.pid, 4242u);
    EXPECT_EQ(hdr.checkSum, 0x12345678u);
    initRUKHeader_(nullptr);  // ignored
}

TEST_F(ProcLinkerVars, NonRootKeepsThem) {
    vqtest::EnvGuard env;
    env.set("LD_LIBRARY_PATH", "/opt/lib");
    env.set("LD_PRELOAD", "/opt/lib/x.so");
    fakeUid = 1000;
    vq_setRealUidSource_(uidSource);
    EXPECT_EQ(removeLDenvVariables(), 0);
    EXPECT_STREQ(getenv("LD_LIBRARY_PATH"), "/opt/lib");
    EXPECT_STREQ(getenv("LD_PRELOAD"), "/opt/lib/x.so");
}

TEST_F(ProcLinkerVars, RootRemovesThemRatherThanBlankingThem) {
    vqtest::EnvGuard env;
    fakeUid = 0;
    vq_setRealUidSource_(uidSource);

    env.set("LD_LIBRARY_PATH", "/opt/lib");
    env.set("LD_PRELOAD", "/opt/lib/x.so");
    EXPECT_EQ(removeLDenvVariables(), 0);
    EXPECT_EQ(getenv("LD_LIBRARY_PATH"), nullptr);
    EXPECT_EQ(getenv("LD_PRELOAD"), nullptr);

    // A variable set to the empty string still exists, and getenv gives a non-null pointer for it.
    // The null expected here proves removal.
    env.set("LD_PRELOAD", "");
    EXPECT_EQ(removeLDenvVariables(), 0);
    EXPECT_EQ(getenv("LD_PRELOAD"), nullptr);

    EXPECT_EQ(removeLDenvVariables(), 0);  // nothing set: nothing to do
}

TEST(ProcExitStatus, TextTable) {
    struct Row {
        int status;
        const char *text;
    };
    // Raw Linux wait statuses: the high byte holds the exit code or the stop signal, the low seven
    // bits the ending signal, and 0x80 is the core flag. A low byte of 0x7f means stopped, so
    // 0x137f is signal 0x13 = 19. The core flag without a signal has its own text. 0x0105 carries
    // both a signal number and a high byte and is printed in decimal: 256 + 5 = 261.
    const Row rows[] = {
        {0x0000, "Exited with code 0"},
        {0x0300, "Exited with code 3"},
        {0xff00, "Exited with code 255"},
        {0x0009, "Terminated by signal 9"},
        {0x0086, "Terminated by signal 6"},  // core dumped: the signal only
        {0x137f, "Stopped by signal 19"},
        {0x0180, "Core dump"},
        {0x0105, "Invalid status 261"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.status);
        EXPECT_STREQ(exitStatus2str(r.status), r.text);
    }
}

TEST(ProcExitStatus, RealChildStatus) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(7);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_STREQ(exitStatus2str(status), "Exited with code 7");
}

TEST(ProcBind, PassesBindResultThrough) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    struct sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    // The port stays 0, so the kernel picks a free one and the first bind cannot clash with a port
    // in use.
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(Bind_(s, reinterpret_cast<struct sockaddr *>(&sin), sizeof sin), 0);
    EXPECT_EQ(Bind_(s, reinterpret_cast<struct sockaddr *>(&sin), sizeof sin), -1);  // already bound
    close(s);
    EXPECT_EQ(Bind_(-1, reinterpret_cast<struct sockaddr *>(&sin), sizeof sin), -1);
    dumpmallinfo(0, nullptr);
}

TEST(ProcCleanup, ReleasesCachesWhichAreRebuiltOnDemand) {
    vqtest::EnvGuard env;
    env.unset("VQD_ENVDIR");
    vqtest::TempDir a, b;
    a.write("vqd.conf", "");
    b.write("vqd.conf", "");

    char *path = nullptr;
    ASSERT_EQ(getVqdConfPath_(a.path().c_str(), &path), 0);
    EXPECT_EQ(std::string(path), a.file("vqd.conf"));
    ASSERT_EQ(chanInit_(), 0);
    EXPECT_GT(getChanMaxSize_(), 0);

    EXPECT_EQ(cleanup4Base(), 0);
    EXPECT_EQ(getChanMaxSize_(), 0);
    // Asking for another directory makes a stale cache visible: a path kept from the first look-up
    // would still name the file in a.
    ASSERT_EQ(getVqdConfPath_(b.path().c_str(), &path), 0);
    EXPECT_EQ(std::string(path), b.file("vqd.conf"));

    EXPECT_EQ(cleanup4Base(), 0);  // twice in a row
    EXPECT_EQ(cleanup4Base(), 0);
    EXPECT_EQ(chanInit_(), 0);
    EXPECT_GT(getChanMaxSize_(), 0);
}

}  // namespace
