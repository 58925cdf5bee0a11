// Connections to the execution server, request numbering, reply matching and
// the parking of task messages and other requests' replies, against the
// loopback execution server (vqpeer).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "base/runtime/vq_errno.h"
#include "base/wire/conn_table.h"
#include "rexec/jex_conn.h"
#include "rexec/proc_control.h"
#include "rexec/remote_task.h"
#include "rexec/task_msg.h"
#include "rexec/task_table.h"
#include "tests/rexec/rexec_env.h"

using rxtest::header;
using rxtest::reply;

namespace {

// Task 1 of hosta entered directly in the task table.
int registerTask(int rtid, bool msgs) {
    int out[2];
    if (!_isconnected_("hosta", out)) return -1;
    return tid_register(rtid, out[0], 0, "hosta", msgs ? 1 : 0);
}

}  // namespace

TEST(JexConnect, ReplyCodesOfTheConnectReply) {
    rxtest::RexecEnv e;
    struct {
        const char *host;
        int code;
        int rc;
        int err;
    } cases[] = {{"hosta", 0, 0, 0},      {"hostb", 38, 0, 0},      {"hostc", 21, -1, 57},
                 {"hostc", 1, -1, 10001}, {"hostc", 14, -1, 10014}, {"hostc", 22, -1, 10022},
                 {"hostc", -1, -1, 9999}};
    std::string script;
    for (auto c : cases) script += "request op 1\nreply " + reply(c.code) + "\n";
    ASSERT_TRUE(e.startJex(script));
    for (auto c : cases) {
        int sock = vq_connect(c.host);
        ASSERT_GE(sock, 0) << c.code;
        vqerrno = 0;
        EXPECT_EQ(vqConnWait_(c.host), c.rc) << c.code;
        EXPECT_EQ(vqerrno, c.err) << c.code;
        // A refused connection is forgotten; an accepted one stays.
        EXPECT_EQ(vq_isconnected(c.host) != 0, c.rc == 0) << c.code;
    }
    // Connecting again returns the same socket and sends nothing.
    int out[2];
    ASSERT_TRUE(_isconnected_("hosta", out));
    EXPECT_EQ(vq_connect("hosta"), out[0]);
    EXPECT_EQ(rxtest::opsOf(e.jex).size(), std::size(cases));
    EXPECT_EQ(vqConnWait_("hostd"), -1);  // no connection at all
}

TEST(JexConnect, ConnectRequestBytesAndUnknownHost) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock()));
    ASSERT_GE(vq_connect_ext("hosta", 5), 0);
    ASSERT_TRUE(e.jex.waitForRequests(1));
    auto reqs = e.jex.requests();
    const auto &r = reqs.at(0).bytes;
    // Code 1, first reference 0, version 27; the body ends with no AFS
    // tokens, empty filter output and the option word.
    ASSERT_GE(r.size(), 28u);
    EXPECT_EQ(vqtest::hexText(std::vector<uint8_t>(r.begin(), r.begin() + 8)), "00 01 00 00 1b 00 00 00");
    EXPECT_EQ(vqtest::hexText(std::vector<uint8_t>(r.end() - 12, r.end())),
              "00 00 00 00 00 00 00 00 00 00 00 05");
    EXPECT_EQ(vq_connect("no-such-host.invalid"), -1);
    EXPECT_EQ(vqerrno, 46);
}

TEST(JexConnect, SequenceNumbersWrapTo10) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock()));
    ASSERT_GE(vq_connect("hosta"), 0);
    requestSN = 65534;
    char a[] = "A=1";
    char *env[] = {a, nullptr};
    ASSERT_EQ(vq_rsetenv_async("hosta", env), 0);
    ASSERT_EQ(vq_rsetenv_async("hosta", env), 0);
    ASSERT_TRUE(e.jex.waitForRequests(3));
    auto reqs = e.jex.requests();
    EXPECT_EQ(rxtest::refOf(reqs[0]), 0);
    EXPECT_EQ(rxtest::refOf(reqs[1]), 65534);
    EXPECT_EQ(rxtest::refOf(reqs[2]), 10);
    EXPECT_EQ(requestSN, 11);
}

