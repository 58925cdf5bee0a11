/*
 * Runs the peer daemon as a child process and talks to it through files in a temporary directory
 * and one pipe. start() writes the script, forks, and reads the port line from the child's
 * standard output; from then on the log file is the source of what the peer saw, parsed afresh on
 * each query. pid_ is positive while a child is still to be reaped, and status_ keeps the result
 * once it has been, so stop() and waitExit() can be called again. The hex helpers turn logged
 * bytes into vectors and back, and reservedPort() finds a port before a peer exists.
 */
#include "tests/support/peer_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vqtest {

namespace {

// The steady clock keeps the deadlines below correct when the system time is changed.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int hexVal(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A normal exit gives its own code and a death by signal 128 plus the number, so SIGTERM (15)
// gives 143.
int exitCode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

// hi holds the first digit of an unfinished pair, or -1 between pairs. For "1a" it becomes 1, then
// 1 << 4 | 10 gives 26 and hi returns to -1. "1 a" is malformed because the blank comes while hi
// is 1.
std::vector<uint8_t> hexBytes(const std::string &hex) {
    std::vector<uint8_t> out;
    int hi = -1;
    bool bad = false;
    for (char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            bad = hi >= 0;  // a blank inside a byte pair
        } else if (hexVal(c) < 0) {
            bad = true;
        } else if (hi < 0) {
            hi = hexVal(c);
        } else {
            out.push_back(uint8_t(hi << 4 | hexVal(c)));
            hi = -1;
        }
        if (bad)
            break;
    }
    // hi >= 0 here means the text ended after an odd digit.
    if (bad || hi >= 0)
        ADD_FAILURE() << "malformed hex text: \"" << hex << "\"";
    return out;
}

std::string hexText(const std::vector<uint8_t> &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t c : bytes) {
        if (!s.empty())
            s += ' ';
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Stopping here, before the members are destroyed, means the peer has been told to end before dir_
// removes its script and log.
TestPeer::~TestPeer() {
    if (pid_ > 0)
        stop();
}

bool TestPeer::start(const std::string &script, const PeerOptions &opts) {
    if (pid_ > 0) {
        ADD_FAILURE() << "test peer already started";
        return false;
    }
    addr_ = opts.addr;
    std::vector<std::string> args = {VQ_TEST_PEERS_DIR "/vqpeer",
                                     "--script", dir_.write("script", script),
                                     "--log", dir_.file("log"),
                                     "--addr", opts.addr,
                                     "--port", std::to_string(opts.port),
                                     "--header", std::to_string(opts.headerLen),
                                     "--time-limit", std::to_string(opts.timeLimit)};
    if (opts.tcp)
        args.push_back("--tcp");
    if (opts.udp)
        args.push_back("--udp");
    if (opts.exitWhenDone)
        args.push_back("--exit-when-done");
    // The pointers refer to the strings in args, which must not change or go away before the exec.
    // Building the array before the fork also keeps allocation out of the child.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string errPath = dir_.file("stderr");

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) < 0) {
        ADD_FAILURE() << "pipe: " << strerror(errno);
        return false;
    }
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        if (nullFd >= 0)
            dup2(nullFd, 0);
        dup2(pipeFds[1], 1);
        if (errFd >= 0)
            dup2(errFd, 2);
        // Drops what the child inherited beyond 0, 1 and 2, descriptors the test opened without
        // close-on-exec included.
        close_range(3, ~0u, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal would never come; a changed
        // parent id shows that case.
        if (getppid() != parent)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end closed, the read below sees end of file as soon as the child
    // dies, instead of waiting out the deadline.
    close(pipeFds[1]);
    if (errFd >= 0)
        close(errFd);
    if (nullFd >= 0)
        close(nullFd);
    if (pid < 0) {
        close(pipeFds[0]);
        ADD_FAILURE() << "fork: " << strerror(errno);
        return false;
    }
    // Set before the wait for the port line, so that stop() can end and reap a child that fails to
    // come up.
    pid_ = pid;

    // The peer prints "PORT tcp=N udp=M" once it listens.
    std::string line;
    // One deadline covers the whole wait: each poll gets only the time left, so a line arriving in
    // pieces does not extend it.
    int64_t deadline = nowMs() + 10000;
    while (line.find('\n') == std::string::npos) {
        int64_t left = deadline - nowMs();
        pollfd p{pipeFds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0)
            break;
        char buf[128];
        ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, size_t(n));
    }
    close(pipeFds[0]);
    if (sscanf(line.c_str(), "PORT tcp=%d udp=%d", &tcpPort_, &udpPort_) != 2) {
        // Ending the child first means its error output is complete when it is read for the
        // message.
        stop();
        ADD_FAILURE() << "test peer did not start: " << readFile(errPath).value_or("") << line;
        return false;
    }
    return true;
}

