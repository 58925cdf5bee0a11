// Read errors on demand: while a ReadFault lives, the line readers' reads
// from files (and the event log block scan's) are counted and the chosen one
// fails with the chosen errno.
// For readers that read through stdio themselves, failingStream gives a
// stream whose reads fail once part of a text was delivered.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

namespace vqtest {

class ReadFault {
public:
    // failAt: the 1-based read that fails (0: none fails, reads are only
    // counted).
    explicit ReadFault(int failAt, int err = EIO);
    ~ReadFault();
    ReadFault(const ReadFault &) = delete;
    ReadFault &operator=(const ReadFault &) = delete;

    // Reads asked for so far, the failed one included.
    int calls() const;
};

// A read-only stream that delivers the first `failAt` bytes of the text,
// after which every read fails with `err`. Closed with fclose.
FILE *failingStream(const std::string &text, size_t failAt, int err = EIO);

}  // namespace vqtest
