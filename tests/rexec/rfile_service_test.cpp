// The remote file service against the loopback execution server (vqpeer,
// which answers command bills with the file server's port) and the file
// server stand-in (rfpeer, working on real files).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/runtime/vq_errno.h"
#include "rexec/rfile_service.h"
#include "tests/rexec/rexec_env.h"

namespace {

int linesWith(const std::string &log, const std::string &text) {
    int n = 0;
    for (const auto &l : vqtest::splitLines(log))
        if (l.find(text) != std::string::npos) n++;
    return n;
}

}  // namespace

TEST(RemoteFiles, OpenWriteReadSeekStatRemove) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJexWithFileServer());
    std::string path = e.dir.file("data");
    int fd = vq_ropen("hosta", path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(fd, 0) << vqerrno;
    EXPECT_EQ(vq_rwrite(fd, "hello", 5), 5);
    EXPECT_EQ(vq_rclose(fd), 0);
    EXPECT_EQ(vqtest::readFile(path).value_or(""), "hello");
    EXPECT_NE(e.rfLog().find("req 1 0 " + path + " flags=0x61 mode=0644"), std::string::npos) << e.rfLog();

    fd = vq_ropen("hosta", path.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    char buf[8] = {};
    EXPECT_EQ(vq_rread(fd, buf, 3), 3);
    EXPECT_STREQ(buf, "hel");
    EXPECT_EQ(vq_rlseek(fd, 0, SEEK_END), 5);
    EXPECT_EQ(vq_rread(fd, buf, 3), 0);  // end of file
    EXPECT_EQ(vq_rlseek(fd, 1, SEEK_SET), 1);
    struct stat st = {};
    EXPECT_EQ(vq_rfstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_EQ(vq_rclose(fd), 0);
    // A second close fails and sends nothing.
    std::string before = e.rfLog();
    EXPECT_EQ(vq_rclose(fd), -1);
    EXPECT_EQ(vqerrno, 3);
    EXPECT_EQ(e.rfLog(), before);
    EXPECT_EQ(vq_rclose(-1), -1);
    EXPECT_EQ(vq_rread(99, buf, 1), -1);
    EXPECT_EQ(vqerrno, 3);

    EXPECT_EQ(vq_rstat("hosta", path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_STREQ(vq_rgetmnthost("hosta", path.c_str()), "rfhost");
    EXPECT_EQ(vq_runlink("hosta", path.c_str()), 0);
    EXPECT_FALSE(vqtest::readFile(path).has_value());
    errno = 0;
    EXPECT_EQ(vq_ropen("hosta", path.c_str(), O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(vqerrno, 69);
    EXPECT_EQ(vq_rstat("hosta", path.c_str(), &st), -1);
    EXPECT_EQ(errno, ENOENT);

    // One file server for the host: one command bill, "_rf_Server_" with
    // the task-port option.
    int bills = 0;
    for (const auto &r : e.jex.requests()) {
        if (r.bytes[1] != 3) continue;
        bills++;
        std::string body(r.bytes.begin(), r.bytes.end());
        EXPECT_NE(body.find("_rf_Server_"), std::string::npos);
        EXPECT_EQ(vqtest::hexText(std::vector<uint8_t>(r.bytes.begin() + 36, r.bytes.begin() + 40)),
                  "00 00 00 04");
    }
    EXPECT_EQ(bills, 1);
    EXPECT_EQ(vq_ropen("no-such-host.invalid", "/x", O_RDONLY, 0), -1);
    EXPECT_EQ(vqerrno, 46);
}

TEST(RemoteFiles, TableGrowsByTwentyAndLongPathsTravelInTheSet) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJexWithFileServer());
    std::string path = e.dir.file("many");
    for (int i = 0; i < 20; i++) ASSERT_EQ(vq_ropen("hosta", path.c_str(), O_WRONLY | O_CREAT, 0600), i);
    EXPECT_EQ(rfFdTableSize_(), 20);
    EXPECT_EQ(vq_ropen("hosta", path.c_str(), O_WRONLY, 0), 20);
    EXPECT_EQ(rfFdTableSize_(), 40);

    std::string dir = e.dir.file(std::string(200, 'd'));
    std::filesystem::create_directories(dir);
    std::string longPath = dir + "/" + std::string(100, 'f');
    ASSERT_GT(longPath.size(), 256u);
    int fd = vq_ropen("hosta", longPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(vq_rwrite(fd, "x", 1), 1);
    EXPECT_EQ(vqtest::readFile(longPath).value_or(""), "x");
    // Exclusive creation of an existing file: EEXIST.
    EXPECT_EQ(vq_ropen("hosta", longPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600), -1);
    EXPECT_EQ(errno, EEXIST);
}

TEST(RemoteFiles, IdleConnectionMakesRoomButNeverTheNewest) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJexWithFileServer());
    std::string path = e.dir.file("f");
    struct stat st;
    // hosta idle (connection 1), hostb .. hoste hold open files.
    ASSERT_EQ(vq_rstat("hosta", e.dir.path().c_str(), &st), 0);
    for (const char *h : {"hostb", "hostc", "hostd", "hoste"})
        ASSERT_GE(vq_ropen(h, path.c_str(), O_WRONLY | O_CREAT, 0600), 0) << h;
    ASSERT_GE(vq_ropen("hostf", path.c_str(), O_WRONLY | O_CREAT, 0600), 0);
    std::string log = e.rfLogWhen("req 1 9", 1);
    EXPECT_EQ(linesWith(log, "req 1 9"), 1) << log;
    EXPECT_EQ(linesWith(log, " 9"), 1) << log;
    for (int fd = 0; fd < 5; fd++) EXPECT_EQ(vq_rwrite(fd, "y", 1), 1) << fd;

    // Only the newest is idle: nothing is closed, a sixth connection stays.
    ASSERT_EQ(vq_rfterminate("hostb"), 0);
    EXPECT_EQ(vq_rwrite(0, "y", 1), -1);  // hostb's descriptor went with it
    EXPECT_EQ(vqerrno, 3);
    ASSERT_EQ(vq_rstat("hostb", e.dir.path().c_str(), &st), 0);  // idle and the newest
    ASSERT_GE(vq_ropen("hosta", path.c_str(), O_RDONLY, 0), 0);
    log = e.rfLogWhen("req 2 9", 1);
    EXPECT_EQ(linesWith(log, " 9"), 2) << log;  // hosta's first and hostb's
    EXPECT_EQ(vq_rfterminate("hostb"), 0);
    EXPECT_EQ(vq_rfterminate("hostb"), -1);  // already gone
    EXPECT_EQ(vqerrno, 46);
}

TEST(RemoteFiles, AllConnectionsBusyLetTheListGrow) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJexWithFileServer());
    std::string path = e.dir.file("f");
    for (const char *h : {"hosta", "hostb", "hostc", "hostd", "hoste", "hostf"})
        ASSERT_GE(vq_ropen(h, path.c_str(), O_WRONLY | O_CREAT, 0600), 0) << h;
    EXPECT_EQ(linesWith(e.rfLog(), " 9"), 0) << e.rfLog();
    // Closing a descriptor while more than five connections exist ends that
    // connection.
    EXPECT_EQ(vq_rclose(0), 0);
    std::string log = e.rfLogWhen("req 1 9", 1);
    EXPECT_EQ(linesWith(log, "req 1 9"), 1) << log;
}

TEST(RemoteFiles, ReadReplyLongerThanAskedIsRefusedAndTheStreamStaysInStep) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startFileServer({"--read-extra", "4"}));
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(e.files.port())));
    std::string path = e.dir.write("r", "abcdefgh");
    int fd = vq_ropen("hosta", path.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    char buf[4] = {};
    EXPECT_EQ(vq_rread(fd, buf, 2), -1);
    EXPECT_EQ(vqerrno, 2);
    struct stat st = {};
    EXPECT_EQ(vq_rfstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 8);
}