void TestPeer::exportPort(EnvGuard &env, const std::string &key) const {
    env.set(key, std::to_string(port()));
}

std::string TestPeer::log() const {
    return readFile(dir_.file("log")).value_or("");
}

std::vector<PeerRequest> TestPeer::requests() const {
    std::vector<PeerRequest> out;
    for (const std::string &line : splitLines(log())) {
        std::istringstream in(line);
        std::string tag, state, hex;
        PeerRequest r;
        if (!(in >> tag) || tag != "req" || !(in >> r.seq >> r.proto >> r.conn >> r.from >> state))
            continue;
        for (std::string tok; in >> tok;) {
            if (tok.rfind("at=", 0) == 0)
                r.atMs = std::atoll(tok.c_str() + 3);
            else
                hex = tok;  // absent for an empty datagram
        }
        r.complete = state == "full";
        r.bytes = hexBytes(hex);
        out.push_back(std::move(r));
    }
    return out;
}

// The log is counted before the clock is looked at, so a timeout of 0 still checks once.
bool TestPeer::waitForRequests(size_t n, int timeoutMs) const {
    int64_t deadline = nowMs() + timeoutMs;
    while (requests().size() < n) {
        if (nowMs() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Polls without blocking. Once the child is reaped, pid_ becomes -1 and later calls return the
// stored status; the process id may be reused by then and must not be signalled.
int TestPeer::waitExit(int timeoutMs) {
    if (pid_ <= 0)
        return status_;
    int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        // An error other than an interrupted call means there is no child left to wait for, so the
        // peer counts as gone with status -1.
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            status_ = r == pid_ ? exitCode(st) : -1;
            pid_ = -1;
            return status_;
        }
        if (nowMs() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int TestPeer::stop() {
    if (pid_ <= 0)
        return status_;
    kill(pid_, SIGTERM);
    // -1 alone is ambiguous: it stands for a peer still running and for one whose status was lost.
    // pid_ tells them apart, and SIGKILL is sent only in the first case.
    if (waitExit(5000) != -1 || pid_ <= 0)
        return status_;
    kill(pid_, SIGKILL);
    return waitExit(60000);
}

namespace {

// The probe socket is closed again at once, so the answer holds for that moment and does not keep
// the port.
bool bindable(int type, const char *addr, int port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, addr, &a.sin_addr);
    bool ok = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

}  // namespace

int reservedPort(void) {
    // Ports 10000-31999 in slots of four, one slot per process id; a taken
    // port moves on to the slot's next one, then to further slots.
    const int kBase = 10000, kSlots = 5500, kSlotSize = 4;
    int slot = static_cast<int>(getpid() % kSlots);
    for (int tries = 0; tries < 64; ++tries) {
        // Process id 12345 gives slot 1345, so ports 15380 to 15383 are tried first; the fifth try
        // moves 997 slots on, to slot 2342 and port 19368. 997 shares no factor with 5500, so the
        // 16 slots visited in 64 tries are all different.
        int port = kBase + ((slot + tries / kSlotSize * 997) % kSlots) * kSlotSize + tries % kSlotSize;
        bool ok = true;
        for (const char *addr : {"127.0.0.1", "127.0.0.2"})
            ok = ok && bindable(SOCK_STREAM, addr, port) && bindable(SOCK_DGRAM, addr, port);
        if (ok)
            return port;
    }
    return 0;
}

}  // namespace vqtest
