/*
 * Parses calendar expressions into trees and checks their shape, their error codes and texts, and
 * that each parse gives back what it took. Trees are compared as compact strings, which the
 * fixture makes from a successful parse; for a failed one it builds a string from calerrno and
 * yyerr. Named calendars are found and released through two global hooks, which the reference
 * tests point at a table of local records. The hooks, the scanner and the error variables are
 * shared state, so the fixture clears hooks and scanner between tests.
 */
#include "base/conf/calendar_parse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/conf/expr_scanner.h"

namespace {

// A missing range gives an empty string, so an atom without a selector prints its kind alone
// ("p15"), while an explicit one shows all three numbers ("p16{1,4,2}").
std::string range(const indexData *r) {
    if (r == nullptr) return "";
    return "{" + std::to_string(r->first) + "," + std::to_string(r->last) + "," + std::to_string(r->step) +
           "}";
}

// A compact text of a tree: atoms as years:periods:days with kind numbers
// and ranges, date sets in parentheses, operators as ! & |.
std::string describe(const calExprNode *n) {
    if (n == nullptr) return "null";
    switch (n->kind) {
        case CAL_NOT:
            return "!(" + describe(static_cast<calExprNode *>(n->first)) + ")";
        case CAL_AND:
        case CAL_OR:
            return "(" + describe(static_cast<calExprNode *>(n->first)) +
                   (n->kind == CAL_AND ? " & " : " | ") + describe(static_cast<calExprNode *>(n->second)) +
                   ")";
        case CAL_DATES: {
            std::string s = "dates(";
            for (auto *c = static_cast<listSetCell *>(n->first); c != nullptr; c = c->next)
                s += std::to_string(c->elem) + (c->next ? "," : "");
            return s + ")";
        }
        default:
            break;
    }
    // Any kind not handled above is taken to be an atom. Years and periods each end in a space and
    // days are only separated by one, so the text has no trailing space to allow for in the
    // tables.
    auto *a = static_cast<calAtom *>(n->first);
    std::string s;
    for (yearData *y = a->years; y != nullptr; y = y->next)
        s += "y" + std::to_string(y->kind) + range(y->range) + " ";
    for (periodData *p = a->periods; p != nullptr; p = p->next)
        s += "p" + std::to_string(p->kind) + range(p->range) + " ";
    for (dayData *d = a->days; d != nullptr; d = d->next) {
        s += "d" + std::to_string(d->kind) + range(d->range);
        // Kind 11 is a reference to another calendar; it prints the name as written in the
        // expression, not the key it was found under.
        if (d->kind == 11) s += std::string("<") + (d->name ? d->name : "") + ">";
        if (d->next != nullptr) s += " ";
    }
    return s;
}

// Lookup installed for the reference tests: a table of records.
std::map<std::string, calendarRec *> known;
int released = 0;

// Returns null for an unknown name and leaves refCount alone; the parser does the counting when it
// keeps the record.
void *lookup(void *name) {
    auto it = known.find(static_cast<const char *>(name));
    return it == known.end() ? nullptr : it->second;
}

// Runs once for each reference given back. It frees nothing, because the records are locals of the
// test, and the counter lets a test see how many releases took place.
void *releaseRef(void *rec) {
    --static_cast<calendarRec *>(rec)->refCount;
    ++released;
    return nullptr;
}

class CalendarParse : public ::testing::Test {
protected:
    void SetUp() override { exprScannerReset(); }
    void TearDown() override {
        // The table points at locals of the test body, which are gone by the time this runs, so
        // both hooks and table must be emptied before another test parses anything.
        hbd_func[0] = hbd_func[1] = nullptr;
        known.clear();
        exprScannerReset();
        collectFreeSet();
    }
    // The text is made before the tree is freed. The check on calAllocHead runs for good and bad
    // input alike, so each row of the tables also proves that its parse left no allocation on that
    // list.
    std::string parsed(const char *text) {
        calExprNode *n = calCreate(text, "alice");
        std::string s =
            n != nullptr ? describe(n) : std::string("FAIL ") + std::to_string(calerrno) + " " + yyerr;
        freeCalExpr(n);
        EXPECT_EQ(calAllocHead, nullptr) << text;
        return s;
    }
};

}  // namespace

