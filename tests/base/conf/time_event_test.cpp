#include "base/conf/time_event.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/expr_scanner.h"

namespace {

using Ints = std::vector<int>;

struct Event {
    int rc = 0;
    std::string name = "-";
    Ints hours, minutes;
    int duration = -1;
};

Ints values(int *a) {
    Ints out;
    if (a != nullptr) out.assign(a + 1, a + 1 + a[0]);
    free(a);
    return out;
}

Event parse(const char *text) {
    Event e;
    char *name = reinterpret_cast<char *>(0x1);
    int *h = nullptr, *m = nullptr;
    e.rc = parseTimeEvent(text, &name, &h, &m, &e.duration);
    if (name != reinterpret_cast<char *>(0x1)) {
        e.name = name != nullptr ? name : "";
        free(name);
    }
    e.hours = values(h);
    e.minutes = values(m);
    return e;
}

Ints span(int from, int to) {
    Ints out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
}

class TimeEvent : public ::testing::Test {
protected:
    void SetUp() override { exprScannerReset(); }
    void TearDown() override { exprScannerReset(); }
};

}  // namespace

TEST_F(TimeEvent, AcceptedEvents) {
    struct Case {
        const char *text;
        const char *name;
        Ints hours, minutes;
        int duration;
    };
    const Case cases[] = {
        {"8:0", "", {8}, {0}, 1},
        {"8-17:0,30", "", span(8, 17), {0, 30}, 1},
        {"*:0", "", span(0, 23), {0}, 1},
        {"17,8:30", "", {8, 17}, {30}, 1},
        {"8,8:*", "", {8, 8}, span(0, 59), 1},
        {"1,*:5", "", span(0, 23), {5}, 1},
        {"holidays@admin:8:30%2h", "holidays@admin", {8}, {30}, 120},
        {"8:30%30m", "", {8}, {30}, 30},
        {"8:30%30", "", {8}, {30}, 30},
        {"8:30'x'30", "", {8}, {30}, 30},
        {"24:60", "", {24}, {60}, 1},
        {"17-8:0", "", {}, {0}, 1},
    };
    for (const auto &c : cases) {
        Event e = parse(c.text);
        EXPECT_EQ(e.rc, 0) << c.text << ": " << yyerr;
        EXPECT_EQ(e.name, c.name) << c.text;
        EXPECT_EQ(e.hours, c.hours) << c.text;
        EXPECT_EQ(e.minutes, c.minutes) << c.text;
        EXPECT_EQ(e.duration, c.duration) << c.text;
    }
}

TEST_F(TimeEvent, RejectedEvents) {
    for (const char *text : {"8:0%m", "8", "cal:8", "*:*:*", "8:0:0", "", "8:0%", "8-:0", "a@:8:0"}) {
        Event e = parse(text);
        EXPECT_EQ(e.rc, -1) << text;
        EXPECT_EQ(calerrno, 5) << text;
        EXPECT_NE(strstr(yyerr, "syntax error"), nullptr) << text << ": " << yyerr;
        EXPECT_EQ(timAllocHead, nullptr);
        EXPECT_EQ(e.name, "-") << text;
    }
    parse("8:0%m");
    EXPECT_STREQ(yyerr, "[error 1]  line 1  near \"m\":  syntax error");

    // Out of range values fail after the parse; the name was handed over.
    Event e = parse("cal:25:0");
    EXPECT_EQ(e.rc, -1);
    EXPECT_EQ(calerrno, 0);
    EXPECT_EQ(e.name, "cal");
    EXPECT_EQ(parse("8:61").rc, -1);
    EXPECT_EQ(parse("99999999999:0").rc, -1);
    EXPECT_EQ(parse("0-500:0").rc, -1);  // a range keeps 200 values, 0 to 199
}

TEST_F(TimeEvent, SyntaxOnlyMode) {
    EXPECT_EQ(parseTimeEvent("25:0", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(parseTimeEvent("cal:8:0", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(parseTimeEvent("8", nullptr, nullptr, nullptr, nullptr), -1);
    int d = 0;
    EXPECT_EQ(parseTimeEvent("8:0%2h", nullptr, nullptr, nullptr, &d), 0);
    EXPECT_EQ(d, 0);
}

TEST_F(TimeEvent, LimitsStayBounded) {
    std::string longName = "a";
    for (int i = 0; i < 10; ++i) longName += "@" + std::string(150, 'b');
    EXPECT_EQ(parse((longName + ":8:0").c_str()).rc, -1);
    EXPECT_EQ(calerrno, 5);
    std::string many;
    for (int i = 0; i < 400; ++i) many += "1,";
    EXPECT_EQ(parse((many + "1:0").c_str()).rc, -1);
    EXPECT_NE(strstr(yyerr, "yacc stack overflow"), nullptr) << yyerr;
}

TEST_F(TimeEvent, ArrayHelpers) {
    timeValueList star{2147483647, {}};
    timeValueList out{};
    copyArrayInt(&out, &star, 24);
    EXPECT_EQ(out.count, 24);
    EXPECT_EQ(out.values[23], 23);
    timeValueList two{2, {5, 3}};
    copyArrayInt(&out, &two, 24);
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(out.values[0], 5);

    int a[] = {4, 9, 1, 9, 0, 77};
    sortIntArray(a);
    EXPECT_EQ(Ints(a, a + 6), (Ints{4, 0, 1, 9, 9, 77}));
    sortIntArray(nullptr);
}
