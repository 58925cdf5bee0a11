// What the service controller client tests share: a loopback ruksc (vqpeer
// with grid headers) named through RUK_SC_HOST/RUK_SC_PORT, messages built
// word by word, and a grid environment file in the kernel tests' directory.
#pragma once

#include <string>

#include "tests/grid/kernel/corekd_fixture.h"
#include "tests/grid/kernel/corekd_script.h"
#include "tests/support/xdr_bytes.h"

namespace rsctest {

inline std::string message(int opcode, const vqtest::Bytes &body = {}, int status = 0) {
    return corekdtest::gridMessage(opcode, body, status);
}

inline vqtest::Bytes request(int opcode, const vqtest::Bytes &body = {}) {
    return corekdtest::gridRequest(opcode, body);
}

// A security token as the logon messages carry it.
inline vqtest::Bytes token(const std::string &t) {
    return vqtest::Wire().w(static_cast<uint32_t>(t.size())).s(t).b;
}

// Starts the controller and points the client at it through the
// environment; ruk.conf holds the extra lines.
inline bool startRuksc(vqtest::TestPeer &peer, vqtest::EnvGuard &env, const std::string &script,
                       const std::string &rukConf = "") {
    if (!corekdtest::startCorekd(peer, script)) return false;
    corekdtest::confDir().write("ruk.conf", "RUK_CONNECT_TIMEOUT=5\nRUK_READ_TIMEOUT=10\n" + rukConf);
    env.set("RUK_SC_HOST", "127.0.0.1");
    env.set("RUK_SC_PORT", std::to_string(peer.port()));
    return true;
}

}  // namespace rsctest
