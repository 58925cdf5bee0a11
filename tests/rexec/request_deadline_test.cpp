// Requests that the server stops reading: an execution server and a file
// server stand-in (both vqpeer) that answer the first requests of a
// connection and then read nothing more of it, so that a large request fills
// the socket buffers. Every such call fails with 12 once the request's limit
// (VQD_JEX_TIMEOUT) has passed and ends the connection, instead of blocking
// in the write for ever; the same calls against servers that read everything
// succeed. Each call runs in a child that is killed after 30 seconds, so a
// hang fails the case.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/conf/env_startup.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/conn_table.h"
#include "rexec/file_xfer.h"
#include "rexec/jex_conn.h"
#include "rexec/remote_task.h"
#include "rexec/rfile_service.h"
#include "rexec/task_msg.h"
#include "rexec/task_table.h"
#include "tests/rexec/rexec_env.h"

using rxtest::reply;

namespace {

constexpr int kDeadline = 30;
const char kConf[] = "VQD_JEX_TIMEOUT=2\n";
// For servers that read everything: room for moving and logging the large
// requests on a loaded machine, within the child's deadline.
const char kRoomyConf[] = "VQD_JEX_TIMEOUT=20\n";

// Servers that outlive the child's deadline, so that a call can only end by
// its own limit, never because the server went away.
vqtest::PeerOptions lasting() {
    vqtest::PeerOptions opts;
    opts.timeLimit = 2 * kDeadline;
    return opts;
}
// Far more than loopback socket buffers hold while nothing is read (a few
// megabytes).
constexpr int kBig = 16 << 20;

char *cmd(const char *word) { return const_cast<char *>(word); }

// 0 for a call that succeeded; vqerrno for one that failed and ended the
// connection to hosta's execution server; 250 for one that failed and kept
// it.
int jexOutcome(bool ok) {
    if (ok) return 0;
    int err = vqerrno;
    return vq_isconnected("hosta") ? 250 : err;
}

// Starts a task whose command line is one 16 MiB argument.
int bigBill() {
    std::string big(kBig, 'a');
    char *argv[] = {cmd("echo"), big.data(), nullptr};
    return jexOutcome(vq_rtask("hosta", argv, 0) == 1);
}

// Sends a 16 MiB message to task 1, entered for the connection directly.
int bigMessage() {
    int out[2];
    if (vq_connect("hosta") < 0 || vqConnWait_("hosta") < 0 || !_isconnected_("hosta", out) ||
        tid_register(1, out[0], 0, "hosta", 1) < 0)
        return 201;
    std::vector<char> big(kBig, 'm');
    return jexOutcome(vqMsgSnd_(1, big.data(), kBig, 0) == kBig);
}

// Writes 16 MiB to a remote file in one call; after a failure the descriptor
// must have gone with its connection (a later write is refused with 3).
int bigWrite(const std::string &path) {
    int fd = vq_ropen("hosta", path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return 201;
    std::vector<char> data(kBig, 'w');
    if (vq_rwrite(fd, data.data(), kBig) == kBig) return 0;
    int err = vqerrno;
    return vq_rwrite(fd, "x", 1) == -1 && vqerrno == 3 ? err : 250;
}

// Uploads a 16 MiB file with copyFile, as the spool staging does.
int bigUpload(const std::string &src, const std::string &dst) {
    if (initenv_(nullptr, nullptr) < 0) return 201;
    xferInfo x = {};
    createXfer(&x);
    std::string srcArg = src, dstArg = "@hosta:" + dst;
    x.srcArg = strdup(srcArg.c_str());
    x.dstArg = strdup(dstArg.c_str());
    if (parseXferArg(x.srcArg, &x.srcUser, &x.srcHost, &x.srcPath) != 0 ||
        parseXferArg(x.dstArg, &x.dstUser, &x.dstHost, &x.dstPath) != 0)
        return 202;
    std::vector<char> buf(XFER_BUFSIZE);
    int rc = copyFile(&x, buf.data(), 0) == 0 ? 0 : vqerrno;
    destroyXfer(&x);
    return rc;
}

// The execution server's answer to every connect, then it reads nothing
// more of the connection.
std::string deafAfterConnect() { return "request op 1\nreply " + reply(0) + "\nstop-reading\n"; }

// A file server that finds no file by status, opens with descriptor 3 and,
// when `whole`, takes every write of `chunk` bytes and every close, else
// reads nothing after the open.
std::string fileServer(bool whole, int chunk) {
    std::string s = "request op 4 repeat\nreply " + reply(-2) + "\nrequest op 0\nreply " + reply(3) + "\n";
    if (!whole) return s + "stop-reading\n";
    return s + "request op 2 repeat\nreply " + reply(0, static_cast<unsigned>(chunk)) + "\nraw " +
           std::to_string(chunk) + "\nrequest op 3 repeat\nreply " + reply(0) + "\n";
}

}  // namespace

TEST(RequestDeadlines, ServerThatStopsReadingFailsTheCallWith12) {
    struct Case {
        const char *what;
        bool files;                      // a file server is played too
        int chunk;                       // bytes per write it takes
        std::string (*jex)(bool whole);  // the execution server's script
        int (*call)(rxtest::RexecEnv &e);
    } cases[] = {
        {"command bill", false, 0,
         [](bool whole) {
             return whole ? rxtest::connectBlock() + rxtest::billBlock(4242) : deafAfterConnect();
         },
         [](rxtest::RexecEnv &) { return bigBill(); }},
        {"task message", false, 0,
         [](bool whole) {
             return whole ? rxtest::connectBlock() + "request op 11\nreply " + reply(0) + "\n"
                          : deafAfterConnect();
         },
         [](rxtest::RexecEnv &) { return bigMessage(); }},
        {"file write", true, kBig, nullptr,
         [](rxtest::RexecEnv &e) { return bigWrite(e.dir.file("written")); }},
        {"file upload", true, XFER_BUFSIZE, nullptr,
         [](rxtest::RexecEnv &e) {
             std::string src = e.dir.write("up", std::string(kBig, 'u'), 0640);
             return bigUpload(src, e.dir.file("spool"));
         }},
    };
    for (const Case &c : cases) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.what) +
                         (whole ? ", server reads everything" : ", server stops reading"));
            rxtest::RexecEnv e(whole ? kRoomyConf : kConf);
            vqtest::TestPeer files;
            if (c.files) {
                ASSERT_TRUE(files.start(fileServer(whole, c.chunk), lasting()));
                ASSERT_TRUE(e.startJex(rxtest::connectBlock() + rxtest::billBlock(files.port()), lasting()));
            } else {
                ASSERT_TRUE(e.startJex(c.jex(whole), lasting()));
            }
            EXPECT_EQ(rxtest::inBoundedChild(kDeadline, [&] { return c.call(e); }), whole ? 0 : 12);
        }
    }
}

// The request is written with every signal blocked; once its limit has passed
// the mask is restored and a SIGTERM that came meanwhile ends the program.
TEST(RequestDeadlines, TerminationSignalEndsAProgramStuckInARequest) {
    rxtest::RexecEnv e(kConf);
    ASSERT_TRUE(e.startJex(deafAfterConnect(), lasting()));
    EXPECT_EQ(rxtest::inBoundedChild(kDeadline,
                                     [] {
                                         pid_t me = getpid();
                                         if (fork() == 0) {
                                             usleep(500 * 1000);
                                             kill(me, SIGTERM);
                                             _exit(0);
                                         }
                                         bigBill();
                                         return 0;
                                     }),
              128 + SIGTERM);
}
