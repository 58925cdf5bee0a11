/*
 * Injects read errors in two ways. ReadFault installs a hook in the line readers that counts calls
 * and returns an errno for the chosen one; its state is a single global, so one guard at a time
 * can be in use. failingStream instead builds a stdio stream over a private copy of the text.
 */
#include "tests/support/read_fault.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

#include "base/conf/line_reader.h"

namespace vqtest {

namespace {

struct FaultState {
    int failAt = 0;
    int err = 0;
    int calls = 0;
};

FaultState g_fault;

struct FailingText {
    std::string text;
    size_t failAt;
    int err;
    size_t pos = 0;
};

ssize_t failingRead(void *cookie, char *buf, size_t size) {
    auto *f = static_cast<FailingText *>(cookie);
    size_t end = std::min(f->failAt, f->text.size());
    if (f->pos >= end) {
        // When failAt reaches or passes the length of the text, the stream ends normally instead
        // of failing.
        if (f->failAt >= f->text.size()) return 0;
        errno = f->err;
        return -1;
    }
    size_t n = std::min(size, end - f->pos);
    memcpy(buf, f->text.data() + f->pos, n);
    f->pos += n;
    return static_cast<ssize_t>(n);
}

int failingClose(void *cookie) {
    delete static_cast<FailingText *>(cookie);
    return 0;
}

int faultHook() {
    ++g_fault.calls;
    // The count is at least 1 here, so a failAt of 0 never matches.
    return g_fault.calls == g_fault.failAt ? g_fault.err : 0;
}

}  // namespace

ReadFault::ReadFault(int failAt, int err) {
    // The state is reset before the hook goes in, so counting starts at zero.
    g_fault = FaultState{failAt, err, 0};
    vq_setLineReadFault_(faultHook);
}

ReadFault::~ReadFault() {
    vq_setLineReadFault_(nullptr);
    g_fault = FaultState{};
}

int ReadFault::calls() const { return g_fault.calls; }

FILE *failingStream(const std::string &text, size_t failAt, int err) {
    auto *f = new FailingText{text, failAt, err};
    cookie_io_functions_t io{};
    io.read = failingRead;
    io.close = failingClose;
    FILE *fp = fopencookie(f, "r", io);
    // Without a stream, failingClose will never run, so the cookie is freed here.
    if (fp == nullptr) delete f;
    return fp;
}

}  // namespace vqtest
