// What the configuration readers log, for their tests: while alive, the main
// log goes to standard error at LOG_DEBUG (repeat folding reset) and is
// captured.
#pragma once

#include <string>

#include "base/runtime/log.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace conftest {

class LogCapture {
public:
    LogCapture() : err_(2) {
        verrlogReset_();
        _vq_openlog("conftest", nullptr, 1, "LOG_DEBUG");
    }
    ~LogCapture() { resetLog_(); }

    std::string text() { return err_.text(); }
    // Number of times the text occurs in what was logged so far.
    int count(const std::string &needle) {
        std::string all = text();
        int n = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
        return n;
    }
    bool has(const std::string &needle) { return count(needle) > 0; }

private:
    vqtest::CaptureFd err_;
};

}  // namespace conftest