// A status reply is decoded only as far as its header's length: bytes beyond
// it in the reply buffer (the request's own path) are never taken for it.
TEST(RemoteFiles, StatusReplyShorterThanItsRecordIsAProtocolError) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startFileServer({"--stat-length", "8"}));
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(e.files.port())));
    std::string path = e.dir.write("s", "abcdefgh");
    struct stat st = {};
    vqerrno = 0;
    EXPECT_EQ(vq_rstat("hosta", path.c_str(), &st), -1);
    EXPECT_EQ(vqerrno, 1);
    int fd = vq_ropen("hosta", path.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0) << vqerrno;
    vqerrno = 0;
    EXPECT_EQ(vq_rfstat(fd, &st), -1);
    EXPECT_EQ(vqerrno, 1);
}

TEST(RemoteFiles, ControlSettings) {
    struct {
        int command, value, rc;
    } cases[] = {{0, 0, -1}, {0, -3, -1}, {1, 5, -1}, {0, 2, 0}, {2, 0x20, 0}};
    for (auto c : cases) {
        vqerrno = 0;
        EXPECT_EQ(vq_rfcontrol(c.command, c.value), c.rc) << c.command << " " << c.value;
        EXPECT_EQ(vqerrno, c.rc == 0 ? 0 : 3);
    }
}
