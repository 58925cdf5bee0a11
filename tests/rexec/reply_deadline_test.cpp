// Replies that stop part way: an execution server, an I/O server and a file
// server stand-in that send the first bytes of an answer and then nothing
// more, with the connection left open. Every such call fails once the
// reply's limit has passed (VQD_JEX_TIMEOUT, or the I/O server's wait),
// instead of blocking for ever; each call runs in a child that is killed
// after 30 seconds, so a hang fails the case.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "base/wire/conn_table.h"
#include "rexec/jex_conn.h"
#include "rexec/proc_control.h"
#include "rexec/remote_task.h"
#include "rexec/rfile_service.h"
#include "rexec/task_msg.h"
#include "rexec/task_table.h"
#include "rexec/tios_control.h"
#include "tests/rexec/rexec_env.h"
#include "tests/support/stop_for.h"

namespace {

constexpr int kDeadline = 30;
const char kConf[] = "VQD_JEX_TIMEOUT=2\n";

char *cmd(const char *word) { return const_cast<char *>(word); }

// vqerrno after a call that must fail; 200 when it did not.
int errnoOfFailure(int rc) { return rc < 0 ? vqerrno : 200; }

// 0 for a call the file server refused with ENOENT, 1 for one that
// succeeded, 2 for any other failure.
int enoentOutcome(int rc) { return rc >= 0 ? 1 : vqerrno == 69 && errno == ENOENT ? 0 : 2; }

// 0 for a call that succeeded; vqerrno for one that failed and ended the
// connection to hosta's execution server; 250 for one that failed and kept
// it (its stream would be out of step).
int jexOutcome(bool ok) {
    if (ok) return 0;
    int err = vqerrno;
    return vq_isconnected("hosta") ? 250 : err;
}

// hosta's connection with its connect reply read; -1 when that failed.
int connectedSocket() {
    int out[2];
    if (vq_connect("hosta") < 0 || vqConnWait_("hosta") < 0 || !_isconnected_("hosta", out)) return -1;
    return out[0];
}

// Task 1 entered for hosta's connection directly.
bool taskOne() {
    int sock = connectedSocket();
    return sock >= 0 && tid_register(1, sock, 0, "hosta", 1) == 0;
}

// The usage record of a reply body: memory, swap, user and system time,
// 0, 0, two threads.
const char kUsage[] = "0000000a 00000014 00000003 00000004 00000000 00000000 00000002";

}  // namespace

TEST(ReplyDeadlines, ConnectReplyCutInItsHeader) {
    rxtest::RexecEnv e(kConf);
    ASSERT_TRUE(e.startJex("request op 1 repeat\nstall-after 3 " + rxtest::reply(0) + "\n"));
    // The remote task start waits for the reply with its own limit, the
    // plain wait for a connection's reply with the configured one.
    EXPECT_EQ(rxtest::inBoundedChild(kDeadline,
                                     [] {
                                         char *argv[] = {cmd("ls"), nullptr};
                                         return errnoOfFailure(vq_rtask("hosta", argv, 0));
                                     }),
              12);
    EXPECT_EQ(rxtest::inBoundedChild(kDeadline,
                                     [] {
                                         if (vq_connect("hosta") < 0) return 201;
                                         return errnoOfFailure(vqConnWait_("hosta"));
                                     }),
              12);
}

// A process stopped (as by Ctrl-Z) past the connect reply's 2 s limit and
// then continued: a reply that came within the limit, while it was stopped,
// is taken and the task starts; one that trickles a byte each half second
// fails with the time-out once what had come during the stop is read, though
// it would have come whole in the end.
TEST(ReplyDeadlines, StoppedPastTheConnectReplyLimit) {
    const std::string ok = rxtest::reply(0);
    struct Row {
        const char *what;
        std::string connect;  // how the execution server answers the connect
        int outcome;          // 0: the task started; else vqerrno
    } rows[] = {
        {"reply after 1 s", "delay 1000\nreply " + ok + "\n", 0},
        {"a byte each 500 ms", "drip 500 " + ok + "\n", 12},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        rxtest::RexecEnv e(kConf);
        ASSERT_TRUE(e.startJex("request op 1\n" + row.connect + rxtest::billBlock(4242)));
        auto connectSent = [&e] {
            for (const auto &r : e.jex.requests())
                if (r.bytes.size() >= 2 && r.bytes[0] == 0 && r.bytes[1] == 1) return true;
            return false;
        };
        bool stopped = false;
        EXPECT_EQ(rxtest::inBoundedChild(
                      kDeadline,
                      [] {
                          char *argv[] = {cmd("ls"), nullptr};
                          int rc = vq_rtaske("hosta", argv, 0, nullptr);
                          return rc == 1 ? 0 : errnoOfFailure(rc);
                      },
                      [&](pid_t pid) { stopped = vqtest::stopFor(pid, connectSent, 4000); }),
                  row.outcome);
        EXPECT_TRUE(stopped);
    }
}

