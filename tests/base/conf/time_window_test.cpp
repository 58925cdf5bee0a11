// Time windows: the valid windows of a list are kept as written, each
// invalid one is logged twice and dropped.
#include "base/conf/time_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/runtime/vq_errno.h"
#include "tests/base/conf/conf_log_capture.h"

namespace {

TEST(TimeWindow, ListsKeepTheValidWindows) {
    struct Row {
        const char *list;
        const char *result;  // nullptr: NULL
        int errnum;
        const char *message;
    };
    const Row rows[] = {
        {"8:00-18:00 20:00-23:30", "8:00-18:00 20:00-23:30", 0, nullptr},
        {"5:18:00-1:8:30", "5:18:00-1:8:30", 0, nullptr},
        {"0:8:00-6:17:00 18-6", "0:8:00-6:17:00 18-6", 0, nullptr},
        {"5:18:00-8:30", nullptr, 68, "Ambiguous time in Host"},
        {"x   8-17", "8-17", 68, "File f section Host at line 4: Bad time expression <x>; ignored."},
        {"24-8", nullptr, 68, "Bad time expression in Host"},
        {"8:60-9", nullptr, 68, "Bad time expression <8:60-9>"},
        {"8", nullptr, 68, "Bad time expression <8>"},
        {"-8", nullptr, 68, "Bad time expression <-8>"},
        {"8-", nullptr, 68, "Bad time expression <8->"},
        {"8:-1-9", nullptr, 68, "Bad time expression in Host"},
        {"8:1:0-9:1:0", nullptr, 68, "Bad time expression in Host"},
        {"", nullptr, 0, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.list);
        conftest::LogCapture log;
        vqerrno = 0;
        int line = 4;
        char *got = parsewindow(r.list, "f", &line, "Host");
        if (r.result == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, r.result);
        }
        free(got);
        EXPECT_EQ(vqerrno, r.errnum);
        if (r.message != nullptr) {
            EXPECT_TRUE(log.has(r.message)) << log.text();
        } else {
            EXPECT_EQ(log.text(), "");
        }
    }
    EXPECT_EQ(parsewindow(nullptr, "f", nullptr, "Host"), nullptr);
}

TEST(TimeWindow, AmbiguousWindowIsLoggedTwiceInOrder) {
    conftest::LogCapture log;
    int line = 9;
    EXPECT_EQ(parsewindow("5:18:00-8:30", "f", &line, "Host"), nullptr);
    std::string text = log.text();
    size_t first = text.find("Ambiguous time in Host");
    size_t second = text.find("File f section Host at line 9: Bad time expression <5:18:00-8:30>; ignored.");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

TEST(TimeWindow, TimePoints) {
    struct Row {
        const char *text;
        int result;
        float hour;
        int day;
    };
    const Row rows[] = {
        {"8", 0, 8.0f, 0},     {"8:30", 0, 8.5f, 0}, {"0:23:45", 0, 23.75f, 7},
        {"7:0:0", 0, 0.0f, 7}, {"8:0:0", -1, 0, 0},  {"23:59", 0, 23.0f + 59.0f / 60.0f, 0},
        {"x", -1, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        std::string copy = r.text;
        float hour = -1;
        int day = -1;
        EXPECT_EQ(parse_time_conf(copy.data(), &hour, &day), r.result);
        if (r.result == 0) {
            EXPECT_FLOAT_EQ(hour, r.hour);
            EXPECT_EQ(day, r.day);
        }
    }
}

}  // namespace
