#include "base/conf/week_point.h"

#include <gtest/gtest.h>

#include <string>

TEST(WeekPoint, Table) {
    struct Case {
        const char *text;
        int rc;
        float hour, minute;
        int day;
    };
    const Case cases[] = {
        {"23", 0, 23, 0, 0},       {"24", -1, 24, 0, 0},     {"8:30", 0, 8, 30, 0}, {"0:8:30", 0, 8, 30, 7},
        {"7:23:59", 0, 23, 59, 7}, {"3:0:0", 0, 0, 0, 3},    {"8:", -1, 0, 0, 0},   {"8:60", -1, 0, 60, 0},
        {"9:8:30", -1, 8, 30, 0},  {"6:24:0", -1, 24, 0, 0}, {"-1", -1, 0, 0, 0},   {"x:5", -1, 0, 5, 0},
        {"1:2:3:4", -1, 3, 4, 0},  {"", -1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        float minute = -1, hour = -1;
        int day = -1;
        EXPECT_EQ(parse_time_ex(text.data(), &minute, &hour, &day), c.rc) << c.text;
        EXPECT_EQ(hour, c.hour) << c.text;
        EXPECT_EQ(minute, c.minute) << c.text;
        EXPECT_EQ(day, c.day) << c.text;
    }
}

TEST(WeekPoint, HoursAsOneValue) {
    char a[] = "8:30";
    float hours = 0;
    int day = -1;
    EXPECT_EQ(parse_time(a, &hours, &day), 0);
    EXPECT_FLOAT_EQ(hours, 8.5f);
    EXPECT_EQ(day, 0);
    EXPECT_STREQ(a, "8");  // cut at the colon
    char b[] = "2:17:45";
    double h2 = 0;
    EXPECT_EQ(parse_time2(b, &h2, &day), 0);
    EXPECT_DOUBLE_EQ(h2, 17.75);
    EXPECT_EQ(day, 2);
    char c[] = "25";
    EXPECT_EQ(parse_time2(c, &h2, &day), -1);
    EXPECT_DOUBLE_EQ(h2, 25.0);
}