TEST(ReplyDeadlines, TaskPortReplyCutInItsHeader) {
    rxtest::RexecEnv e(kConf);
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op 3\nstall-after 4 " + rxtest::reply(4242) + "\n"));
    EXPECT_EQ(rxtest::inBoundedChild(kDeadline,
                                     [] {
                                         char *argv[] = {cmd("ls"), nullptr};
                                         int rc = vq_rtaske("hosta", argv, RTASK_TASKPORT, nullptr);
                                         int err = errnoOfFailure(rc);
                                         // The connection is dropped with the failed start.
                                         return vq_isconnected("hosta") ? 202 : err;
                                     }),
              12);
}

TEST(ReplyDeadlines, IoServerHandShakeAndAnswerCutShort) {
    {
        // One byte of the I/O server's port: a short hand-shake.
        rxtest::RexecEnv e(kConf);
        e.env.set("TIOSPEER_MODE", "stall-port");
        ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242)));
        EXPECT_EQ(rxtest::inBoundedChild(kDeadline,
                                         [] {
                                             char *argv[] = {cmd("ls"), nullptr};
                                             return errnoOfFailure(vq_rtaske("hosta", argv, 0, nullptr));
                                         }),
                  2);
    }
    // Half of a control answer (4 of 8 bytes): the wait's time-out, 12 for
    // the input mode and 71 for the others, the end of the I/O server
    // included (it runs at exit too).
    rxtest::RexecEnv e(kConf);
    e.env.set("TIOSPEER_MODE", "stall-reply");
    ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(4242)));
    EXPECT_EQ(rxtest::inBoundedChild(kDeadline,
                                     [] {
                                         char *argv[] = {cmd("ls"), nullptr};
                                         if (vq_rtaske("hosta", argv, 0, nullptr) != 1) return 201;
                                         setTiosReplyWait_(2);
                                         int first = errnoOfFailure(vq_stdinmode(1));
                                         int second = errnoOfFailure(vq_donerex());
                                         return first == 12 && second == 71 ? 0 : first * 10 + second % 10;
                                     }),
              0);
}

TEST(ReplyDeadlines, FileServerReplyCutInTheHeaderOrTheBody) {
    // 8 bytes: inside the 16-byte header; 20: inside the status body.
    for (const char *cut : {"8", "20"}) {
        SCOPED_TRACE(cut);
        rxtest::RexecEnv e(kConf);
        ASSERT_TRUE(e.startFileServer({"--stall-after", cut}));
        ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(e.files.port())));
        std::string path = e.dir.write("f", "x");
        EXPECT_EQ(rxtest::inBoundedChild(kDeadline,
                                         [&] {
                                             struct stat st;
                                             return errnoOfFailure(vq_rstat("hosta", path.c_str(), &st));
                                         }),
                  12);
        EXPECT_NE(e.rfLogWhen("stall 1", 1).find("stall 1"), std::string::npos) << e.rfLog();
    }
}

// File-service requests carry no sequence number: a reply that comes after
// the call's limit ends the connection, so that it is never taken for the
// answer to the next call, which starts a new file server. The next call
// here asks for a file that does not exist and must be refused with ENOENT.
TEST(ReplyDeadlines, FileServerReplyThatComesLateEndsTheConnection) {
    struct Case {
        const char *what;
        std::vector<std::string> server;
        int (*late)(const std::string &path);
    } cases[] = {
        {"status",
         {"--late-code", "4"},
         [](const std::string &path) {
             struct stat st;
             return vq_rstat("hosta", path.c_str(), &st);
         }},
        {"open",
         {"--late-code", "0"},
         [](const std::string &path) { return vq_ropen("hosta", path.c_str(), O_RDONLY, 0); }},
        {"data of a read",
         {"--late-code", "1", "--late-body", "1"},
         [](const std::string &path) {
             int fd = vq_ropen("hosta", path.c_str(), O_RDONLY, 0);
             if (fd < 0) return 0;
             char buf[4];
             return vq_rread(fd, buf, sizeof buf);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rxtest::RexecEnv e(kConf);
        std::vector<std::string> args = c.server;
        args.insert(args.end(), {"--late-ms", "3000"});
        ASSERT_TRUE(e.startFileServer(args));
        ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(e.files.port())));
        std::string path = e.dir.write("late", "abcdefgh");
        std::string missing = e.dir.file("missing");
        // Tens: the late call's vqerrno (0 when it succeeded); units: how
        // the next calls ended.
        EXPECT_EQ(rxtest::inBoundedChild(
                      kDeadline,
                      [&] {
                          int first = errnoOfFailure(c.late(path)) % 200;
                          struct stat st = {};
                          int next = enoentOutcome(vq_ropen("hosta", missing.c_str(), O_RDONLY, 0));
                          if (next == 0) next = enoentOutcome(vq_rstat("hosta", missing.c_str(), &st));
                          return first * 10 + next;
                      }),
                  120);
        EXPECT_NE(e.rfLogWhen("late 1", 1).find("late 1"), std::string::npos) << e.rfLog();
    }
}

