// The weekly planners of qzbook -p and -z, run as a program against the test
// cluster, and the disabled-date parser behind them.
#include "cmd/qzbook/weekly_planners.h"

#include <ctime>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "tests/cmd/program_peer.h"

namespace {

using progtest::countedReply;
using vqtest::Wire;

// host, numRsvProcs, numJobSlots, hostCpus, hostMaxJobs, numUsedProcs
Wire host(const char *name, int reserved, int maxJobs = 8) {
    Wire h;
    h.s(name).w(reserved).w(0).w(8).w(maxJobs).w(0);
    return h;
}

// A reservation with its hosts and disabled dates; no jobs.
Wire reservation(const char *id, int options, const char *window, std::initializer_list<Wire> hosts,
                 std::initializer_list<const char *> disabled = {}) {
    Wire e;
    e.w(options).s(id).s("user1").w(static_cast<uint32_t>(hosts.size()));
    for (const Wire &h : hosts) e.elem(h);
    e.s(window).w(0);
    e.w(static_cast<uint32_t>(disabled.size()));
    for (const char *d : disabled) e.s(d);
    e.s("").w(1).s("").s("admin");
    return e;
}

const std::string kGridHead = "Hour:Min\tSun\tMon\tTue\tWed\tThu\tFri\tSat\n" + std::string(70, '-') + "\n";

// The part of the output from the first host line on ("" without one).
std::string planners(const std::string &out) {
    size_t at = out.find("\nHOST: ");
    return at == std::string::npos ? std::string() : out.substr(at);
}

size_t countOf(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST(QzbookPlanners, RecurringReservationRows) {
    progtest::Cluster c;
    ASSERT_TRUE(
        c.start(47, 0, countedReply({reservation("user1#0", 0x9, "1:9:0-1:10:0", {host("localhost", 4)})})));
    qzt::Result z = c.run("qzbook", {"-z", "localhost"}, {"TZ=UTC"});
    EXPECT_EQ(z.err, "");
    EXPECT_EQ(z.status, 0);
    std::string rows;
    for (int m = 0; m < 60; m += 10)
        rows += "9:" + std::string(m == 0 ? "00" : std::to_string(m)) + "\t\t0\t4\t0\t0\t0\t0\t0\n";
    EXPECT_EQ(planners(z.out), "\nHOST: localhost (MXJ = 8)\nWeekly Planner\n" + kGridHead + rows + "\n\n");

    qzt::Result p = c.run("qzbook", {"-p", "all"}, {"TZ=UTC"});
    std::string all = planners(p.out);
    EXPECT_EQ(countOf(all, "\t\t"), 144u);
    EXPECT_NE(all.find("0:00\t\t0\t0\t0\t0\t0\t0\t0\n"), std::string::npos);
    EXPECT_NE(all.find("9:50\t\t0\t4\t0\t0\t0\t0\t0\n10:00\t\t0\t0"), std::string::npos);
    const std::string tail = "23:50\t\t0\t0\t0\t0\t0\t0\t0\n\n\n";
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

// The packed date (year, month 0-11, day) planners stop before: the Sunday
// of the current week ten years on (the tests run under TZ=UTC).
int plannerLimitNow() {
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    t.tm_mday -= t.tm_wday;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    mktime(&t);
    return (t.tm_year + 1900 + 10) * 10000 + t.tm_mon * 100 + t.tm_mday;
}

TEST(QzbookPlanners, FarWindowsEndWithTheLastWeekPlannersShow) {
    // From twelve days before the limit to far beyond it, and one wholly
    // beyond it, which makes no planner: the weeks up to the last Sunday
    // before the limit print, one planner after the other.
    const int limit = plannerLimitNow();
    struct tm t {};
    t.tm_year = limit / 10000 - 1900;
    t.tm_mon = limit % 10000 / 100;
    t.tm_mday = limit % 100 - 12;
    t.tm_hour = 10;
    t.tm_isdst = -1;
    const time_t from = mktime(&t);
    std::vector<std::string> weeks;  // "Week: ..." lines, by the calendar
    struct tm s = t;
    s.tm_mday -= s.tm_wday;
    for (;;) {
        s.tm_isdst = -1;
        mktime(&s);
        if ((s.tm_year + 1900) * 10000 + s.tm_mon * 100 + s.tm_mday >= limit) break;
        struct tm sat = s;
        sat.tm_mday += 6;
        sat.tm_isdst = -1;
        mktime(&sat);
        weeks.push_back("Week: " + std::to_string(s.tm_mon + 1) + "/" + std::to_string(s.tm_mday) + "/" +
                        std::to_string(s.tm_year + 1900) + " - " + std::to_string(sat.tm_mon + 1) + "/" +
                        std::to_string(sat.tm_mday) + "/" + std::to_string(sat.tm_year + 1900) + "\n");
        s.tm_mday += 7;
    }
    ASSERT_GE(weeks.size(), 2u);
    const std::string window = std::to_string(from) + "-99999999999";  // to the year 5138
    progtest::Cluster c;
    ASSERT_TRUE(c.start(
        47, 0,
        countedReply({reservation("user1#0", 0x1, window.c_str(), {host("localhost", 3)}),
                      reservation("user1#1", 0x1, "1000000000000000-2000000000000000", {host("localhost", 1)})})));
    qzt::Result r = c.run("qzbook", {"-z", "localhost"}, {"TZ=UTC"});
    if (plannerLimitNow() != limit) GTEST_SKIP() << "the week changed while the test ran";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::string all = planners(r.out);
    EXPECT_EQ(countOf(all, "Week: "), weeks.size());
    size_t at = 0;
    for (const std::string &w : weeks) {
        at = all.find(w + kGridHead, at);
        ASSERT_NE(at, std::string::npos) << w;
    }
    EXPECT_NE(all.find(weeks.back() + kGridHead + "0:00\t\t3\t3\t3\t3\t3\t3\t3\n"), std::string::npos);
    EXPECT_EQ(countOf(all, "\t\t"), weeks.size() * 144u);
}

TEST(QzbookPlanners, OneTimeWeeksAndUnusedHosts) {
    // Thursday 11 January 2024 10:00-11:00 and Monday 22 January 0:00-0:30 UTC,
    // 2 slots each on localhost.
    progtest::Cluster c;
    ASSERT_TRUE(c.start(
        47, 0,
        countedReply({reservation("user1#0", 0x1, "1704967200-1704970800", {host("localhost", 2)}),
                      reservation("user1#1", 0x1, "1705881600-1705883400", {host("localhost", 2)})})));
    qzt::Result r = c.run("qzbook", {"-z", "localhost far@c2"}, {"TZ=UTC"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(planners(r.out),
              "\nHOST: localhost (MXJ = 8)\n"
              "Week: 1/7/2024 - 1/13/2024\n" +
                  kGridHead +
                  "10:00\t\t0\t0\t0\t0\t2\t0\t0\n10:10\t\t0\t0\t0\t0\t2\t0\t0\n"
                  "10:20\t\t0\t0\t0\t0\t2\t0\t0\n10:30\t\t0\t0\t0\t0\t2\t0\t0\n"
                  "10:40\t\t0\t0\t0\t0\t2\t0\t0\n10:50\t\t0\t0\t0\t0\t2\t0\t0\n\n"
                  "Week: 1/21/2024 - 1/27/2024\n" +
                  kGridHead +
                  "0:00\t\t0\t2\t0\t0\t0\t0\t0\n0:10\t\t0\t2\t0\t0\t0\t0\t0\n"
                  "0:20\t\t0\t2\t0\t0\t0\t0\t0\n\n"
                  "\nNo reservations use hosts: far@c2 \n");
    EXPECT_EQ(r.out.find("Weekly Planner"), std::string::npos);

    // All hosts selected: the closing line is only the line end.
    qzt::Result all = c.run("qzbook", {"-p", "all"}, {"TZ=UTC"});
    EXPECT_EQ(countOf(all.out, "Week: "), 2u);
    EXPECT_EQ(all.out.substr(all.out.size() - 3), "\n\n\n");
    EXPECT_EQ(all.out.find("No reservations use hosts"), std::string::npos);
}

TEST(QzbookPlanners, WeeksInTheOrderFirstMetWithRecurringBookings) {
    // Weeks print in the order the reservations first reach them; a week
    // two reservations share prints once with both, and every dated week
    // also carries the recurring reservation (Mondays 9:00-10:00, 4 slots).
    progtest::Cluster c;
    ASSERT_TRUE(c.start(
        47, 0,
        countedReply({reservation("user1#0", 0x1, "1705881600-1705883400", {host("localhost", 2)}),
                      reservation("user1#1", 0x1, "1704967200-1704970800", {host("localhost", 2)}),
                      reservation("user1#2", 0x1, "1706176800-1706178600", {host("localhost", 1)}),
                      reservation("user1#3", 0x9, "1:9:0-1:10:0", {host("localhost", 4)})})));
    qzt::Result r = c.run("qzbook", {"-z", "localhost"}, {"TZ=UTC"});
    EXPECT_EQ(r.status, 0);
    std::string monday9;
    for (int m = 0; m < 60; m += 10)
        monday9 += "9:" + std::string(m == 0 ? "00" : std::to_string(m)) + "\t\t0\t4\t0\t0\t0\t0\t0\n";
    EXPECT_EQ(planners(r.out),
              "\nHOST: localhost (MXJ = 8)\n"
              "Week: 1/21/2024 - 1/27/2024\n" +
                  kGridHead +
                  "0:00\t\t0\t2\t0\t0\t0\t0\t0\n0:10\t\t0\t2\t0\t0\t0\t0\t0\n"
                  "0:20\t\t0\t2\t0\t0\t0\t0\t0\n" +
                  monday9 +
                  "10:00\t\t0\t0\t0\t0\t1\t0\t0\n10:10\t\t0\t0\t0\t0\t1\t0\t0\n"
                  "10:20\t\t0\t0\t0\t0\t1\t0\t0\n\n"
                  "Week: 1/7/2024 - 1/13/2024\n" +
                  kGridHead + monday9 +
                  "10:00\t\t0\t0\t0\t0\t2\t0\t0\n10:10\t\t0\t0\t0\t0\t2\t0\t0\n"
                  "10:20\t\t0\t0\t0\t0\t2\t0\t0\n10:30\t\t0\t0\t0\t0\t2\t0\t0\n"
                  "10:40\t\t0\t0\t0\t0\t2\t0\t0\n10:50\t\t0\t0\t0\t0\t2\t0\t0\n\n\n");
}

TEST(QzbookPlanners, HostLinesAndDisabledDates) {
    // A weekly Wednesday 9:00-9:30 on three hosts whose slot limits differ;
    // one-time Tuesday 9 January 9:00-9:10 on hostA makes a dated week there,
    // in which the disabled Wednesday 10 January is left out.
    progtest::Cluster c;
    ASSERT_TRUE(c.start(
        47, 0,
        countedReply({reservation("user1#0", 0x9, "3:9:0-3:9:30",
                                  {host("hostA", 1, 0), host("hostB", 1, 2147483647), host("hostC", 1, 16)},
                                  {"Wed Jan 10 2024", "Mon Xyz 15 2024-Tue Jan 16 2024", "Mon Jan 15"}),
                      reservation("user1#1", 0x1, "1704790800-1704791400", {host("hostA", 3, 0)})})));
    qzt::Result r = c.run("qzbook", {"-z", "all"}, {"TZ=UTC"});
    EXPECT_EQ(r.status, 0);
    const std::string wed = "\t\t0\t0\t0\t1\t0\t0\t0\n";
    EXPECT_NE(r.out.find("\nHOST: hostA\nWeek: 1/7/2024 - 1/13/2024\n" + kGridHead +
                         "9:00\t\t0\t0\t3\t0\t0\t0\t0\n\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\nHOST: hostB (MXJ = INFINITE)\nWeekly Planner\n" + kGridHead + "9:00" + wed +
                         "9:10" + wed + "9:20" + wed + "\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\nHOST: hostC (MXJ = 16)\nWeekly Planner\n"), std::string::npos);
}

TEST(WeeklyPlanners, DisabledDateTexts) {
    struct Case {
        const char *text;
        int rc, mday, wday, month, year;
    } cases[] = {
        {"Mon Jan 15 2024", 0, 15, 1, 0, 2024},
        {"  Tue  Feb 30 2024", 0, 1, 5, 2, 2024},  // normalised to 1 March
        {"Mon Xyz 15 2024", 0, 15, 1, 0, 2024},    // unknown month: January
        {"Mon Jan 15", -1, 0, 0, 0, 0},
        {"Mon Jan 15 2024 extra", 0, 15, 1, 0, 2024},
        {"", -1, 0, 0, 0, 0},
        {"Mon Jan 15 99999999999", -1, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        tmDay d{};
        EXPECT_EQ(parseDisabledDate(c.text, &d), c.rc) << c.text;
        if (c.rc != 0) continue;
        EXPECT_EQ(d.mday, c.mday) << c.text;
        EXPECT_EQ(d.wday, c.wday) << c.text;
        EXPECT_EQ(d.month, c.month) << c.text;
        EXPECT_EQ(d.year, c.year) << c.text;
    }
    RsvDisableDuration *range = newDisabledDuration("Mon Jan 15 2024-Wed Jan 17 2024");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->start.mday, 15);
    EXPECT_EQ(range->end.mday, 17);
    free(range);
    RsvDisableDuration *one = newDisabledDuration("Mon Jan 15 2024");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->end.mday, 15);
    free(one);
    EXPECT_EQ(newDisabledDuration("Mon Jan 15-Wed Jan 17 2024"), nullptr);
}

}  // namespace