// Comma lists of plain numbers come out last first ("1,15" gives 15 then 1), while lists of names
// keep their order. Date sets are sorted and lose repeats. NOT takes in all that follows it, and
// AND and OR nest to the right unless parentheses say otherwise. Ranges of names count from 1:
// mon-fri is 2 to 6 with Sunday as 1, and an open end stops at the last month or weekday, so
// "feb-" is 2 to 12.
TEST_F(CalendarParse, Trees) {
    const char *const cases[][2] = {
        {"mon", "d1"},
        {"Sun,sat", "d0 d6"},
        {"*:*:1", "y3 p15 d7{1,1,1}"},
        {"2008:jan:mon(1)", "y2{2008,2008,1} p0{1,1,1} d1{1,1,1}"},
        {"1,15", "d7{15,15,1} d7{1,1,1}"},
        {"2008,2009:1", "y2{2009,2009,1} y2{2008,2008,1} d7{1,1,1}"},
        {"(99/12/25)", "dates(19991125)"},
        {"(2008/2/30)", "dates(20080130)"},
        {"(2008/1/2, 2008/1/1, 2008/1/2)", "dates(20080001,20080002)"},
        {"*:12:1", "y3 p14{12,12,1} d7{1,1,1}"},
        {"!mon && tue", "!((d1 & d2))"},
        {"mon && tue || wed", "(d1 & (d2 | d3))"},
        {"(mon && tue) || wed", "((d1 & d2) | d3)"},
        {"dates(2008/1/1))", "dates(20080001)"},
        {"fy(2009):*:1", "y1{2009,2009,1} p15 d7{1,1,1}"},
        {"fy:*:1", "y4 p15 d7{1,1,1}"},
        {"yy(*):1", "y3 d7{1,1,1}"},
        {"yy(2000,*,2):1", "y2{2000,2147483647,2} d7{1,1,1}"},
        {"*,yy:1", "y3 y3 d7{1,1,1}"},
        {"range(2008/1/1):1", "y5{20080001,2147483647,0} d7{1,1,1}"},
        {"range(2008/1/1,2008/6/30):*", "y5{20080001,20080530,0} d10"},
        {"*:quarter(1,4,2):day(1)", "y3 p16{1,4,2} d9{1,1,1}"},
        {"*:week(-1),week:day", "y3 p12{-1,-1,1} p12 d9"},
        {"*:month:mon-fri", "y3 p13 d8{2,6,1}"},
        {"*:feb-,jan:sat-", "y3 p14{2,12,1} p0{1,1,1} d8{7,7,1}"},
        {"mon(1,-1,2)", "d1{1,-1,2}"},
        {"(1-5)", "d7{1,5,1}"},
        {"(*)", "d10"},
        {"(*:*:1)", "y3 p15 d7{1,1,1}"},
    };
    for (const auto &c : cases) EXPECT_EQ(parsed(c[0]), c[1]) << c[0];
}

// These texts fit the grammar but fail a check on their values. The number after FAIL is calerrno;
// two spaces follow it where the message itself begins with one. An open day range ends at the
// largest int and so fails, and a number too big for an int is cut to that value instead of
// wrapping into a valid day. Month names are reported counting from 0 ("mar-jan" as 2-0), month
// numbers as written.
TEST_F(CalendarParse, CheckFailures) {
    const char *const cases[][2] = {
        {"(2008/13/1)", "FAIL 2  month error <13>"},
        {"(2008/13/32)", "FAIL 3  day error <32>"},
        {"2009-2008:1", "FAIL 5  range error <2009-2008>"},
        {"5-1", "FAIL 3  day error <5-1>"},
        {"1-", "FAIL 3  day error <1-2147483647>"},
        {"0", "FAIL 3  day error <0>"},
        {"32", "FAIL 3  day error <32>"},
        {"99999999999", "FAIL 3  day error <2147483647>"},
        {"1850:1", "FAIL 1 Invalid Year spec 1850-1850 \n"},
        {"yy(1800,2010,1):1", "FAIL 1 Invalid Year spec 1800 "},
        {"yy(1800,-1,1):1", "FAIL 1 Invalid Year spec -1 "},
        {"*:0:1", "FAIL 2  month error <0>"},
        {"*:3-13:1", "FAIL 2  month error <3-13>"},
        {"*:mar-jan:1", "FAIL 2  month error <2-0>"},
        {"fri-mon", "FAIL 3  week day error <5-1>"},
        {"holidays", "FAIL 4 calendar invalid/non-exist <holidays>"},
        {"(2008/13/1) || 32", "FAIL 3  day error <32>"},  // the last failure stays
    };
    for (const auto &c : cases) EXPECT_EQ(parsed(c[0]), c[1]) << c[0];
}

TEST_F(CalendarParse, SyntaxErrors) {
    const char *const cases[] = {
        "*,5",
        "mon,holidays",
        "*:week(1),month(2):1",
        "jan-mar:1",
        "2008,*:1",
        "",
        "mon tue",
        "(mon",
        "mon)",
        "mon &&",
        "1.5",
        "*:*:*:*",
        "range(2008/1/1),*:1",
        "yy(*,1):1",
        "mon\r",
    };
    for (const char *text : cases) {
        // Seven characters cover "FAIL 5 " and leave the message out, because its line and token
        // differ from row to row.
        EXPECT_EQ(parsed(text).substr(0, 7), "FAIL 5 ") << text;
        EXPECT_NE(strstr(yyerr, "syntax error"), nullptr) << text << ": " << yyerr;
        EXPECT_EQ(yylineno, 1);
    }
    parsed("*,5");
    EXPECT_STREQ(yyerr, "[error 1]  line 0:  syntax error");
    parsed("mon,holidays");
    EXPECT_STREQ(yyerr, "[error 1]  line 1  near \"holidays\":  syntax error");
}

