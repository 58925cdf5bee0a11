// Records the lines the grid client log receives (every level up to debug)
// for the life of the guard, each as "<level> <text>".
#pragma once

#include <string>
#include <vector>

#include "grid/transport/grid_log.h"

namespace gridtest {

class GridLogCapture {
public:
    GridLogCapture() {
        saved_ = syslogger;
        syslogger = log_logger_new();
        log_logger_setlevel(syslogger, 7);
        app_.name = nullptr;
        app_.append = &GridLogCapture::append;
        app_.state = this;
        log_logger_addappender(syslogger, &app_);
    }
    ~GridLogCapture() {
        log_logger_destroy(syslogger);
        syslogger = saved_;
    }
    GridLogCapture(const GridLogCapture &) = delete;
    GridLogCapture &operator=(const GridLogCapture &) = delete;

    const std::vector<std::string> &lines() const { return lines_; }
    void clear() { lines_.clear(); }
    // True when a line equals "<level> <text>".
    bool has(int level, const std::string &text) const {
        std::string want = std::to_string(level) + " " + text;
        for (const auto &l : lines_)
            if (l == want) return true;
        return false;
    }
    // The lines holding part, in order.
    std::vector<std::string> with(const std::string &part) const {
        std::vector<std::string> out;
        for (const auto &l : lines_)
            if (l.find(part) != std::string::npos) out.push_back(l);
        return out;
    }

private:
    static int append(log_appender_t *app, log_event_t *ev) {
        static_cast<GridLogCapture *>(app->state)->lines_.push_back(std::to_string(ev->level) + " " + ev->msg);
        return 0;
    }
    log_logger_t *saved_ = nullptr;
    log_appender_t app_{};
    std::vector<std::string> lines_;
};

}  // namespace gridtest
