// The openssl command as the other side of the grid TLS tests: an
// `openssl s_server` on loopback, and `openssl s_client` runs. Both are child
// processes with a deadline: a test that goes wrong fails, it never hangs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace vqtest {

namespace opensslpeer {

// Starts "openssl <args>" with standard input from a pipe (both programs end
// at the end of their input) and standard output and error into another;
// the child's id, or -1. *in gets the input's writing end, *out the output's
// reading end.
inline pid_t spawn(const std::vector<std::string> &args, int *in, int *out) {
    int fds[2], ins[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    if (pipe2(ins, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (dup2(ins[0], 0) < 0 || dup2(fds[1], 1) < 0 || dup2(fds[1], 2) < 0) _exit(127);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>("openssl"));
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp("openssl", argv.data());
        _exit(127);
    }
    close(fds[1]);
    close(ins[0]);
    if (pid < 0) {
        close(fds[0]);
        close(ins[1]);
        return -1;
    }
    *in = ins[1];
    *out = fds[0];
    return pid;
}

// Reads from fd into text until done(text) holds, the pipe ends or the
// deadline passes; whether done(text) holds.
template <class Done>
bool readUntil(int fd, std::string &text, int deadlineMs, Done done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while (!done(text)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0) return done(text);
        text.append(buf, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace opensslpeer

// "openssl s_server" on 127.0.0.1 with a port of the system's choice, until
// the object goes (or 60 seconds pass).
class OpensslServer {
public:
    OpensslServer() = default;
    ~OpensslServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (in_ >= 0) close(in_);
    }
    OpensslServer(const OpensslServer &) = delete;
    OpensslServer &operator=(const OpensslServer &) = delete;

    // Starts s_server with the certificate, its key and further arguments;
    // false (with what it printed in output()) when it did not come up.
    bool start(const std::string &cert, const std::string &key, const std::vector<std::string> &more = {}) {
        std::vector<std::string> args = {"s_server", "-accept", "127.0.0.1:0", "-cert", cert, "-key", key};
        args.insert(args.end(), more.begin(), more.end());
        pid_ = opensslpeer::spawn(args, &in_, &out_);
        if (pid_ < 0) return false;
        const std::string mark = "ACCEPT 127.0.0.1:";
        bool up = opensslpeer::readUntil(out_, text_, 10000, [&](const std::string &t) {
            size_t at = t.find(mark);
            return at != std::string::npos && t.find('\n', at) != std::string::npos;
        });
        if (!up) return false;
        port_ = atoi(text_.c_str() + text_.find(mark) + mark.size());
        // The server's later output is not waited for; it goes into the pipe
        // until it fills, which these short cases never do.
        return port_ > 0;
    }
    int port() const { return port_; }
    const std::string &output() const { return text_; }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string text_;
};

// Runs "openssl s_client" against 127.0.0.1:port with the further arguments;
// once the handshake is over (the session is printed) its input ends, so
// that it closes. Its exit status (-1 when it had to be stopped at the
// deadline) and, in *output, what it printed.
inline int runOpensslClient(int port, const std::vector<std::string> &more, std::string *output,
                            int deadlineMs = 10000) {
    std::vector<std::string> args = {"s_client", "-connect", "127.0.0.1:" + std::to_string(port)};
    args.insert(args.end(), more.begin(), more.end());
    int in = -1, out = -1;
    pid_t pid = opensslpeer::spawn(args, &in, &out);
    if (pid < 0) return -1;
    std::string text;
    bool ended = false;
    auto closed = [&](const std::string &t) {
        if (in >= 0 && t.find("Verify return code") != std::string::npos && t.find("\n---", t.find("Verify return code")) != std::string::npos) {
            close(in);
            in = -1;
        }
        struct pollfd p = {out, POLLIN, 0};
        ended = poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0 && (p.revents & POLLIN) == 0;
        return ended;
    };
    opensslpeer::readUntil(out, text, deadlineMs, closed);
    if (in >= 0) close(in);
    close(out);
    int status = 0;
    if (!ended) kill(pid, SIGKILL);  // past the deadline
    waitpid(pid, &status, 0);
    if (output != nullptr) *output = text;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vqtest
