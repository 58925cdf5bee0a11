// How much memory a piece of a test took, for bounds measured in a forked
// child (child_output.h), where the peak is that piece's own: the growth of
// the process's peak size (VmHWM) over its size at the start. Under
// AddressSanitizer, whose quarantine of released memory makes the peak size
// meaningless, the growth of the bytes allocated and not yet released
// instead (the pieces measured keep what they hold until the measure).
#pragma once

#include <cstring>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define VQTEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQTEST_ASAN 1
#endif
#endif

#ifdef VQTEST_ASAN
#include <cstddef>
// Provided by the sanitizer's run-time library.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace vqtest {

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when absent.
inline long procStatusKb(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(strlen(key)));
    return -1;
}

class MemGrowth {
public:
    MemGrowth() : start_(now(false)) {}
    // kB grown since construction.
    long kb() const { return now(true) - start_; }

private:
    static long now(bool peak) {
#ifdef VQTEST_ASAN
        (void)peak;
        return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
        return procStatusKb(peak ? "VmHWM:" : "VmRSS:");
#endif
    }
    long start_;
};

}  // namespace vqtest
