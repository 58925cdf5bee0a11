// What the tests against a loopback information daemon share: a vqd.conf of
// their own in VQD_ENVDIR, short API time-outs, the local host named "hA",
// the daemon's port reserved and named in VQD_KIO_PORT, and every key that
// could send the library elsewhere unset.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace vqtest {

class KioPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *k : {"VQD_SERVER_HOSTS", "VQD_MASTER_LIST", "RUK_MASTER_LIST", "RUK_KIO_PORT",
                              "VQD_STRICT_CHECKING", "VQD_SECURE_COMM", "VQD_KIO_API_NTRIES", "RUK_ENVDIR",
                              "VQD_KIO_DEBUG", "RUK_KIO_DEBUG"})
            env_.unset(k);
        conf_.write("vqd.conf", "VQD_CONFDIR=" + conf_.path() + "\nVQD_SERVERDIR=/srv\nVQD_ENABLE_RUK=N\n");
        env_.set("VQD_ENVDIR", conf_.path());
        env_.set("VQD_API_RECVTIMEOUT", "2");
        env_.set("VQD_API_CONNTIMEOUT", "2");
        env_.set("VIRTUAL_HOSTNAME", "hA");
        port_ = reservedPort();
        ASSERT_GT(port_, 0);
        env_.set("VQD_KIO_PORT", std::to_string(port_));
    }

    // Starts the daemon on the reserved port, serving UDP and TCP.
    bool start(const std::string &script) {
        PeerOptions o;
        o.tcp = true;
        o.udp = true;
        o.port = port_;
        return peer_.start(script, o);
    }

    // "HH LL": the port as the two hex bytes a master record carries.
    std::string portHex() const {
        char buf[8];
        snprintf(buf, sizeof buf, "%02x %02x", (port_ >> 8) & 0xff, port_ & 0xff);
        return buf;
    }

    TempDir conf_;
    EnvGuard env_;
    TestPeer peer_;
    int port_ = 0;
};

}  // namespace vqtest
