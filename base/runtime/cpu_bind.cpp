// Binding the calling process to one processor; see base/runtime/cpu_bind.h.
#include "base/runtime/cpu_bind.h"

#include <sched.h>

#include <cerrno>

namespace {

struct CpuBindState {
    bool saved = false;
    cpu_set_t before;
};
CpuBindState gBind;

}  // namespace

int bindSelfToCpu(int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE) {
        errno = EINVAL;
        return -1;
    }
    if (!gBind.saved) {
        CPU_ZERO(&gBind.before);
        if (sched_getaffinity(0, sizeof gBind.before, &gBind.before) != 0) return -1;
        gBind.saved = true;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0 ? 0 : -1;
}

int clearSelfBinding(void) {
    if (!gBind.saved) return 0;
    return sched_setaffinity(0, sizeof gBind.before, &gBind.before) == 0 ? 0 : -1;
}
