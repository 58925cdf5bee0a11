// Read errors on demand: while a ReadFault lives, the line readers' reads
// from files are counted and the chosen one fails with the chosen errno.
#pragma once

#include <cerrno>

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

}  // namespace vqtest
