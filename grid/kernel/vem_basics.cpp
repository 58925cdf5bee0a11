/*
 * Sleeps by way of select and compares host names.
 */
#include "grid/kernel/vem_basics.h"

#include <cstring>
#include <strings.h>
#include <sys/select.h>

int _millisleep_(int ms) {
    if (ms < 0) return 0;
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return select(0, nullptr, nullptr, nullptr, &tv) < 0 ? -1 : 0;
}

int equalhost(const char *name, const char *other) {
    if (name == nullptr || other == nullptr || name[0] == '\0' || other[0] == '\0') return 0;
    size_t a = strlen(name);
    size_t b = strlen(other);
    size_t n = a < b ? a : b;
    if (strncasecmp(name, other, n) != 0) return 0;
    // When one name is shorter, the longer must have a dot at index n: "node1" and "node10" give n
    // = 5, where '0' fails the test.
    bool endA = name[n] == '\0' || name[n] == '.';
    bool endB = other[n] == '\0' || other[n] == '.';
    return endA && endB ? 1 : 0;
}