TEST_F(CalendarParse, DeepNestingHitsTheStackLimit) {
    // 400 levels exceed the parser's stack and 50 fit. Overflow has to come back as an ordinary
    // failure with code 5, and the helper checks that nothing stays allocated after it.
    std::string deep = std::string(400, '(') + "mon" + std::string(400, ')');
    EXPECT_EQ(parsed(deep.c_str()).substr(0, 7), "FAIL 5 ");
    EXPECT_NE(strstr(yyerr, "yacc stack overflow"), nullptr) << yyerr;
    std::string nots = std::string(400, '!') + "mon";
    EXPECT_EQ(parsed(nots.c_str()).substr(0, 7), "FAIL 5 ");
    std::string shallow = std::string(50, '(') + "mon" + std::string(50, ')');
    EXPECT_EQ(parsed(shallow.c_str()), "d1");
    // Date sets built before a syntax error go back to the pool.
    std::string dates;
    for (int i = 0; i < 100; ++i) dates += "(2008/1/1,2008/1/2) || ";
    EXPECT_EQ(parsed((dates + ")").c_str()).substr(0, 7), "FAIL 5 ");
}

TEST_F(CalendarParse, References) {
    calendarRec good{};
    calendarRec sys{};
    calendarRec dead{};
    dead.status = -1;
    // The keys show the names tried: with the user first, so "work" is found as "work@alice", with
    // SYS for "corp", and bare for "gone". That last record is found but refused, since its status
    // is -1.
    known["work@alice"] = &good;
    known["corp@SYS"] = &sys;
    known["gone"] = &dead;
    hbd_func[0] = releaseRef;
    hbd_func[1] = lookup;
    released = 0;

    calExprNode *n = calCreate("work(2) || corp", "alice");
    ASSERT_NE(n, nullptr) << yyerr;
    EXPECT_EQ(describe(n), "(d11{2,2,1}<work> | d11<corp>)");
    // The left side of the OR is an atom node, and its day entry must hold the record itself, not
    // a copy, or the counts below would belong to another object.
    auto *atom = static_cast<calAtom *>(static_cast<calExprNode *>(n->first)->first);
    EXPECT_EQ(atom->days->calendar, &good);
    EXPECT_EQ(good.refCount, 1);
    EXPECT_EQ(sys.refCount, 1);
    freeCalExpr(n);
    EXPECT_EQ(good.refCount, 0);
    // Freeing the tree releases each reference through hbd_func[0], one for work and one for corp.
    EXPECT_EQ(released, 2);

    EXPECT_EQ(parsed("gone"), "FAIL 4 calendar invalid/non-exist <gone>");
    EXPECT_EQ(parsed("a@b@c"), "FAIL 4 calendar invalid/non-exist <a@b@c>");

    // References taken before a syntax error are given back.
    released = 0;
    EXPECT_EQ(parsed("work, corp )").substr(0, 7), "FAIL 5 ");
    EXPECT_EQ(released, 2);
    EXPECT_EQ(good.refCount, 0);

    // A path too long for its buffer is not looked up under a cut name.
    std::string path = "work";
    for (int i = 0; i < 8; ++i) path += "@" + std::string(150, 'w');
    EXPECT_EQ(parsed(path.c_str()).substr(0, 7), "FAIL 4 ");
}

TEST_F(CalendarParse, RecordsAndReferenceCounts) {
    EXPECT_EQ(createCalRef(nullptr), nullptr);
    calendarRec voidCal{};
    voidCal.status = -1;
    // A void record yields no reference, and its count must stay untouched because nobody would
    // give that reference back.
    EXPECT_EQ(createCalRef(&voidCal), nullptr);
    EXPECT_EQ(voidCal.refCount, 0);

    // Record and strings come from the C allocator because freeCal releases them along with the
    // tree; a record on the stack could not be passed to it.
    auto *cal = static_cast<calendarRec *>(calloc(1, sizeof(calendarRec)));
    cal->name = strdup("c");
    cal->desc = strdup("d");
    cal->expr = calCreate("(2008/1/1) || mon", "alice");
    ASSERT_NE(cal->expr, nullptr);
    EXPECT_EQ(createCalRef(cal), cal);
    EXPECT_EQ(cal->refCount, 1);
    freeCal(cal);  // leak-checked under the sanitizers
    freeCal(nullptr);

    calExprNode *kept = nullptr;
    yybuff = "mon";
    // With 1 as the second argument the text is only checked: success is reported, but no tree is
    // handed out, so there is nothing to free. The input goes in through the global yybuff, which
    // calCreate otherwise takes care of.
    EXPECT_EQ(calparse(&kept, 1), 0);
    EXPECT_EQ(kept, nullptr);
}
