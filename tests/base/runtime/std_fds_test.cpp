// The standard descriptors: the gaps a program is started with are filled
// with /dev/null, and a descriptor the library made on 0, 1 or 2 is moved
// above them.
#include "base/runtime/std_fds.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/child_output.h"

namespace {

// How the descriptor stands: "closed", "null" (/dev/null, read-only,
// inherited across exec; a read gives end of input and a write fails with
// EBADF, as on the closed descriptor), "null-cloexec", "null-writable", or
// "other".
std::string standing(int fd) {
    const int fdFlags = fcntl(fd, F_GETFD);
    if (fdFlags < 0) return "closed";
    struct stat got, nul;
    if (fstat(fd, &got) != 0 || stat("/dev/null", &nul) != 0) return "?";
    if (!S_ISCHR(got.st_mode) || got.st_rdev != nul.st_rdev) return "other";
    if ((fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) return "null-writable";
    char c;
    if (read(fd, &c, 1) != 0) return "null-read?";
    errno = 0;
    if (write(fd, "x", 1) != -1 || errno != EBADF) return "null-write?";
    return (fdFlags & FD_CLOEXEC) != 0 ? "null-cloexec" : "null";
}

// Every set of closed standard descriptors: each gap is a read-only /dev/null
// after the call, an open one is left as it was, and the next descriptor
// made is above 2.
TEST(StdFds, EveryClosedStandardDescriptorGetsDevNull) {
    for (int closedSet = 0; closedSet < 8; ++closedSet) {
        SCOPED_TRACE("closed set " + std::to_string(closedSet));
        std::string out = vqtest::childOutput([closedSet] {
            // The open ones are a pipe: not /dev/null, so a replacement shows.
            int p[2];
            if (pipe(p) != 0) return std::string("pipe");
            for (int fd = 0; fd <= 2; ++fd) {
                if (closedSet & (1 << fd)) close(fd);
                else dup2(fd == 0 ? p[0] : p[1], fd);
            }
            if (stdFdsOpen_() != 0) return std::string("failed");
            std::string r;
            for (int fd = 0; fd <= 2; ++fd) r += standing(fd) + " ";
            int next = open("/dev/null", O_RDONLY);
            r += next > 2 ? "above" : "low";
            return r;
        });
        std::string want;
        for (int fd = 0; fd <= 2; ++fd) want += (closedSet & (1 << fd)) ? "null " : "other ";
        EXPECT_EQ(out, want + "above");
    }
}

TEST(StdFds, ALibraryDescriptorOnAStandardNumberMovesAbove) {
    std::string out = vqtest::childOutput([] {
        close(1);
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0 || p[0] != 1) return std::string("setup");
        const int moved = fdAboveStd_(p[0]);
        std::string r = moved > 2 ? "above " : "low ";
        r += fcntl(1, F_GETFD) < 0 ? "gone " : "kept ";
        r += (fcntl(moved, F_GETFD) & FD_CLOEXEC) != 0 ? "cloexec " : "inherited ";
        // The same pipe: what goes in one end comes out of the moved one.
        r += write(p[1], "x", 1) == 1 ? "" : "write ";
        char c = 0;
        r += read(moved, &c, 1) == 1 && c == 'x' ? "same" : "other";
        // Above 2 or negative: unchanged.
        r += fdAboveStd_(p[1]) == p[1] && fcntl(p[1], F_GETFD) >= 0 ? " high-kept" : " high-moved";
        r += fdAboveStd_(-1) == -1 ? " neg" : " neg?";
        return r;
    });
    EXPECT_EQ(out, "above gone cloexec same high-kept neg");
}

// A pair on 1 and 2 moves as a whole; when no copy can be made (no number
// above 2 is allowed) neither end stays open.
TEST(StdFds, APairMovesWholeOrIsClosed) {
    std::string out = vqtest::childOutput([] {
        close(1);
        close(2);
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0 || p[0] != 1 || p[1] != 2) return std::string("setup");
        std::string r = pairAboveStd_(p) == 0 && p[0] > 2 && p[1] > 2 ? "above " : "low ";
        r += fcntl(1, F_GETFD) < 0 && fcntl(2, F_GETFD) < 0 ? "gone " : "kept ";
        char c = 0;
        r += write(p[1], "x", 1) == 1 && read(p[0], &c, 1) == 1 && c == 'x' ? "same" : "other";
        close(p[0]);
        close(p[1]);

        // Only 0 … 2 may be given out now (the report's pipe, above, stays).
        if (pipe2(p, O_CLOEXEC) != 0 || p[1] != 2) return r + " setup2";
        struct rlimit lim = {3, 3};
        if (setrlimit(RLIMIT_NOFILE, &lim) != 0) return r + " limit";
        const int cc = pairAboveStd_(p);
        r += cc == -1 && p[0] == -1 && p[1] == -1 ? " failed" : " moved?";
        r += fcntl(1, F_GETFD) < 0 && fcntl(2, F_GETFD) < 0 ? " closed" : " left";
        return r;
    });
    EXPECT_EQ(out, "above gone same failed closed");
}

}  // namespace
