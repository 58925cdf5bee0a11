// What the remote execution client tests share: a configuration directory
// (vqd.conf, a hosts file naming hosta ... hostf on 127.0.0.1, the I/O server
// stand-in as VQD_SERVERDIR/tios), the execution server played by vqpeer,
// the file server played by rfpeer, and the header bytes of replies.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/runtime/sysconf_dir.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace rxtest {

// A reply header (16-byte form) answering the request it follows: the code,
// the request's own reference number echoed, version 27.
inline std::string reply(int code, unsigned length = 0, unsigned flags = 0, int reserved0 = 0) {
    char buf[96];
    snprintf(buf, sizeof(buf), "%04x req:2:2 1b00 %04x %08x %08x", static_cast<unsigned>(code) & 0xffffu,
             static_cast<unsigned>(reserved0) & 0xffffu, length, flags);
    return buf;
}

// A header with an explicit reference field (pushed task messages, replies
// out of order).
inline std::string header(int code, unsigned ref, unsigned length = 0, unsigned flags = 0,
                          int reserved0 = 0) {
    char buf[96];
    snprintf(buf, sizeof(buf), "%04x %04x 1b00 %04x %08x %08x", static_cast<unsigned>(code) & 0xffffu,
             ref & 0xffffu, static_cast<unsigned>(reserved0) & 0xffffu, length, flags);
    return buf;
}

// Script block answering every connect request with `code`.
inline std::string connectBlock(int code = 0) { return "request op 1 repeat\nreply " + reply(code) + "\n"; }

// Script block answering every command bill with the task port `port`.
inline std::string billBlock(int port) { return "request op 3 repeat\nreply " + reply(port) + "\n"; }

// The request codes the execution server received, in order.
inline std::vector<int> opsOf(const vqtest::TestPeer &peer) {
    std::vector<int> ops;
    for (const auto &r : peer.requests())
        if (r.bytes.size() >= 2) ops.push_back(static_cast<int16_t>((r.bytes[0] << 8) | r.bytes[1]));
    return ops;
}

// A request's reference field.
inline int refOf(const vqtest::PeerRequest &r) { return (r.bytes[2] << 8) | r.bytes[3]; }

// A started stand-in program that prints "PORT tcp=N ..." once it listens.
class ChildPeer {
public:
    ~ChildPeer() { stop(); }
    bool start(const std::vector<std::string> &args) {
        int fds[2];
        if (pipe(fds) < 0) return false;
        pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close_range(3, ~0u, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            std::vector<char *> argv;
            for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            char buf[128];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        return sscanf(line.c_str(), "PORT tcp=%d", &port_) == 1;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Runs `body` in a forked child, so that a call that would hang fails the
// test instead of stopping the suite: the child is killed once `deadlineSec`
// seconds have passed (its signal mask cannot keep it alive); `during`, when
// given, is called with the child's process id first. body's result as the
// exit status; 128+N when killed by signal N; -1 when it could not start.
inline int inBoundedChild(int deadlineSec, const std::function<int()> &body,
                          const std::function<void(pid_t)> &during = {}) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(body());
    if (during) during(pid);
    int st = 0;
    for (int waited = 0; waitpid(pid, &st, WNOHANG) == 0; waited += 10) {
        if (waited >= deadlineSec * 1000) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            break;
        }
        usleep(10000);
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// The configuration every test runs under; the client reads it on its first
// connect.
class RexecEnv {
public:
    explicit RexecEnv(const std::string &conf = "") {
        vqSysConfDir_ = sys.path().c_str();
        for (const confParamEnt *e = genParams_; e->paramName; e++) env.unset(e->paramName);
        env.unset("RUK_ENVDIR");
        serverDir = dir.path() + "/server";
        std::filesystem::create_directories(serverDir);
        std::filesystem::create_symlink(std::string(VQ_TEST_PEERS_DIR) + "/tiospeer", serverDir + "/tios");
        dir.write("vqd.conf", "VQD_CONFDIR=" + dir.path() + "\nVQD_SERVERDIR=" + serverDir +
                                  "\nVQD_ENABLE_RUK=N\n" + conf);
        std::string hosts;
        for (const char *h : {"hosta", "hostb", "hostc", "hostd", "hoste", "hostf"})
            hosts += std::string("127.0.0.1 ") + h + "\n";
        dir.write("hosts", hosts);
        env.set("VQD_ENVDIR", dir.path());
        env.set("TIOSPEER_LOG", dir.file("tios.log"));
    }

    // Starts the execution server with the script and points the client at it.
    bool startJex(const std::string &script, const vqtest::PeerOptions &opts = {}) {
        if (!jex.start(script, opts)) return false;
        env.set("VQD_JEX_PORT", std::to_string(jex.port()));
        return true;
    }

    // Starts the file server; its port goes into command-bill replies.
    bool startFileServer(const std::vector<std::string> &extra = {}) {
        std::vector<std::string> args = {std::string(VQ_TEST_PEERS_DIR) + "/rfpeer", "--log",
                                         dir.file("rf.log")};
        args.insert(args.end(), extra.begin(), extra.end());
        return files.start(args);
    }

    // The execution server answering connects and bills (task port = the file
    // server), plus `more`.
    bool startJexWithFileServer(const std::string &more = "") {
        return startFileServer() && startJex(connectBlock() + billBlock(files.port()) + more);
    }

    std::string tiosLog() const { return vqtest::readFile(dir.file("tios.log")).value_or(""); }
    std::string rfLog() const { return vqtest::readFile(dir.file("rf.log")).value_or(""); }

    // The file server's log once it holds `count` lines containing `text`
    // (requests sent without an answer are logged when the server gets to
    // them); the log as it stands after 5 s otherwise.
    std::string rfLogWhen(const std::string &text, int count) const {
        for (int i = 0; i < 500; i++) {
            std::string log = rfLog();
            int n = 0;
            for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) n++;
            if (n >= count) return log;
            usleep(10000);
        }
        return rfLog();
    }

    vqtest::TempDir sys;
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    vqtest::TestPeer jex;
    ChildPeer files;
    std::string serverDir;
};

}  // namespace rxtest
