// The submission library's string routines and its filter method list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/submit/esift_methods.h"
#include "batch/submit/resreq_checks.h"
#include "batch/submit/sub_strings.h"
#include "batch/submit/submit_rec.h"

namespace {

TEST(SubStrings, WrapAndUnwrap) {
    EXPECT_STREQ(wrapCommandLine("sleep 10"), "sleep 10");
    EXPECT_STREQ(wrapCommandLine("a\nb"),
                 "(cat <<_USER_\\SCRIPT_\na\nb\n\n_USER_SCRIPT_\n) > $VQB_CHKFILENAME.shell\n"
                 "chmod u+x $VQB_CHKFILENAME.shell\n$VQB_JOBFILENAME.shell\nsaveExit=$?\n"
                 "/bin/rm -f $VQB_JOBFILENAME.shell\n(exit $saveExit)\n");
    std::string wrapped = wrapCommandLine("a\nb");
    EXPECT_STREQ(unwrapCommandLine(wrapped.c_str()), "a;b  ");
    EXPECT_STREQ(unwrapCommandLine("plain"), "plain");
    // A wrapped form that does not fit the buffer is refused, not cut.
    std::string big(WRAP_CMD_BUFSIZE, 'x');
    big[10] = '\n';
    EXPECT_EQ(wrapCommandLine(big.c_str()), nullptr);
    EXPECT_EQ(wrapCommandLine(std::string(WRAP_CMD_BUFSIZE, 'y').c_str()), nullptr);
}

TEST(SubStrings, ValueTests) {
    struct Case {
        const char *text;
        int digit;
        int empty;
    };
    const Case cases[] = {{"0", 1, 0},  {"12", 1, 0},  {" 12 ", 1, 0}, {"007", 0, 0},  {"-1", 0, 0},
                          {"+1", 0, 0}, {"1.5", 0, 0}, {"", 0, 1},     {" \t\n", 0, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(stringIsDigitNumber(c.text), c.digit) << c.text;
        EXPECT_EQ(checkEmptyString(c.text), c.empty) << c.text;
    }
    EXPECT_EQ(stringIsToken("  SUB_RESET ", "SUB_RESET"), 1);
    EXPECT_EQ(stringIsToken("sub_reset", "SUB_RESET"), 0);
    EXPECT_EQ(stringIsToken("SUB_RESETX", "SUB_RESET"), 0);
}

TEST(SubStrings, QuotedValues) {
    EXPECT_STREQ(extractStringValue(" \"\" "), "");
    EXPECT_STREQ(extractStringValue("\"a b\""), "a b");
    EXPECT_EQ(extractStringValue("\"a\" x"), nullptr);
    EXPECT_EQ(extractStringValue("\"a"), nullptr);
    EXPECT_EQ(extractStringValue(("\"" + std::string(EXTRACT_VALUE_BUFSIZE, 'v') + "\"").c_str()), nullptr);
    EXPECT_STREQ(extractStringValue2(" \"a \"b\" c\" "), "a \"b\" c");
    EXPECT_EQ(extractStringValue2("\"abc"), nullptr);
    EXPECT_EQ(extractStringValue2("\"\""), nullptr);
    char dollar[] = "a$b\"`\\";
    EXPECT_STREQ(addBackSlashs(dollar), "a\\$b\\\"\\`\\\\");
    char t[] = " \t trim me \n";
    trimString(t);
    EXPECT_STREQ(t, "trim me");
}

TEST(SubStrings, ExceptionHandlersAccumulate) {
    submit r;
    initSubmit(&r);
    ASSERT_EQ(addExcept(&r, "  alpha", nullptr), 0);
    ASSERT_EQ(addExcept(&r, "beta", nullptr), 0);
    EXPECT_STREQ(r.exceptList, "alpha;beta");
    free(r.exceptList);
}

TEST(EsiftMethods, CheckResults) {
    struct Case {
        std::string text;
        int rc;
    };
    std::string args128 = "m(", args129 = "m(";
    for (int i = 0; i < 128; ++i) args128 += i ? ",a" : "a";
    args129 = args128 + ",a)";
    args128 += ")";
    const Case cases[] = {
        {"m1", 0},
        {"m1(x,y) m2", 0},
        {"m (x)", 0},
        {"(x)", 2},
        {"m(x)(y)", 2},
        {"m)", 1},
        {"m(x", 1},
        {"m(x(y)", 1},
        {args128, 0},
        {args129, 3},
        {"m(" + std::string(1024, 'a') + ")", 0},
        {"m(" + std::string(1025, 'a') + ")", 4},
    };
    for (const Case &c : cases) EXPECT_EQ(parseEsiftNameAndArgs(c.text.c_str(), nullptr), c.rc) << c.text;
}

TEST(EsiftMethods, BuiltListQuotesArguments) {
    struct Case {
        const char *text;
        const char *name;
        const char *args;  // null: no argument list
    };
    const Case cases[] = {
        {"m1(x,y) m2", "m1", "'x' 'y'"}, {"m1(x,y) m2", "m2", nullptr},
        {"m (x)", "m", "'x'"},           {"m(\\ x\\ )", "m", "' x '"},
        {"m( x )", "m", "'x'"},          {"m(x\\,y)", "m", "'x,y'"},
        {"m(x,,y)", "m", "'x' '' 'y'"},  {"m()", "m", "''"},
        {"m(it's)", "m", "'it'\\''s'"},  {"p(1) q(2) p(3)", "p", "'3'"},
        {"x\ty", "x\ty", nullptr},
    };
    for (const Case &c : cases) {
        namedList *list = nullptr;
        ASSERT_EQ(parseEsiftNameAndArgs(c.text, &list), 0) << c.text;
        esiftNode *n = findEsift(list, c.name);
        ASSERT_NE(n, nullptr) << c.text;
        if (c.args == nullptr)
            EXPECT_EQ(n->args, nullptr) << c.text;
        else
            EXPECT_STREQ(n->args, c.args) << c.text;
        freeEsiftList(list);
    }
    namedList *list = nullptr;
    ASSERT_EQ(parseEsiftNameAndArgs("p(1) q(2) p(3)", &list), 0);
    EXPECT_EQ(list->numEnts, 2);
    EXPECT_STREQ(static_cast<esiftNode *>(list->forw)->name, "p");  // in the earlier place
    freeEsiftList(list);
    list = nullptr;
    EXPECT_EQ(parseEsiftNameAndArgs("m(x", &list), 1);
    EXPECT_EQ(list, nullptr);
}

}  // namespace

namespace {

TEST(ResReqChecks, SectionRules) {
    struct Case {
        const char *text;
        int slots;
        int order;  // chkOrderExclamation
        int leading;
    };
    const Case cases[] = {
        {"slots=1", 1, 1, 0}, {"mem=1:slots=2", 1, 1, 0}, {"myslots=1", 0, 1, 0},  {"slotsx=1", 0, 1, 0},
        {"!r15s", 0, 1, 1},   {"r15s:!mem", 0, 0, 0},     {"!r15s:!mem", 0, 0, 0}, {"a slots", 1, 1, 0},
    };
    for (const Case &c : cases) {
        int leading = -1;
        EXPECT_EQ(hasSlotsKeyword(c.text), c.slots) << c.text;
        EXPECT_EQ(chkOrderExclamation(c.text, &leading), c.order) << c.text;
        if (c.order) {
            EXPECT_EQ(leading, c.leading) << c.text;
        }
    }
    EXPECT_EQ(chkCompoundResReq("{a} + {b}"), 1);
    EXPECT_EQ(chkCompoundResReq("{a"), 0);
    EXPECT_EQ(isPhasedResReq("rusage[mem=(10 5)]"), 1);
    EXPECT_EQ(isPhasedResReq("rusage[mem=10] select[(a)]"), 0);
    EXPECT_EQ(isPhasedResReq("rusage[mem=(10"), 0);
    char dash[] = " - ", empty[] = "  ";
    char *a = replaceDashwithTypeEqualAny(dash), *b = replaceDashwithTypeEqualAny(empty);
    EXPECT_STREQ(a, "type == any");
    EXPECT_STREQ(b, "select[]");
    free(a);
    free(b);
}

}  // namespace