TEST(JexReplies, OtherRequestsRepliesAreParkedForTheirOwners) {
    rxtest::RexecEnv e;
    // Connect is 0, A is 1, B is 2: both replies come after B, B's first.
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 9\nsilence\nrequest op 9\nreply " +
                           header(0, 2, 8) + " 00000001 00000bbb " + header(0, 1, 8) +
                           " 00000001 00000aaa\n"));
    ASSERT_GE(vq_connect("hosta"), 0);
    ASSERT_EQ(registerTask(1, false), 0);
    int pa = 0, pb = 0;
    vqReq *a = vqRGetpidAsync_(1, &pa);
    vqReq *b = vqRGetpidAsync_(1, &pb);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(vqReqTest_(b), 0);
    EXPECT_EQ(vqReqWait_(a, nullptr), 0);
    EXPECT_EQ(pa, 0xaaa);
    EXPECT_EQ(vqReqTest_(b), 1);
    EXPECT_EQ(pb, 0xbbb);
    EXPECT_EQ(vqReqWait_(b, nullptr), 0);  // already completed: nothing read
    vqReqFree_(a);
    vqReqFree_(b);
}

// Two requests pending on one connection; the first one's reply stops after
// 6 header bytes, so its wait fails with 12 once the reply's limit (2 s) has
// passed and the connection is closed and forgotten. A pipe holding bytes
// then takes the socket's number: the wait for the second request fails at
// once as lost (42) and leaves the pipe open and unread.
namespace {

using SendRequest = vqReq *(*)(int *pid, jRusage *ru);

vqReq *processId(int *pid, jRusage *) { return vqRGetpidAsync_(1, pid); }
vqReq *taskUsage(int *, jRusage *ru) { return vqIRGetRusage_(1, ru, nullptr, nullptr, 0); }
vqReq *processUsage(int *, jRusage *ru) { return vqGetIRProcRusage_("hosta", 1, 4321, ru, nullptr, nullptr); }

// Runs in a child. 0, or the sum of what went wrong: 1 the first wait did
// not fail with 12, 2 the connection was kept, 4 the second wait did not
// fail with 42, 8 the pipe was closed, 16 its bytes were read, 32 the set-up
// failed.
int secondRequestAfterTheDrop(SendRequest first, SendRequest second) {
    static const char kBytes[] = "not a reply header";
    int fds[2];
    if (vq_connect("hosta") < 0 || registerTask(1, false) < 0 || pipe(fds) < 0 ||
        write(fds[1], kBytes, sizeof kBytes) != sizeof kBytes)
        return 32;
    int pa = 0, pb = 0;
    jRusage ra = {}, rb = {};
    vqReq *a = first(&pa, &ra);
    vqReq *b = second(&pb, &rb);
    if (a == nullptr || b == nullptr) return 32;
    const int sock = b->sock;
    int wrong = 0;
    if (vqReqWait_(a, nullptr) != -1 || vqerrno != 12) wrong |= 1;
    if (vq_isconnected("hosta")) wrong |= 2;
    if (dup2(fds[0], sock) != sock) return wrong | 32;
    vqerrno = 0;
    if (vqReqWait_(b, nullptr) != -1 || vqerrno != 42) wrong |= 4;
    if (fcntl(sock, F_GETFD) < 0) return wrong | 8;
    char got[sizeof kBytes] = {};
    pollfd p = {sock, POLLIN, 0};
    if (poll(&p, 1, 0) != 1 || read(sock, got, sizeof got) != sizeof got ||
        memcmp(got, kBytes, sizeof got) != 0)
        wrong |= 16;
    vqReqFree_(a);
    vqReqFree_(b);
    return wrong;
}

}  // namespace

TEST(JexReplies, RequestsLeftOnAConnectionThatTimedOutFailAsLost) {
    struct Case {
        const char *what;
        int firstOp;
        SendRequest first, second;
    } cases[] = {
        {"process id, process id", 9, processId, processId},
        {"task usage, task usage", 10, taskUsage, taskUsage},
        {"process usage, process id", 10, processUsage, processId},
    };
    // Each case runs in a child killed after 30 s; the server outlives it.
    constexpr int kDeadline = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rxtest::RexecEnv e("VQD_JEX_TIMEOUT=2\n");
        vqtest::PeerOptions lasting;
        lasting.timeLimit = 2 * kDeadline;
        ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op " + std::to_string(c.firstOp) +
                                   "\nstall-after 6 " + reply(0, 8) + " 00000001 00003039\n",
                               lasting));
        EXPECT_EQ(
            rxtest::inBoundedChild(kDeadline, [&c] { return secondRequestAfterTheDrop(c.first, c.second); }),
            0);
    }
}

