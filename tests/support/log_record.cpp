#include "tests/support/log_record.h"

#include <algorithm>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"

namespace vqtest {

namespace {

void recOpen(const char *, int, int) {}
void recSend(int priority, const char *text) { syslogSent().push_back(std::to_string(priority) + " " + text); }
void recClose(void) {}
int recMask(int) { return 0; }

}  // namespace

std::vector<std::string> &syslogSent() {
    static std::vector<std::string> sent;
    return sent;
}

void recordSyslog() {
    syslogSeam ops{recOpen, recSend, recClose, recMask};
    vq_setSyslogSeam_(&ops);
}

std::vector<std::pair<int, std::string>> &loggedLines() {
    static std::vector<std::pair<int, std::string>> lines;
    return lines;
}

void recordLogLine(int level, const char *text) { loggedLines().emplace_back(level, text); }

bool logged(int level, const std::string &text) {
    return std::find(loggedLines().begin(), loggedLines().end(), std::make_pair(level, text)) != loggedLines().end();
}

SyslogRecorder::SyslogRecorder() : savedMask_(getCurLogMask()) {
    recordSyslog();
    syslogSent().clear();
    setCurLogMask_((1 << (LOG_DEBUG3 + 1)) - 1);
}

SyslogRecorder::~SyslogRecorder() {
    setCurLogMask_(savedMask_);
    vq_setSyslogSeam_(nullptr);
}

bool SyslogRecorder::has(const std::string &part) const {
    for (const std::string &line : syslogSent()) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

void SyslogRecorder::clear() { syslogSent().clear(); }

}  // namespace vqtest
