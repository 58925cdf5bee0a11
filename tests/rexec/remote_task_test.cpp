// Remote task starts (the command bill, the I/O server stand-in started once,
// the new-task notice) and the control channel to the I/O server.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "base/runtime/vq_errno.h"
#include "base/wire/conn_table.h"
#include "rexec/jex_conn.h"
#include "rexec/remote_task.h"
#include "rexec/tios_control.h"
#include "tests/rexec/rexec_env.h"

namespace {

char *cmd(const char *word) { return const_cast<char *>(word); }

// The first request with the code.
std::vector<uint8_t> firstOf(const vqtest::TestPeer &peer, int op) {
    for (const auto &r : peer.requests())
        if (r.bytes.size() >= 2 && static_cast<int16_t>((r.bytes[0] << 8) | r.bytes[1]) == op) return r.bytes;
    return {};
}

int countOf(const std::string &text, const std::string &word) {
    int n = 0;
    for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) n++;
    return n;
}

}  // namespace

TEST(RemoteTask, StartsTheIoServerOnceAndSendsBillAndNotice) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242)));
    char *argv[] = {cmd("ls"), nullptr};
    EXPECT_EQ(vq_rtaske("hosta", argv, RTASK_TASKPORT | RTASK_NEGATE_ID, nullptr), 1);
    EXPECT_EQ(vq_rtaske("hostb", argv, RTASK_TASKPORT | RTASK_NEGATE_ID, nullptr), 2);
    ASSERT_EQ(vq_tiossync(2), 0);  // the notices have been read when the sync is answered
    std::string log = e.tiosLog();
    EXPECT_EQ(countOf(log, "start fd="), 1) << log;
    EXPECT_NE(log.find(" mode=0 "), std::string::npos) << log;
    // The id is negated only while the I/O server was not running yet.
    EXPECT_NE(log.find("task -1 7f000001"), std::string::npos) << log;
    EXPECT_NE(log.find("task 2 7f000001"), std::string::npos) << log;
    EXPECT_EQ(ntohs(tid_find(1)->taskPort), 4242);

    // Bill: port as the I/O server wrote it (0x3039), task 1, umask,
    // priority, options without 0x40 (no terminal here), directory, "ls".
    auto bill = firstOf(e.jex, 3);
    ASSERT_GE(bill.size(), 16u + 24u);
    EXPECT_EQ(vqtest::hexText(std::vector<uint8_t>(bill.begin() + 16, bill.begin() + 28)),
              "00 00 00 02 30 39 00 00 00 00 00 01");
    EXPECT_EQ(vqtest::hexText(std::vector<uint8_t>(bill.begin() + 36, bill.begin() + 40)), "00 00 00 04");
}

TEST(RemoteTask, TaskPortZeroFailsAndDropsTheConnection) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(0)));
    char *argv[] = {cmd("ls"), nullptr};
    EXPECT_EQ(vq_rtaske("hosta", argv, RTASK_TASKPORT, nullptr), -1);
    EXPECT_EQ(vq_isconnected("hosta"), 0);
    EXPECT_EQ(tidFindIgnoreConn_(1), nullptr);
}

TEST(RemoteTask, MissingIoServerProgramFailsWith13) {
    rxtest::RexecEnv e;
    std::filesystem::remove(e.serverDir + "/tios");
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242)));
    char *argv[] = {cmd("ls"), nullptr};
    EXPECT_EQ(vq_rtaske("hosta", argv, 0, nullptr), -1);
    EXPECT_EQ(vqerrno, 13);
}

TEST(RemoteTask, ProcessIdOfATask) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242) + "request op 9\nreply " +
                           rxtest::reply(0, 8) + " 00000001 00003039\n"));
    char *argv[] = {cmd("ls"), nullptr};
    ASSERT_EQ(vq_rtaske("hosta", argv, RTASK_TASKPORT, nullptr), 1);
    EXPECT_EQ(vqRGetpid_(1), 12345);
    auto req = firstOf(e.jex, 9);
    EXPECT_EQ(vqtest::hexText(std::vector<uint8_t>(req.begin() + 16, req.end())), "00 00 00 01 ff ff ff ff");
}

