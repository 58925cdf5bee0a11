// Time windows at chosen local times (the tests run in UTC): weekly and
// daily windows across their edges and wrap-arounds, and refused definitions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/transport/grid_log.h"
#include "grid/transport/time_window.h"
#include "tests/support/test_support.h"

namespace {

time_t fakeNow;
time_t fakeClock() { return fakeNow; }

// Monday 1 January 2024 plus the given day offset, at hh:mm.
void at(int dayFromMonday, int hh, int mm) {
    struct tm tm = {};
    tm.tm_year = 124;
    tm.tm_mon = 0;
    tm.tm_mday = 1 + dayFromMonday;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    fakeNow = timegm(&tm);
}

windoz_def *def(const char *sd, const char *sh, const char *sm, const char *ed, const char *eh, const char *em) {
    windoz_def *d = static_cast<windoz_def *>(calloc(1, sizeof(windoz_def)));
    auto dup = [](const char *s) { return s != nullptr ? strdup(s) : nullptr; };
    d->startDay = dup(sd);
    d->startHour = dup(sh);
    d->startMin = dup(sm);
    d->endDay = dup(ed);
    d->endHour = dup(eh);
    d->endMin = dup(em);
    return d;
}

windoz_t *make(const char *sd, const char *sh, const char *sm, const char *ed, const char *eh, const char *em) {
    windoz_def *d = def(sd, sh, sm, ed, eh, em);
    windoz_t *w = mkwindoz_(d);
    shutwindozdef(d);
    return w;
}

class TimeWindowTest : public ::testing::Test {
protected:
    void SetUp() override { setWindozClock_(fakeClock); }
    void TearDown() override { setWindozClock_(nullptr); }
};

}  // namespace

TEST_F(TimeWindowTest, OpenAtTheEdges) {
    // Days from Monday: 0 Mon, 1 Tue, 2 Wed, 4 Fri, 5 Sat, 6 Sun.
    struct Case {
        const char *sd, *sh, *sm, *ed, *eh, *em;
        int day, hh, mm, open;
    } cases[] = {
        {"1", "9", "0", "1", "17", "0", 0, 9, 0, 1},   {"1", "9", "0", "1", "17", "0", 0, 16, 59, 1},
        {"1", "9", "0", "1", "17", "0", 0, 17, 0, 0},  {"1", "9", "0", "1", "17", "0", 0, 8, 59, 0},
        {"1", "9", "0", "1", "17", "0", 1, 12, 0, 0},  {"5", "18", "0", "1", "8", "0", 4, 18, 0, 1},
        {"5", "18", "0", "1", "8", "0", 4, 17, 59, 0}, {"5", "18", "0", "1", "8", "0", 5, 3, 0, 1},
        {"5", "18", "0", "1", "8", "0", 6, 23, 0, 1},  {"5", "18", "0", "1", "8", "0", 0, 7, 59, 1},
        {"5", "18", "0", "1", "8", "0", 0, 8, 0, 0},   {"5", "18", "0", "1", "8", "0", 2, 12, 0, 0},
        {"1", "22", "0", "1", "6", "0", 0, 5, 59, 1},  {"1", "22", "0", "1", "6", "0", 0, 12, 0, 0},
        {"1", "22", "0", "1", "6", "0", 0, 22, 0, 1},  {"1", "22", "0", "1", "6", "0", 3, 12, 0, 1},
        {nullptr, "22", "30", nullptr, "2", "15", 2, 23, 10, 1},
        {nullptr, "22", "30", nullptr, "2", "15", 2, 1, 59, 1},
        {nullptr, "22", "30", nullptr, "2", "15", 2, 2, 14, 1},
        {nullptr, "22", "30", nullptr, "2", "15", 2, 2, 15, 0},
        {nullptr, "22", "30", nullptr, "2", "15", 2, 12, 0, 0},
        {nullptr, "22", "30", nullptr, "2", "15", 2, 22, 29, 0},
        {nullptr, "8", "30", nullptr, "8", "30", 2, 8, 29, 1},
        {nullptr, "8", "30", nullptr, "8", "30", 2, 8, 30, 1},
        {nullptr, "8", "30", nullptr, "8", "30", 2, 15, 0, 1},
        {nullptr, "8", "10", nullptr, "8", "20", 2, 8, 15, 1},
        {nullptr, "8", "10", nullptr, "8", "20", 2, 8, 20, 0},
        {nullptr, "8", "10", nullptr, "8", "20", 2, 9, 15, 0},
    };
    for (const Case &c : cases) {
        windoz_t *w = make(c.sd, c.sh, c.sm, c.ed, c.eh, c.em);
        ASSERT_NE(w, nullptr);
        at(c.day, c.hh, c.mm);
        EXPECT_EQ(iswindozopen(w), c.open) << (c.sd ? c.sd : "-") << " " << c.sh << ":" << c.sm << "-"
                                           << (c.ed ? c.ed : "-") << " " << c.eh << ":" << c.em << " at day "
                                           << c.day << " " << c.hh << ":" << c.mm;
        shutwindoz_(w);
    }
    EXPECT_EQ(iswindozopen(nullptr), 1);
}

TEST_F(TimeWindowTest, RefusedDefinitionsAndComparisons) {
    vqtest::CaptureFd err(2);
    vem_openlog("tw", nullptr, 1, "LOG_DEBUG");
    EXPECT_EQ(windok(nullptr), -1);
    struct {
        const char *sd, *sh, *sm, *ed, *eh, *em, *text;
    } bad[] = {
        {"1", "9", "0", nullptr, "17", "0", "windok(): invalid start/end day configuration."},
        {"7", "9", "0", "1", "17", "0", "windok(): invalid start/end day configuration."},
        {nullptr, "24", "0", nullptr, "2", "0", "windok(): invalid start/end time configuration."},
        {nullptr, "1", "60", nullptr, "2", "0", "windok(): invalid start/end time configuration."},
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "windok(): invalid start/end time configuration."},
    };
    for (const auto &b : bad) {
        std::string before = err.text();
        EXPECT_EQ(make(b.sd, b.sh, b.sm, b.ed, b.eh, b.em), nullptr);
        std::string got = err.text().substr(before.size());
        EXPECT_NE(got.find(b.text), std::string::npos) << got;
        EXPECT_NE(got.find("mkwindoz_(): failed because of invalid window definition."), std::string::npos);
    }
    windoz_t *a = make("1", "9", "0", "1", "17", "0");
    windoz_t *b = make("1", "9", "0", "1", "17", "1");
    windoz_t c;
    EXPECT_EQ(windowcmp(a, a), 0);
    EXPECT_EQ(windowcmp(a, b), 1);
    EXPECT_EQ(windowcmp(a, nullptr), 1);
    EXPECT_EQ(windowcmp(nullptr, nullptr), 0);
    windowcp(&c, b);
    EXPECT_EQ(windowcmp(&c, b), 0);
    EXPECT_EQ(printwindoz("lbl", a), 0);
    EXPECT_NE(err.text().find("printwindoz: lbl: start 1 9:0 end 1 17:0"), std::string::npos);
    shutwindoz_(a);
    shutwindoz_(b);
    vem_closelog();
}
