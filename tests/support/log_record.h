// Recorders for the lines the libraries log: through the system-log seam,
// and through a name service's log callback.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vqtest {

// Lines sent through the system-log seam while it records, each as
// "<priority> <text>". Not cleared by recordSyslog().
std::vector<std::string> &syslogSent();

// Routes the system-log seam into syslogSent(); opening, closing and setting
// the mask do nothing. vq_setSyslogSeam_(nullptr) restores the real calls.
void recordSyslog();

// Lines a log callback received, with their levels.
std::vector<std::pair<int, std::string>> &loggedLines();

// A log callback that keeps every line in loggedLines().
void recordLogLine(int level, const char *text);

// True when loggedLines() holds this text at this level.
bool logged(int level, const std::string &text);

// Records the lines sent through the system-log seam, with every level of the
// log mask on, for the life of the guard (which restores the real calls).
class SyslogRecorder {
public:
    SyslogRecorder();
    ~SyslogRecorder();
    SyslogRecorder(const SyslogRecorder &) = delete;
    SyslogRecorder &operator=(const SyslogRecorder &) = delete;

    // True when a recorded line holds `part`.
    bool has(const std::string &part) const;
    // Forgets the lines recorded so far.
    void clear();

private:
    int savedMask_;
};

}  // namespace vqtest
