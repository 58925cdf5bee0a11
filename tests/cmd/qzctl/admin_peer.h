// Sub-command cases of qzctl run against the loopback test daemon: one peer
// answers as the information daemon (UDP: cluster "clA", master "localhost",
// clusters "clA" and "clB") and as the master batch daemon (TCP: handshakes,
// then the case's blocks); a second peer, when the case has a script for it,
// as the hosts' batch daemon. Each case gives the command, the answers on
// standard input, the exact standard output, standard error and exit status,
// and the requests the daemons must have received: their codes and the last
// bytes of each (the body, written by hand from the message's field table).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/cmd/qzctl/qzctl_harness.h"
#include "tests/support/peer_fixture.h"

namespace qzt {

// An XDR string as hex: length word, bytes, zero padding.
inline std::string xstr(const std::string &s) {
    std::string out;
    char w[16];
    snprintf(w, sizeof w, "%08zx ", s.size());
    out += w;
    for (size_t i = 0; i < s.size(); i++) {
        snprintf(w, sizeof w, "%02x", static_cast<unsigned char>(s[i]));
        out += w;
    }
    for (size_t i = s.size(); i % 4 != 0; i++) out += "00";
    return out + " ";
}

// An XDR int as hex.
inline std::string xint(long v) {
    char w[16];
    snprintf(w, sizeof w, "%08lx ", static_cast<unsigned long>(v) & 0xffffffffUL);
    return w;
}

// A reply header (status, protocol version, body length) and the body.
inline std::string reply(int status, const std::string &bodyHex = "", int version = 27) {
    size_t len = vqtest::hexBytes(bodyHex).size();
    char hdr[64];
    snprintf(hdr, sizeof hdr, "%04x 0000 %02x00 0000 %08zx 00000000", status & 0xffff, version & 0xff, len);
    return "reply " + std::string(hdr) + " " + bodyHex + "\n";
}

// A script block answering request `code` once with `status` and a body.
inline std::string answer(int code, int status, const std::string &bodyHex = "", int version = 27) {
    return "request tcp op " + std::to_string(code) + "\n" + reply(status, bodyHex, version);
}

// A host reply of protocol version 3 without load indices (answer it with
// version 3): the records of hostElem.
inline std::string hostReply(const std::vector<std::string> &elems) {
    std::string out = xint(static_cast<long>(elems.size())) + xint(0) + xint(0);
    for (const auto &e : elems) out += e;
    return out;
}

// One batch host record as an element: name, CPU factor 1.0, no windows,
// six zero job figures, status, attributes, migration threshold, and the two
// one-word busy bitmaps.
inline std::string hostElem(const std::string &name, int status = 0, int attributes = 0) {
    std::string body = xstr(name) + "3f800000 " + xstr("") +
                       "00000000 00000000 00000000 00000000 00000000 00000000 " + xint(status) +
                       xint(attributes) + xint(0) + "00000000 00000000 ";
    return xint(static_cast<long>(vqtest::hexBytes(body).size()) + 4) + body;
}

// The information daemon's answers and the master's handshakes.
inline std::string masterPreamble() {
    return "request udp op 4 repeat\n"
           "reply 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00  00 00 00 03 63 6c 41 00\n"
           "request udp op 5 repeat\n"
           "reply 00 01 req:2:2 1a 00 00 00 00 00 00 20 00 00 00 00"
           "  00 00 00 09 6c 6f 63 61 6c 68 6f 73 74 00 00 00  00 00 00 04 7f 00 00 01  00 00 00 02 00 00 00 "
           "00\n"
           "request udp op 12 repeat\n"
           "reply 00 01 req:2:2 1a 00 00 00 00 00 00 14 00 00 00 00"
           "  00 00 00 02 00 00 00 03 63 6c 41 00 00 00 00 03 63 6c 42 00\n"
           "request tcp op 1024 repeat\n"
           "reply 03 ff 00 00 1b 00 00 00 00 00 00 00 00 00 00 00\n";
}

// A request a daemon must have received: its code, and its last bytes.
struct Sent {
    int code;
    std::string tail;  // hex; empty: only the code is checked
};

struct Case {
    const char *what;
    std::vector<std::string> args;
    std::string master;  // the master's blocks after the preamble
    std::string out;
    std::string err;
    int status;
    std::vector<Sent> toMaster;
    std::string noded = "";  // the hosts' batch daemon's script; empty: none
    std::vector<Sent> toNoded = {};
    std::string input = "";
    std::vector<std::string> env = {};
    std::string outTo = "";  // where standard output goes; empty: captured
};

// The TCP requests of a stopped peer other than handshakes.
inline void expectSent(vqtest::TestPeer &peer, const std::vector<Sent> &want, const char *who) {
    peer.stop();
    std::vector<vqtest::PeerRequest> got;
    for (const auto &r : peer.requests()) {
        if (r.proto != "tcp" || r.bytes.size() < 16) continue;
        int code = static_cast<int16_t>((r.bytes[0] << 8) | r.bytes[1]);
        if (code != 1024) got.push_back(r);
    }
    ASSERT_EQ(got.size(), want.size()) << who;
    for (size_t i = 0; i < want.size(); i++) {
        const auto &b = got[i].bytes;
        EXPECT_EQ(static_cast<int16_t>((b[0] << 8) | b[1]), want[i].code) << who << " request " << i;
        std::vector<uint8_t> tail = vqtest::hexBytes(want[i].tail);
        if (tail.empty()) continue;
        ASSERT_GE(b.size(), 16 + tail.size()) << who << " request " << i;
        std::vector<uint8_t> last(b.end() - static_cast<long>(tail.size()), b.end());
        EXPECT_EQ(vqtest::hexText(last), vqtest::hexText(tail)) << who << " request " << i;
    }
}

// Runs one case on fresh peers and a fresh site, with TZ=UTC, local host
// "hostL", and hosts "hostA" and "hostB", all on 127.0.0.1.
inline void runCase(const Case &c) {
    SCOPED_TRACE(c.what);
    vqtest::TestPeer master, noded;
    vqtest::PeerOptions both;
    both.udp = true;
    ASSERT_TRUE(master.start(masterPreamble() + c.master, both));
    std::vector<std::string> env = {"TZ=UTC", "VIRTUAL_HOSTNAME=hostL"};
    if (!c.noded.empty()) {
        ASSERT_TRUE(noded.start(c.noded));
        env.push_back("VQB_NBD_PORT=" + std::to_string(noded.port()));
    }
    env.insert(env.end(), c.env.begin(), c.env.end());
    Site site(master.port());
    site.dir.write("hosts", "127.0.0.1 localhost\n127.0.0.1 hostA\n127.0.0.1 hostB\n127.0.0.1 hostL\n");
    Result r = run(site, c.args, c.input, env, kQzctl, {}, "", c.outTo);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    expectSent(master, c.toMaster, "master");
    if (!c.noded.empty()) expectSent(noded, c.toNoded, "noded");
}

inline void runCases(const std::vector<Case> &cases) {
    for (const auto &c : cases) runCase(c);
}

}  // namespace qzt
