// Messages of a loopback corekd script, written word by word from the field
// tables: a grid header of a chosen version in front of a body, and the
// length-prefixed token block of the logon exchange.
#pragma once

#include <string>

#include "tests/support/peer_fixture.h"
#include "tests/support/xdr_bytes.h"

namespace corekdtest {

inline vqtest::Wire gridHeader(int opcode, int length, int status = 0, int version = 6) {
    return vqtest::Wire()
        .w(static_cast<uint32_t>(version))
        .w(static_cast<uint32_t>(opcode))
        .w(static_cast<uint32_t>(length))
        .w(0)
        .w(static_cast<uint32_t>(status))
        .w(0)
        .w(0);
}

// A whole message as the peer's hex text.
inline std::string gridMessage(int opcode, const vqtest::Bytes &body = {}, int status = 0, int version = 6) {
    return vqtest::hexText(gridHeader(opcode, static_cast<int>(body.size()), status, version).add(body).b);
}

// A token block: its length, then XDR opaque data (length again, bytes, zero fill).
inline vqtest::Bytes lendata(const std::string &token) {
    vqtest::Wire w;
    w.w(static_cast<uint32_t>(token.size()));
    w.s(token);
    return w.b;
}

// A request as the client frames it: version 6 header with the body length.
inline vqtest::Bytes gridRequest(int opcode, const vqtest::Bytes &body = {}) {
    return gridHeader(opcode, static_cast<int>(body.size())).add(body).b;
}

}  // namespace corekdtest
