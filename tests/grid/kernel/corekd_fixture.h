// What the kernel client tests share: a grid configuration directory whose
// hosts file maps the test master names to loopback addresses (alpha, beta,
// gamma: 127.0.0.2-4; delta: 127.0.0.5, where nothing listens; corehost:
// 127.0.0.1), set up once per test process before the first look-up, and the
// opening of a handle to a loopback corekd (vqpeer with grid headers).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "grid/kernel/vem_handle.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace corekdtest {

// The process's grid configuration directory (RUK_CONFDIR); its files must
// be written before the first open of the process.
inline vqtest::TempDir &confDir() {
    static vqtest::TempDir *dir = [] {
        auto *d = new vqtest::TempDir;
        d->write("hosts",
                 "127.0.0.2 alpha alpha.example\n127.0.0.3 beta\n127.0.0.4 gamma\n127.0.0.5 delta\n"
                 "127.0.0.1 corehost\n");
        setenv("RUK_CONFDIR", d->path().c_str(), 1);
        unsetenv("RUK_ENVDIR");
        for (const char *k : {"RUK_MASTER_LIST", "RUK_MASTER_LIST_PXM", "RUK_KD_PORT", "RUK_CONNECT_TIMEOUT",
                              "RUK_READ_TIMEOUT", "RUK_TRANSPORT_SECURITY", "RUK_KD_TS_PORT"})
            unsetenv(k);
        return d;
    }();
    return *dir;
}

// A ruk.conf of its own for one open.
inline std::string writeConf(const std::string &name, const std::string &masters, int port,
                             int readTimeout = 10) {
    return confDir().write(
        name, "RUK_MASTER_LIST=\"" + masters + "\"\nRUK_KD_PORT=" + std::to_string(port) +
                  "\nRUK_CONNECT_TIMEOUT=5\nRUK_READ_TIMEOUT=" + std::to_string(readTimeout) + "\n");
}

inline vem_handle *openWith(const std::string &confPath) {
    vem_openparams params = {const_cast<char *>(confPath.c_str()), 0};
    return vem_open(&params);
}

inline std::string markerPath(const std::string &host, int port) {
    return "/tmp/RUKCONN_" + host + "_" + std::to_string(port) + "_" + std::to_string(getuid());
}

inline bool markerExists(const std::string &host, int port) {
    return access(markerPath(host, port).c_str(), F_OK) == 0;
}

inline void removeMarkers(int port) {
    for (const char *h : {"alpha", "beta", "gamma", "delta", "corehost"}) unlink(markerPath(h, port).c_str());
}

// A corekd on 127.0.0.1 answering the script (grid headers).
inline bool startCorekd(vqtest::TestPeer &peer, const std::string &script,
                        const std::string &addr = "127.0.0.1") {
    vqtest::PeerOptions opts;
    opts.addr = addr;
    opts.headerLen = 28;
    opts.timeLimit = 60;
    return peer.start(script, opts);
}

// A handle opened on a loopback corekd answering a script, with a ruk.conf of
// its own; closed with the session.
struct Session {
    vqtest::TestPeer peer;
    vem_handle *h = nullptr;
    int readTimeout;
    explicit Session(int readTimeoutSeconds = 10) : readTimeout(readTimeoutSeconds) {}
    ~Session() { vem_close(h); }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    bool open(const std::string &script) { return open(script, readTimeout); }
    bool open(const std::string &script, int readTimeoutSeconds) {
        if (!startCorekd(peer, script)) return false;
        h = openWith(writeConf("session.conf", "corehost", peer.port(), readTimeoutSeconds));
        return h != nullptr;
    }
};

}  // namespace corekdtest
