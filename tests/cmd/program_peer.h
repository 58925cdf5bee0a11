// The test cluster the programs' tests run against: the loopback peer as
// information daemon (cluster "clA", master "localhost") and as master batch
// daemon answering the handshake and one request code (every time it comes)
// with a status and a reply body written by hand.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/cmd/qzctl/qzctl_harness.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace progtest {

inline std::string hexOf(const vqtest::Bytes &b) {
    std::string out;
    char buf[4];
    for (unsigned char c : b) {
        snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// A reply body of a count followed by each entry as an element.
inline vqtest::Bytes countedReply(std::initializer_list<vqtest::Wire> entries) {
    vqtest::Wire r;
    r.w(static_cast<uint32_t>(entries.size()));
    for (const vqtest::Wire &e : entries) r.elem(e);
    return r.b;
}

// The master's reply: status, version 27, the body's length, then the body.
inline std::string masterReply(int status, const vqtest::Bytes &body) {
    char head[64];
    snprintf(head, sizeof head, "%04x 0000 1b00 0000 %08x 00000000 ", status & 0xffff,
             static_cast<unsigned>(body.size()));
    return std::string(head) + hexOf(body);
}

inline std::string script(int op, int status, const vqtest::Bytes &body) {
    return "request udp op 4 repeat\n"
           "reply 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00  00 00 00 03 63 6c 41 00\n"
           "request udp op 5 repeat\n"
           "reply 00 01 req:2:2 1a 00 00 00 00 00 00 20 00 00 00 00"
           "  00 00 00 09 6c 6f 63 61 6c 68 6f 73 74 00 00 00  00 00 00 04 7f 00 00 01  00 00 00 02 00 00 00 00\n"
           "request tcp op 1024 repeat\n"
           "reply 03 ff 00 00 1b 00 00 00 00 00 00 00 00 00 00 00\n"
           "request tcp op " +
           std::to_string(op) + " repeat\nreply " + masterReply(status, body) + "\n";
}

// One program run against a fresh peer.
struct Cluster {
    std::unique_ptr<vqtest::TestPeer> peer;
    std::unique_ptr<qzt::Site> site;

    // Starts the peer answering `op` with `status` and `body`.
    bool start(int op, int status, const vqtest::Bytes &body = {}) {
        peer = std::make_unique<vqtest::TestPeer>();
        vqtest::PeerOptions o;
        o.tcp = true;
        o.udp = true;
        if (!peer->start(script(op, status, body), o)) return false;
        site = std::make_unique<qzt::Site>(peer->port());
        return true;
    }

    // `outTo`: where standard output goes (such as /dev/full); empty: it is
    // captured. `closedFd`: one of 0, 1 and 2 closed when the program starts.
    qzt::Result run(const std::string &program, const std::vector<std::string> &args,
                    const std::vector<std::string> &env = {}, const std::string &outTo = "",
                    int closedFd = -1) {
        return qzt::run(*site, args, "", env, std::string(VQ_PROGRAMS_DIR) + "/" + program, {}, program,
                        outTo, {}, closedFd);
    }

    // The last `len` bytes of every request with code `op` (the body behind
    // header and authentication block), after stopping the peer.
    std::vector<std::string> bodies(int op, size_t len) {
        peer->stop();
        std::vector<std::string> out;
        for (const auto &r : peer->requests()) {
            if (r.proto != "tcp" || r.bytes.size() < 16 + len) continue;
            if (((r.bytes[0] << 8) | r.bytes[1]) != op) continue;
            out.push_back(hexOf(vqtest::Bytes(r.bytes.end() - static_cast<long>(len), r.bytes.end())));
        }
        return out;
    }

    // Requests of code `op` the peer received.
    size_t count(int op) {
        peer->stop();
        size_t n = 0;
        for (const auto &r : peer->requests()) {
            if (r.proto == "tcp" && r.bytes.size() >= 2 && ((r.bytes[0] << 8) | r.bytes[1]) == op) n++;
        }
        return n;
    }
};

}  // namespace progtest
