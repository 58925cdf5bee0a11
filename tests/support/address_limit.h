// An address-space limit a little above what the process uses now, for the
// cases that make memory run out; put back when the guard goes. The address
// sanitizer reserves far more address space than it uses, so no such limit
// can be set under it: VQ_NO_ADDRESS_LIMIT is defined there and those cases
// skip themselves.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define VQ_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_NO_ADDRESS_LIMIT 1
#endif
#endif

namespace vqtest {

class AddressLimit {
public:
    // Leaves `room` bytes of address space beyond the process's size now.
    explicit AddressLimit(size_t room) {
        if (getrlimit(RLIMIT_AS, &saved_) != 0) return;
        const std::string status = readFile("/proc/self/status").value_or("");
        const size_t at = status.find("VmSize:");
        if (at == std::string::npos) return;
        rlimit lim = saved_;
        lim.rlim_cur = (static_cast<rlim_t>(std::strtoul(status.c_str() + at + 7, nullptr, 10)) << 10) + room;
        set_ = setrlimit(RLIMIT_AS, &lim) == 0;
    }
    ~AddressLimit() { lift(); }
    AddressLimit(const AddressLimit &) = delete;
    AddressLimit &operator=(const AddressLimit &) = delete;

    // Whether the limit is in force.
    bool set() const { return set_; }
    // Puts the limit back as it was, before the guard goes.
    void lift() {
        if (set_) setrlimit(RLIMIT_AS, &saved_);
        set_ = false;
    }

private:
    rlimit saved_{};
    bool set_ = false;
};

}  // namespace vqtest