TEST(JexReplies, UnmatchedReplyIsDroppedWith33AndTheStreamStaysInStep) {
    rxtest::RexecEnv e;
    // The stray reply carries a body; the next request must still read its own.
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 9\nreply " + header(0, 999, 8) +
                           " 00000001 00000007\nrequest op 9\nreply " + reply(0, 8) +
                           " 00000001 0000002a\n"));
    ASSERT_GE(vq_connect("hosta"), 0);
    ASSERT_EQ(registerTask(1, false), 0);
    EXPECT_EQ(vqRGetpid_(1), -1);
    EXPECT_EQ(vqerrno, 33);
    EXPECT_EQ(vqRGetpid_(1), 42);
}

TEST(JexReplies, ServerRefusalOfAProcessIdRequest) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 9\nreply " + reply(16) + "\n"));
    ASSERT_GE(vq_connect("hosta"), 0);
    ASSERT_EQ(registerTask(1, false), 0);
    EXPECT_EQ(vqRGetpid_(1), -1);
    EXPECT_EQ(vqerrno, 43);
    EXPECT_EQ(vqRGetpid_(7), -1);  // not a task of this process
    EXPECT_EQ(vqerrno, 43);
}

TEST(TaskMessages, QueuedWhileWaitingThenReceivedInOrder) {
    rxtest::RexecEnv e;
    // Before the reply: a data message "hi", an empty message and the end mark.
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 9\nreply " + header(11, 1, 2, 1) + " 6869 " +
                           header(11, 1, 0, 1) + " " + header(11, 1, 0, 0xffffffff) + " " + reply(0, 8) +
                           " 00000001 00000005\n"));
    ASSERT_GE(vq_connect("hosta"), 0);
    ASSERT_EQ(registerTask(1, true), 0);
    ASSERT_EQ(vqRGetpid_(1), 5);
    int len = -1;
    EXPECT_EQ(vqMsgRdy_(1, &len), 1);
    EXPECT_EQ(len, 2);
    char buf[8];
    EXPECT_EQ(vqMsgRcv_(1, buf, 1, 0), -1);  // too long for the buffer: dropped
    EXPECT_EQ(vqerrno, 2);
    EXPECT_EQ(vqMsgRcv_(1, buf, sizeof(buf), 0), 0);  // the empty message
    EXPECT_EQ(vqMsgRcv_(1, buf, sizeof(buf), 0), 0);  // the end mark
    EXPECT_EQ(vqMsgRcv_(1, buf, sizeof(buf), 0), -1);
    EXPECT_EQ(vqerrno, 43);
}

TEST(TaskMessages, DataMessageReadFromTheSocketAndSend) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 11\nreply " + reply(0) + " " +
                           header(11, 1, 3, 1) + " 616263\n"));
    ASSERT_GE(vq_connect("hosta"), 0);
    ASSERT_EQ(vqConnWait_("hosta"), 0);
    ASSERT_EQ(registerTask(1, true), 0);
    char out[] = "xyz";
    EXPECT_EQ(vqMsgSnd_(1, out, 3, 0), 3);
    char buf[8] = {};
    EXPECT_EQ(vqMsgRcv_(1, buf, sizeof(buf), 0), 3);
    EXPECT_STREQ(buf, "abc");
    ASSERT_TRUE(e.jex.waitForRequests(2));
    // Code 11, reference 1, the task id in the reserved field and the flags,
    // the bytes raw behind the header.
    EXPECT_EQ(vqtest::hexText(e.jex.requests().at(1).bytes),
              "00 0b 00 01 1b 00 00 01 00 00 00 03 00 00 00 01 78 79 7a");
}

TEST(TaskMessages, BrokenConnectionMarksEveryTaskOfTheSocket) {
    rxtest::RexecEnv e;
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 9\nclose\n"));
    ASSERT_GE(vq_connect("hosta"), 0);
    ASSERT_EQ(vqConnWait_("hosta"), 0);
    ASSERT_EQ(registerTask(1, true), 0);
    ASSERT_EQ(registerTask(2, true), 0);
    int pid = 0;
    vqReq *req = vqRGetpidAsync_(1, &pid);
    ASSERT_NE(req, nullptr);
    int tasks[] = {1};
    int ready = -1;
    ASSERT_EQ(vqMsgWait_(1, tasks, &ready, 0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ready, 2);  // both tasks of the socket, listed or not
    EXPECT_EQ(vq_isconnected("hosta"), 0);
    char buf[8];
    EXPECT_EQ(vqMsgRcv_(2, buf, sizeof(buf), 0), -1);
    EXPECT_EQ(vqerrno, 42);
    EXPECT_EQ(tid_find(1), nullptr);
    EXPECT_EQ(vqerrno, 42);
    EXPECT_NE(tidFindIgnoreConn_(1), nullptr);
    vqReqFree_(req);
}

TEST(TaskMessages, WaitOnDescriptorsOnly) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int list[] = {fds[0]};
    int ready = -1, readyList[1] = {7};
    struct timeval t = {0, 10000};
    EXPECT_EQ(vqMsgWait_(0, nullptr, nullptr, 1, list, &ready, readyList, &t), 0);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(readyList[0], -1);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(vqMsgWait_(0, nullptr, nullptr, 1, list, &ready, readyList, &t), 0);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(readyList[0], fds[0]);
    int bad[] = {-1};
    EXPECT_EQ(vqMsgWait_(0, nullptr, nullptr, 1, bad, &ready, readyList, &t), -1);
    EXPECT_EQ(vqerrno, 3);
    close(fds[0]);
    close(fds[1]);
}

