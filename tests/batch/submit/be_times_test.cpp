// Begin and termination time texts at a fixed clock (2024-06-20 10:30 UTC),
// and the notices that print them.
#include "batch/submit/be_times.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/runtime/clock.h"
#include "batch/submit/submit_rec.h"
#include "tests/support/test_support.h"

namespace {

constexpr time_t kNow = 1718879400;  // 2024-06-20 10:30:00 UTC
time_t fixedNow() { return kNow; }

// Builds the expected moments apart from the code under test: struct tm counts years from 1900 and
// months from 0, and timegm reads the fields as UTC whatever TZ says.
time_t utc(int y, int mo, int d, int h, int mi) {
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    return timegm(&t);
}

// tzset has to follow each change of TZ, as localtime_r need not look at the environment again by
// itself.
class BeTimes : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("TZ", "UTC");
        tzset();
        vq_setTimeSource_(fixedNow);
    }
    void TearDown() override {
        vq_setTimeSource_(nullptr);
        env.unset("TZ");
        tzset();
    }
    vqtest::EnvGuard env;
};

}  // namespace

// Fields are read from the right: minute, hour, day, month, year. Those left out come from the
// clock, and a moment already past moves on by the next larger unit: 15:08:00 on 20 June becomes
// 15 July, and 3:1:0:0 becomes 1 March 2025.
TEST_F(BeTimes, TextsRollForwardToTheNextMatchingMoment) {
    struct Case {
        const char *text;
        int cc;
        time_t want;  // for cc 0
    } cases[] = {
        {"9:00", 0, utc(2024, 6, 21, 9, 0)},
        {"10:30", 0, utc(2024, 6, 20, 10, 30)},  // the current minute has not passed
        {"15:08:00", 0, utc(2024, 7, 15, 8, 0)},
        {"25:08:00", 0, utc(2024, 6, 25, 8, 0)},
        {"3:1:0:0", 0, utc(2025, 3, 1, 0, 0)},
        {"6:20:12:00", 0, utc(2024, 6, 20, 12, 0)},
        {"2030:1:1:0:0", 0, 1893456000},
        {"1969:1:1:0:0", -1, 0},
        {"24:00", -1, 0},
        {"10:60", -1, 0},
        {"1::2", -1, 0},
        {"10:", -1, 0},
        {"1030", -1, 0},
        {"0:1:0:0", -1, 0},
        {"13:1:0:0", -1, 0},
        {"0:0:0", -1, 0},
        {"32:0:0", -1, 0},
        {"2024:6:20:10:30:00", -1, 0},
        {"2040:1:1:0:0", -2, 0},
    };
    for (const Case &c : cases) {
        // The parser takes a writable char *, so it gets a copy, and the table's literal stays
        // whole for the messages.
        std::string text = c.text;
        time_t t = 0;
        EXPECT_EQ(gettimeforTodayNew(text.data(), &t), c.cc) << c.text;
        if (c.cc == 0) {
            EXPECT_EQ(t, c.want) << c.text;
        } else if (c.cc == -1) {
            EXPECT_EQ(t, kNow) << c.text;  // the current time on refusal
        }
    }
}

// At 10:30 the text 9:00 is already past: gettimefortoday still gives it for today, while
// gettimefor moves it to tomorrow. gettimefortoday also refuses the five-field form with a year.
TEST_F(BeTimes, OlderFormsHaveNoNextDayRule) {
    std::string a = "9:00";
    time_t t = 0;
    EXPECT_EQ(gettimefortoday(a.data(), &t), 0);
    EXPECT_EQ(t, utc(2024, 6, 20, 9, 0));
    std::string b = "9:00";
    EXPECT_EQ(gettimefor(b.data(), &t), 0);
    EXPECT_EQ(t, utc(2024, 6, 21, 9, 0));
    std::string c = "2030:1:1:0:0";
    EXPECT_EQ(gettimefortoday(c.data(), &t), -1);
}

TEST_F(BeTimes, NoticesOnlyForTimesGiven) {
    submit req;
    initSubmit(&req);
    {
        // This capture ends with its block, before the second one takes over descriptor 2.
        vqtest::CaptureFd err(2);
        prtBETime_(&req);
        EXPECT_EQ(err.text(), "");
    }
    req.beginTime = kNow;
    req.termTime = kNow + 3600;
    vqtest::CaptureFd err(2);
    prtBETime_(&req);
    EXPECT_EQ(err.text(),
              "Job will be scheduled after Thu Jun 20 10:30:00 2024\n"
              "Job will be terminated by Thu Jun 20 11:30:00 2024\n");
}
