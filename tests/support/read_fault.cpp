#include "tests/support/read_fault.h"

#include "base/conf/line_reader.h"

namespace vqtest {

namespace {

struct FaultState {
    int failAt = 0;
    int err = 0;
    int calls = 0;
};

FaultState g_fault;

int faultHook() {
    ++g_fault.calls;
    return g_fault.calls == g_fault.failAt ? g_fault.err : 0;
}

}  // namespace

ReadFault::ReadFault(int failAt, int err) {
    g_fault = FaultState{failAt, err, 0};
    vq_setLineReadFault_(faultHook);
}

ReadFault::~ReadFault() {
    vq_setLineReadFault_(nullptr);
    g_fault = FaultState{};
}

int ReadFault::calls() const { return g_fault.calls; }

}  // namespace vqtest