// Every call that reads an execution-server reply header with the reply
// codes' reader, and the synchronous process-id and usage requests, against
// a server that sends 6 of the 16 header bytes of its answer and stops: the
// call fails with 12 and ends the connection (a signal or directory call
// that would keep it after a refusal too). The same calls against a server
// that answers whole succeed.
TEST(ReplyDeadlines, ExecutionServerReplyCutInItsHeader) {
    struct Case {
        const char *what;
        int op;
        unsigned length;  // of the reply's body
        const char *body;
        int (*call)();
    } cases[] = {
        {"working directory", 8, 0, "", [] { return jexOutcome(vq_chdir("hosta", "/w") == 0); }},
        {"environment", 4, 0, "", [] { return jexOutcome(vq_rsetenv("hosta") == 0); }},
        {"directory creation", 106, 0, "",
         [] { return connectedSocket() < 0 ? 201 : jexOutcome(vq_createdir("hosta", "/new") == 0); }},
        {"signal", 6, 0, "",
         [] { return connectedSocket() < 0 ? 201 : jexOutcome(sendSig_("hosta", 1, SIGTERM, 1 | 4) == 0); }},
        {"timed signal", 6, 0, "",
         [] {
             struct timeval wait = {kDeadline, 0};
             if (connectedSocket() < 0) return 201;
             return jexOutcome(vqSendSigTimeout("hosta", 1, SIGTERM, 1 | 4, &wait) == 0);
         }},
        {"terminal settings", 5, 0, "",
         [] {
             int sock = connectedSocket();
             int master = posix_openpt(O_RDWR | O_NOCTTY);
             if (sock < 0 || master < 0 || grantpt(master) < 0 || unlockpt(master) < 0) return 201;
             int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
             if (tty < 0) return 202;
             return jexOutcome(do_rstty_(sock, tty, 0) == 0);
         }},
        {"task message", 11, 0, "",
         [] {
             char out[] = "abc";
             return taskOne() ? jexOutcome(vqMsgSnd_(1, out, 3, 0) == 3) : 201;
         }},
        {"process id", 9, 8, "00000001 00003039",
         [] { return taskOne() ? jexOutcome(vqRGetpid_(1) == 12345) : 201; }},
        {"task usage", 10, 28, kUsage,
         [] {
             jRusage ru = {};
             return taskOne() ? jexOutcome(vqRGetRusage(1, &ru, 0) == 0 && ru.nthreads == 2) : 201;
         }},
        {"process usage", 10, 28, kUsage,
         [] {
             jRusage ru = {};
             if (connectedSocket() < 0) return 201;
             return jexOutcome(vqGetRProcRusage("hosta", 4321, &ru, 3) == 0 && ru.swap == 20);
         }},
    };
    for (const Case &c : cases) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (whole ? ", whole reply" : ", reply cut after 6 bytes"));
            rxtest::RexecEnv e(kConf);
            std::string answer = rxtest::reply(0, c.length) + " " + c.body;
            // The server outlives the child's deadline: the call can only end
            // by its own limit, never because the server went away.
            vqtest::PeerOptions lasting;
            lasting.timeLimit = 2 * kDeadline;
            ASSERT_TRUE(e.startJex(rxtest::connectBlock() + "request op " + std::to_string(c.op) + "\n" +
                                       (whole ? "reply " : "stall-after 6 ") + answer + "\n",
                                   lasting));
            EXPECT_EQ(rxtest::inBoundedChild(kDeadline, c.call), whole ? 0 : 12);
        }
    }
}