TEST(IoServerControl, RefusedBeforeAnyTaskAndAfterDone) {
    EXPECT_EQ(vq_donerex(), -1);
    EXPECT_EQ(vqerrno, 13);
    EXPECT_EQ(vq_setstdout(0, "x"), -1);
    EXPECT_EQ(vqerrno, 13);

    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242)));
    char *argv[] = {cmd("ls"), nullptr};
    ASSERT_EQ(vq_rtaske("hosta", argv, 0, nullptr), 1);
    EXPECT_EQ(vq_tiossync(-1), -1);
    EXPECT_EQ(vqerrno, 3);
    EXPECT_EQ(vq_stoprex(), 0);
    EXPECT_EQ(vq_donerex(), 0);
    EXPECT_EQ(vq_stdinmode(1), -1);
    EXPECT_EQ(vqerrno, 13);
}

TEST(IoServerControl, RecordsAndAnswers) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242)));
    char *argv[] = {cmd("ls"), nullptr};
    ASSERT_EQ(vq_rtaske("hosta", argv, 0, nullptr), 1);
    int ids[21];
    for (int i = 0; i < 21; i++) ids[i] = i + 1;
    EXPECT_EQ(vq_setstdin(7, ids, 21), -1);  // too many: nothing sent
    EXPECT_EQ(vqerrno, 49);
    EXPECT_EQ(vq_setstdin(7, nullptr, 1), -1);
    EXPECT_EQ(vqerrno, 49);
    EXPECT_EQ(vq_setstdin(7, ids, 3), 0);
    int back[3] = {};
    EXPECT_EQ(vq_getstdin(7, back, 3), 3);
    EXPECT_EQ(back[2], 3);
    EXPECT_EQ(vq_getstdin(7, back, 2), -1);  // the list is larger than the room
    EXPECT_EQ(vqerrno, 50);
    EXPECT_EQ(vq_setstdout(5, "abc"), 0);
    EXPECT_EQ(vq_setstdout(5, nullptr), 0);
    EXPECT_EQ(vq_stdinmode(1), 0);
    EXPECT_EQ(vq_stdinmode(0), 0);
    EXPECT_EQ(vq_tiossync(1), 0);
    std::string log = e.tiosLog();
    auto lines = vqtest::splitLines(log);
    std::vector<std::string> reqs;
    for (const auto &l : lines)
        if (l.rfind("req ", 0) == 0) reqs.push_back(l);
    std::vector<std::string> want = {"req 4 20 7 3 1 2 3", "req 5 4 7", "req 5 4 7", "req 8 12 5 4 abc",
                                     "req 8 8 5 0",        "req 2 0",   "req 3 0",   "req 9 1"};
    EXPECT_EQ(reqs, want) << log;
}

TEST(IoServerControl, RefusalsAndUnexpectedAnswers) {
    rxtest::RexecEnv e;
    e.env.set("TIOSPEER_MODE", "refuse");
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242)));
    char *argv[] = {cmd("ls"), nullptr};
    ASSERT_EQ(vq_rtaske("hosta", argv, 0, nullptr), 1);
    int ids[1] = {1};
    EXPECT_EQ(vq_setstdin(0, ids, 1), -1);
    EXPECT_EQ(vqerrno, 49);
    EXPECT_EQ(vq_setstdout(0, "f"), -1);
    EXPECT_EQ(vqerrno, 49);
    EXPECT_EQ(vq_tiossync(1), -1);
    EXPECT_EQ(vqerrno, 49);
}

TEST(IoServerControl, UnexpectedAnswerIs47) {
    rxtest::RexecEnv e;
    e.env.set("TIOSPEER_MODE", "bogus");
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242)));
    char *argv[] = {cmd("ls"), nullptr};
    ASSERT_EQ(vq_rtaske("hosta", argv, 0, nullptr), 1);
    EXPECT_EQ(vq_stdinmode(1), -1);
    EXPECT_EQ(vqerrno, 47);
}