TEST(TaskTable, ReferencesChainsAndOrdering) {
    for (int id = 1; id <= 30; id++) ASSERT_EQ(tid_register(id, 9, 0, "h", id == 1), 0);
    int n = 0;
    int *ids = nullptr;
    ASSERT_EQ(tidSameConnection_(9, &n, &ids), 0);
    EXPECT_EQ(n, 30);
    free(ids);
    // A task with messages goes with its second reference.
    EXPECT_EQ(tid_remove(1), 0);
    EXPECT_NE(tidFindIgnoreConn_(1), nullptr);
    EXPECT_EQ(tid_remove(1), 0);
    EXPECT_EQ(tidFindIgnoreConn_(1), nullptr);
    EXPECT_EQ(vqerrno, 43);
    EXPECT_EQ(tid_remove(1), -1);
    EXPECT_EQ(vqMsgRdy_(2, nullptr), 0);  // no queue: no message
    vqReq seven = {};
    seven.seqno = 7;
    vqReq three = {};
    three.seqno = 3;
    int key = 5;
    EXPECT_EQ(vqReqCmp_(&key, &seven, 0), 1);
    EXPECT_EQ(vqReqCmp_(&key, &three, 0), -1);
    key = 7;
    EXPECT_EQ(vqReqCmp_(&key, &seven, 0), 0);
}

// Numbers are process-wide and consecutive, so a server may name another
// connection's request or task: a reply completes only a request sent on its
// own connection, and a task message goes only to a task of that connection.
// hosta's server sends `foreign`, naming hostb's pending request (number 2)
// or hostb's task 2, before its own reply; the call on hosta fails with
// `err`, hostb's request stays pending and its task gets nothing. (One case
// per test: the connections live for the whole process.)
static void foreignOnHosta(const std::string &foreign, int err) {
    rxtest::RexecEnv e;
    // hostb's request takes the first block and is never answered.
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 9\nsilence\nrequest op 9\nreply " + foreign +
                           "\nrequest op 9\nreply " + reply(0, 8) + " 00000001 0000002a\n"));
    int a[2], b[2];
    ASSERT_GE(vq_connect("hosta"), 0);
    ASSERT_GE(vq_connect("hostb"), 0);
    ASSERT_TRUE(_isconnected_("hosta", a));
    ASSERT_TRUE(_isconnected_("hostb", b));
    ASSERT_EQ(tid_register(1, a[0], 0, "hosta", 1), 0);
    ASSERT_EQ(tid_register(2, b[0], 0, "hostb", 1), 0);
    int pid = 7777;
    vqReq *pending = vqRGetpidAsync_(2, &pid);
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(e.jex.waitForRequests(3));
    ASSERT_EQ(rxtest::refOf(e.jex.requests().at(2)), 2);

    vqerrno = 0;
    EXPECT_EQ(vqRGetpid_(1), -1);
    EXPECT_EQ(vqerrno, err);
    EXPECT_EQ(vqReqTest_(pending), 0);
    EXPECT_EQ(pid, 7777);
    EXPECT_EQ(vqMsgRdy_(2, nullptr), 0);
    EXPECT_EQ(vqRGetpid_(1), 42) << "the stream of hosta stays in step";
    vqReqFree_(pending);
}

TEST(JexReplies, ReplyWithTheNumberOfAnotherConnectionsRequestIsUnmatched) {
    foreignOnHosta(header(0, 2, 8) + " 00000001 00001a0a", 33);
}

TEST(TaskMessages, MessageForATaskOfAnotherConnectionIsForNoTask) {
    foreignOnHosta(header(11, 2, 3, 1) + " 616263", 43);
}
