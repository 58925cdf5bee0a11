// What the tests of the kernel operation families share: a handle opened on
// a loopback corekd (vqpeer with grid headers) answering a script, and the
// wire pieces the families' vectors are built from.
#pragma once

#include <string>

#include "grid/kernel/vem_handle.h"
#include "tests/grid/svcctl/rsc_fixture.h"

namespace kernelops {

using rsctest::message;
using rsctest::request;

struct Corekd : corekdtest::Session {
    explicit Corekd(const std::string &script) { open(script); }
};

// A reply message of a chosen header version.
inline std::string messageV(int version, int opcode, const vqtest::Bytes &body = {}, int status = 0) {
    return corekdtest::gridMessage(opcode, body, status, version);
}

// A fresh container specification with a command and a job controller, as
// it travels: texts, the wait period, the eight unlimited limits framed.
inline vqtest::Bytes specWire(const std::string &command, const std::string &controller, int wait) {
    vqtest::Wire w;
    w.s(command).s(controller).w(static_cast<uint32_t>(wait)).s("").w(0).s("").w(0).w(8);
    for (int i = 0; i < 8; i++) w.elem(vqtest::Wire().w(~0u).w(~0u).w(~0u).w(~0u));
    return w.b;
}

}  // namespace kernelops
