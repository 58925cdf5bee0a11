#include "rexec/nice_value.h"

#include <unistd.h>

#include <cerrno>

int vq_getpriority(int *prio) {
    errno = 0;
    int value = nice(0);
    if (value == -1 && errno != 0) return 0;
    *prio = value;
    return 1;
}

int vq_setpriority(int value) {
    if (value < -20) value = -20;
    if (value > 20) value = 20;
    int current = 0;
    if (!vq_getpriority(&current)) return 0;
    errno = 0;
    if (nice(value - current) == -1 && errno != 0) return 0;
    return 1;
}
