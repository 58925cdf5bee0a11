// One-write appends of a text: a short write on a regular file is cut back
// off, while a pipe or a socket, where a signal makes a long write short,
// gets the rest.
#include "base/runtime/append_whole.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "tests/support/test_support.h"

namespace {

// Writes of at most 1,000 bytes, every other one interrupted before it took
// anything: what a long write to a pipe gives while signals come as it
// waits for room (or a full file system on a regular file).
int g_calls = 0;
ssize_t shortWrites(int fd, const void *buf, size_t len) {
    if (++g_calls % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return write(fd, buf, std::min<size_t>(len, 1000));
}

// Everything the descriptor gives up to its end.
std::string drain(int fd) {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    return got;
}

TEST(AppendWhole, ShortWritesAreCutBackOnAFileAndFinishedElsewhere) {
    const std::string before = "an earlier line\n";
    const std::string text = std::string(12000, 'x') + "\n";
    vqtest::TempDir dir;
    enum Kind { kFile, kPipe, kSocket };
    const struct {
        const char *name;
        Kind kind;
        bool shortWrites;
        bool whole;
    } cases[] = {
        {"regular file, short writes", kFile, true, false}, {"regular file", kFile, false, true},
        {"pipe, short writes", kPipe, true, true},          {"pipe", kPipe, false, true},
        {"socket, short writes", kSocket, true, true},      {"socket", kSocket, false, true},
    };
    for (const auto &c : cases) {
        int ends[2] = {-1, -1};  // read end, write end
        std::string path = dir.file("log");
        if (c.kind == kFile) {
            dir.write("log", before);
            ends[1] = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        } else if (c.kind == kPipe) {
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        } else {
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        }
        ASSERT_GE(ends[1], 0) << c.name;
        g_calls = 0;
        EXPECT_EQ(appendWhole(ends[1], text.data(), text.size(), c.shortWrites ? shortWrites : nullptr), c.whole)
            << c.name;
        close(ends[1]);
        if (c.kind == kFile) {
            // The torn piece is gone again: the next line stands on its own.
            EXPECT_EQ(vqtest::readFile(path).value_or(""), c.whole ? before + text : before) << c.name;
        } else {
            EXPECT_EQ(drain(ends[0]), text) << c.name;
            close(ends[0]);
        }
    }
}

}  // namespace
