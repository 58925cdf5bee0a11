/*
 * Checks against the real clock that gettimefortoday places an hour and minute on the current
 * date, even when that moment has passed, and that a refused text gives -1 but still fills in a
 * time.
 */
#include "batch/submit/begin_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Keeps whether TZ was set apart from its old value, so that TearDown can tell an empty TZ from a
// missing one and leaves the process environment as it found it.
class TodayTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char *tz = getenv("TZ");
        if (tz != nullptr) oldTz_ = tz;
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string oldTz_;
    bool hadTz_ = false;
};

TEST_F(TodayTime, HourAndMinuteOfToday) {
    time_t now = time(nullptr);
    struct tm t;
    gmtime_r(&now, &t);
    std::string text = "23:5";
    time_t when = 0;
    ASSERT_EQ(gettimefortoday(text.data(), &when), 0);
    struct tm w;
    gmtime_r(&when, &w);
    EXPECT_EQ(w.tm_hour, 23);
    EXPECT_EQ(w.tm_min, 5);
    EXPECT_EQ(w.tm_sec, 0);
    EXPECT_EQ(w.tm_mday, t.tm_mday);  // today even when the time has passed
}

TEST_F(TodayTime, RefusedTexts) {
    for (const char *bad : {"25:00", "1:60", "x:10", "10", "1:2:3:4:5", "0:10:00", "13:1:10:00", ":5"}) {
        std::string text = bad;
        time_t when = 0;
        EXPECT_EQ(gettimefortoday(text.data(), &when), -1) << bad;
        EXPECT_NE(when, 0) << bad;  // the current time
    }
}

}  // namespace
