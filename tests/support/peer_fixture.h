// The loopback test daemon seen from a test: starts vqpeer with a script,
// waits until it listens, reads back the requests it recorded and stops it.
// The script format is documented at the top of tests/peers/vqpeer.cpp.
//
//     vqtest::TestPeer peer;
//     ASSERT_TRUE(peer.start("request\nreply 00 01 00 02 1a 00 00 00 00 00 00 00 00 00 00 00\n"));
//     vqtest::EnvGuard env;
//     peer.exportPort(env, "VQD_KIO_PORT");
//     ... run the client ...
//     EXPECT_EQ(peer.requests().at(0).bytes, vqtest::hexBytes("..."));
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vqtest {

// Bytes of a hex text such as "00 01 fe" or "0001fe" (blanks and newlines
// anywhere between byte pairs). A malformed text is a test failure and gives
// the bytes parsed before it.
std::vector<uint8_t> hexBytes(const std::string &hex);

// "00 01 fe": bytes as a hex text, for messages and comparisons.
std::string hexText(const std::vector<uint8_t> &bytes);

struct PeerOptions {
    bool tcp = true;
    bool udp = false;
    std::string addr = "127.0.0.1";  // a second daemon: "127.0.0.2"
    int port = 0;                     // 0: the system chooses
    int headerLen = 16;               // 24: strict-checking headers
    int timeLimit = 30;               // seconds before the peer exits by itself
    bool exitWhenDone = false;
};

// One request as the peer recorded it.
struct PeerRequest {
    int seq = 0;            // order of arrival, from 1
    std::string proto;      // "tcp" or "udp"
    int conn = 0;           // TCP connection number from 1; 0 for datagrams
    std::string from;       // sender "addr:port"
    bool complete = false;  // false: bytes of a request the client left unfinished
    std::vector<uint8_t> bytes;
    int64_t atMs = 0;       // when it was taken (monotonic ms; comparable between peers)
};

class TestPeer {
public:
    TestPeer() = default;
    ~TestPeer();  // stops the peer
    TestPeer(const TestPeer &) = delete;
    TestPeer &operator=(const TestPeer &) = delete;

    // Writes the script, starts the peer and waits (bounded) until it
    // listens. false, with a test failure that gives the reason, when it did
    // not come up.
    bool start(const std::string &script, const PeerOptions &opts = {});

    // The TCP port, or the UDP port when TCP is not served.
    int port() const { return tcpPort_ ? tcpPort_ : udpPort_; }
    int tcpPort() const { return tcpPort_; }
    int udpPort() const { return udpPort_; }
    const std::string &addr() const { return addr_; }

    // Sets the configuration key (an environment variable) to port() for the
    // life of the guard.
    void exportPort(EnvGuard &env, const std::string &key = "VQD_KIO_PORT") const;

    // Requests recorded so far, in order of arrival.
    std::vector<PeerRequest> requests() const;
    // Waits (at most timeoutMs) until at least n requests are recorded.
    bool waitForRequests(size_t n, int timeoutMs = 5000) const;
    // The whole log (connections, requests, closes; see vqpeer.cpp).
    std::string log() const;

    // Waits at most timeoutMs for the peer to exit by itself; its exit code
    // (128 + signal when killed), or -1 while it still runs.
    int waitExit(int timeoutMs);
    // Ends the peer (SIGTERM, SIGKILL if it lingers) and returns its exit code
    // as waitExit() does; afterwards the log is complete.
    int stop();

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int status_ = -1;
    int tcpPort_ = 0, udpPort_ = 0;
    std::string addr_;
};

// A loopback port free for both TCP and UDP on 127.0.0.1 and 127.0.0.2, for
// a test that must know its peer's port before starting it (a master record
// naming the peer's own port, a client configured first). The port lies below
// the system's range for port-0 binds and is chosen from the process id, so
// tests running side by side do not pick the same one; 0 when none is free.
int reservedPort(void);

}  // namespace vqtest
