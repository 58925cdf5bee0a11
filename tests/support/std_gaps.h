// Standard descriptors as a caller that closed some of them has them (a
// daemon that closed 0, 1 and 2, a program started with one closed), for a
// piece of a test run in a forked child.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace vqtest {

// Closes each of 0, 1 and 2 whose bit (1 << fd) is in `closedSet` and puts
// /dev/null (read and write, inherited across exec) on the others. False
// when /dev/null cannot be opened or placed.
inline bool standardGaps(int closedSet) {
    const int opened = open("/dev/null", O_RDWR);
    if (opened < 0) return false;
    const int nul = fcntl(opened, F_DUPFD_CLOEXEC, 3);
    close(opened);
    if (nul < 0) return false;
    bool placed = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (closedSet & (1 << fd))
            close(fd);
        else
            placed = placed && dup2(nul, fd) == fd;
    }
    close(nul);
    return placed;
}

// "closed 1 2" for the set 6: for the trace of a case.
inline std::string gapsText(int closedSet) {
    std::string t = "closed";
    for (int fd = 0; fd <= 2; ++fd)
        if (closedSet & (1 << fd)) t += " " + std::to_string(fd);
    return closedSet == 0 ? "none closed" : t;
}

}  // namespace vqtest
