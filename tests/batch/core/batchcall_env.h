// What the batch call tests share: a started batch library on a temporary
// vqd.conf, the master-name plug-in stand-in in a temporary VQD_LIBDIR, a
// recording sleeper, direct settings of vqbParams, and the hand-written
// header bytes of requests and replies.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/sysconf_dir.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/trusted_dir.h"
#include "tests/support/xdr_bytes.h"

// Skips the rest of a test that needs the master-name plug-in stand-in when
// this build has none.
#ifndef VQ_VQBMNAME_STUB
#define NEED_PLUGIN() GTEST_SKIP() << "the master-name plug-in stand-in is not part of this build"
#else
#define NEED_PLUGIN() (void)0
#endif

namespace bctest {

// Milliseconds asked of millisleep_ since the last clear.
inline std::vector<int> &sleeps() {
    static std::vector<int> s;
    return s;
}
inline void recordSleep(int ms) { sleeps().push_back(ms); }

// Replaces a value of vqbParams (null unsets it).
inline void setParam(int pos, const char *value) {
    free(vqbParams[pos].paramValue);
    vqbParams[pos].paramValue = value != nullptr ? strdup(value) : nullptr;
}

// "SS SS RR RR 1b 00 00 00 LL LL LL LL FF FF FF FF": a reply header (or a
// request header) of the normal 16-byte form with the given code, length and
// flags; version 27, reserved fields 0 unless given.
inline std::string hdrHex(int code, unsigned length = 0, unsigned flags = 0, int reserved0 = 0) {
    char buf[80];
    snprintf(buf, sizeof(buf), "%04x 0000 1b00 %04x %08x %08x", static_cast<unsigned>(code) & 0xffffu,
             static_cast<unsigned>(reserved0) & 0xffffu, length, flags);
    return buf;
}

// A peer script "reply" line: a reply header of the given status, version
// and flags (reserved fields 0), then the body. Job-query streams send their
// packets this way; the empty packet ends a stream.
inline std::string replyLine(int status, unsigned version, unsigned flags, const vqtest::Bytes &body) {
    char h[64];
    snprintf(h, sizeof h, "%04x 0000 %02x00 0000 %08zx %08x ", static_cast<unsigned>(status) & 0xffffu,
             version, body.size(), flags);
    return "reply " + std::string(h) + vqtest::hexText(body) + "\n";
}
inline const std::string kEndPacket = "reply " + hdrHex(0) + "\n";

// The handshake request as it must travel: code 1024, version 27, all else 0.
inline const char *kHandshakeHex = "04 00 00 00 1b 00 00 00 00 00 00 00 00 00 00 00";

// A peer script block answering the handshake with `code`.
inline std::string handshakeBlock(int code = 1023) { return "request\nreply " + hdrHex(code) + "\n"; }
// A peer script block answering a request with `status` and a body.
inline std::string replyBlock(int status, const std::string &bodyHex = "", unsigned bodyLen = 0) {
    return "request\nreply " + hdrHex(status, bodyLen) + " " + bodyHex + "\n";
}

// "HH LL": a 16-bit value as two hex bytes.
inline std::string hex16(int v) {
    char buf[8];
    snprintf(buf, sizeof buf, "%02x %02x", (v >> 8) & 0xff, v & 0xff);
    return buf;
}

// The caller's plain authentication block: uid, gid, user name, kind 0, the
// filler element (length word 8, value 0), options 2.
inline vqtest::Bytes plainAuth() {
    char user[64] = "";
    EXPECT_EQ(getVQDUser_(user, sizeof user), 0);
    return vqtest::Wire().w(getuid()).w(getgid()).s(user).w(0).w(8).w(0).w(2).b;
}

// A whole request: the 16-byte header (version 27, the reserved field), the
// plain block and the body.
inline vqtest::Bytes request(int code, const vqtest::Bytes &body, int reserved0 = 0) {
    vqtest::Bytes auth = plainAuth();
    unsigned length = static_cast<unsigned>(auth.size() + body.size());
    return vqtest::cat({vqtest::hexBytes(hdrHex(code, length, 0, reserved0)), auth, body});
}

// Information daemon reply header (its OK code 1, the request's reference).
inline std::string kioHeader(int bodyLen) {
    return "00 01 req:2:2 1a 00 00 00 00 00 " + hex16(bodyLen) + " 00 00 00 00";
}

// The script of an information daemon on UDP port kioPort that names the
// cluster "clA" and the master "localhost" (127.0.0.1).
inline std::string kioClusterScript(int kioPort) {
    return "request udp op 4 repeat\nreply " + kioHeader(8) +
           " 00 00 00 03 63 6c 41 00\n"
           "request udp op 5 repeat\nreply " +
           kioHeader(32) +
           " 00 00 00 09 6c 6f 63 61 6c 68 6f 73 74 00 00 00"
           " 00 00 00 04 7f 00 00 01 00 00 00 02 " +
           hex16(kioPort) + " 00 00\n";
}

// Starts `kio` as the information daemon of kioClusterScript on a reserved
// UDP port, which it returns (0, with a test failure, when it did not start).
inline int startKioPeer(vqtest::TestPeer &kio) {
    const int port = vqtest::reservedPort();
    EXPECT_GT(port, 0);
    if (port <= 0) return 0;
    vqtest::PeerOptions o;
    o.udp = true;
    o.port = port;
    return kio.start(kioClusterScript(port), o) ? port : 0;
}

// Starts the information daemon of kioClusterScript on a port of its own
// (TCP and UDP), stored in *port. false (with a test failure) when it did not
// come up.
inline bool startClusterKio(vqtest::TestPeer &kio, int *port) {
    *port = vqtest::reservedPort();
    if (*port <= 0) {
        ADD_FAILURE() << "no port for the information daemon";
        return false;
    }
    vqtest::PeerOptions o;
    o.tcp = true;
    o.udp = true;
    o.port = *port;
    return kio.start(kioClusterScript(*port), o);
}

// A started batch library. The constructor writes vqd.conf (VQB_SHAREDIR,
// VQD_LIBDIR with the plug-in stand-in as libvqbmname.so, plus `conf`),
// points VQD_ENVDIR at it, installs the recording sleeper and runs vqb_init.
class BatchEnv {
public:
    explicit BatchEnv(const std::string &conf = "", bool withPlugin = true) {
        libDir = libHome.path() + "/lib";
        std::filesystem::create_directories(libDir);
#ifdef VQ_VQBMNAME_STUB
        if (withPlugin) std::filesystem::copy_file(VQ_VQBMNAME_STUB, libDir + "/libvqbmname.so");
#else
        (void)withPlugin;
#endif
        vqSysConfDir_ = sys.path().c_str();
        for (const confParamEnt *e = genParams_; e->paramName; e++) env.unset(e->paramName);
        for (const confParamEnt *e = vqbParams; e->paramName; e++) env.unset(e->paramName);
        for (const char *k : {"RUK_ENVDIR", "VQD_ZQ_CLUSTER", "VQB_INTERNAL_DISABLE_PACK_ENV", "VQB_NTRIES",
                              "JR_NTRIES", "VQTEST_MASTER_NAME"})
            env.unset(k);
        dir.write("vqd.conf", "VQD_CONFDIR=" + dir.path() + "\nVQD_SERVERDIR=" + dir.path() +
                                  "\nVQD_ENABLE_RUK=N\nVQB_SHAREDIR=" + dir.path() + "\nVQD_LIBDIR=" + libDir +
                                  "\n" + conf);
        env.set("VQD_ENVDIR", dir.path());
        sleeps().clear();
        vq_setMillisleepHook_(recordSleep);
    }
    ~BatchEnv() { vq_setMillisleepHook_(nullptr); }

