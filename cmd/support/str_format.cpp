// Formatting into a string; see cmd/support/str_format.h.
#include "cmd/support/str_format.h"

#include <cstdarg>
#include <cstdio>

std::string strFormat(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    // The first vsnprintf uses up ap, so the writing pass needs its own copy.
    va_copy(again, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        // The extra byte holds vsnprintf's terminator and is cut off afterwards.
        out.resize(static_cast<size_t>(n) + 1);
        vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}