    // Starts the library; false (with a test failure) when vqb_init fails.
    bool init() {
        if (vqb_init("batchcall_test") != 0) {
            ADD_FAILURE() << "vqb_init failed: " << vqb_sysmsg();
            return false;
        }
        return true;
    }

    vqtest::TempDir sys;
    vqtest::TempDir dir;
    vqtest::TrustedDir libHome;  // the plug-in loads only from a safe path
    vqtest::EnvGuard env;
    std::string libDir;
};

// A test against a test hubd: the information daemon (UDP, a reserved port)
// names the cluster "clA" and the master "localhost"; startMaster starts the
// hubd with its script and the library against both.
class MasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        kioPort_ = vqtest::reservedPort();
        ASSERT_GT(kioPort_, 0);
        vqtest::PeerOptions o;
        o.udp = true;
        o.port = kioPort_;
        ASSERT_TRUE(kio.start(kioClusterScript(kioPort_) + kioExtra(), o));
    }

    // Further script blocks of the information daemon.
    virtual std::string kioExtra() { return ""; }

    // `setEnv` holds environment variables set before the library starts.
    void startMaster(const std::string &hubdScript,
                     const std::vector<std::pair<std::string, std::string>> &setEnv = {}) {
        ASSERT_TRUE(hubd.start(hubdScript));
        env = std::make_unique<BatchEnv>(
            "VQB_HBD_PORT=" + std::to_string(hubd.port()) + "\nVQD_KIO_PORT=" + std::to_string(kioPort_) +
                "\nVQB_API_RECVTIMEOUT=5\nVQD_API_RECVTIMEOUT=2\nVQD_API_CONNTIMEOUT=2\n",
            false);
        env->dir.write("hosts", "127.0.0.1 localhost\n");
        for (const char *k :
             {"VQD_IDGATE_SERVER", "VQD_IDGATE_CLIENT", "VQD_IDGATE_CLUSTERNAME", "VQD_ZQ", "VQD_AUTH"})
            env->env.unset(k);
        for (const auto &[k, v] : setEnv) env->env.set(k, v);
        ASSERT_TRUE(env->init());
    }

    int kioPort_ = 0;
    vqtest::TestPeer kio, hubd;
    std::unique_ptr<BatchEnv> env;
};

// Settings of a library that finds its master through the test information
// daemon: the test hubd's port (and a test noded's when given), the
// information daemon's port and short time-outs.
inline std::string masterConf(int hubdPort, int kioPort, int nodedPort = 0) {
    return "VQB_HBD_PORT=" + std::to_string(hubdPort) +
           (nodedPort ? "\nVQB_NBD_PORT=" + std::to_string(nodedPort) : std::string()) +
           "\nVQD_KIO_PORT=" + std::to_string(kioPort) +
           "\nVQB_API_RECVTIMEOUT=5\nVQD_API_RECVTIMEOUT=2\nVQD_API_CONNTIMEOUT=2\n";
}

// Names the local host "hlocal" (127.0.0.3) beside the given hosts file
// lines, and clears the external-authentication settings; then starts the
// library.
inline bool startAsLocalHost(BatchEnv &env, const std::string &hostsLines) {
    env.dir.write("hosts", hostsLines + "127.0.0.3 hlocal\n");
    for (const char *k : {"VQD_IDGATE_SERVER", "VQD_IDGATE_CLIENT", "VQD_IDGATE_CLUSTERNAME", "VQD_ZQ"})
        env.env.unset(k);
    env.env.set("VIRTUAL_HOSTNAME", "hlocal");
    return env.init();
}

// What a test hubd received after the handshake: its one request.
inline std::vector<uint8_t> requestAfterHandshake(vqtest::TestPeer &hubd) {
    hubd.stop();
    auto reqs = hubd.requests();
    EXPECT_EQ(reqs.size(), 2u);
    if (reqs.size() < 2) return {};
    EXPECT_EQ(reqs[0].bytes, vqtest::hexBytes(kHandshakeHex));
    return reqs[1].bytes;
}

// Every request a test hubd received, handshakes left out (the peer is
// stopped first).
inline std::vector<vqtest::Bytes> requestsPastHandshakes(vqtest::TestPeer &hubd) {
    hubd.stop();
    std::vector<vqtest::Bytes> out;
    for (const auto &r : hubd.requests())
        if (r.bytes != vqtest::hexBytes(kHandshakeHex)) out.push_back(r.bytes);
    return out;
}

// Bytes as a vector.
inline std::vector<uint8_t> bytesOf(const char *p, size_t n) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(p), reinterpret_cast<const uint8_t *>(p) + n);
}

}  // namespace bctest
