// Catalogue lookup, catalogue mode and the date forms.
#include "base/runtime/i18n.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

// 2008-12-04 10:00:00 UTC, a Thursday (the test main fixes TZ=UTC).
constexpr time_t kDec4 = 1228384800;
// 2009-01-23 07:05:09 UTC, a Friday.
constexpr time_t kJan23 = 1232694309;

// Every case starts and ends with the catalogue flags of a fresh process.
class I18n : public ::testing::Test {
protected:
    // The flags are process-wide and the first lookup fixes them, so without the reset one test's
    // mode would carry over into the next.
    void SetUp() override { _i18n_reset_(); }
    void TearDown() override { _i18n_reset_(); }
};

// One expected text: the form number, the time and the result. Forms outside 0 to 6 are allowed
// and give the same text as form 0.
struct DateCase {
    int form;
    time_t when;
    const char *text;
};

// Without a catalogue most forms are slices of the 25-character ctime text. Form 2 starts at
// offset 4 and drops the newline, form 3 is the first 19 characters, form 4 the 12 from offset 4,
// and form 6 the 8 from offset 11. Form 5 is the exception, as its numeric date does not occur in
// that text. The day keeps the space padding of ctime.
TEST_F(I18n, FormsCutTheCtimeTextWithoutNlspath) {
    const DateCase cases[] = {
        {0, kDec4, "Thu Dec  4 10:00:00 2008\n"},
        {1, kDec4, "Thu Dec  4 10:00:00 2008"},
        {2, kDec4, "Dec  4 10:00:00 2008"},
        {3, kDec4, "Thu Dec  4 10:00:00"},
        {4, kDec4, "Dec  4 10:00"},
        {5, kDec4, "12/04/2008"},
        {6, kDec4, "10:00:00"},
        {7, kDec4, "Thu Dec  4 10:00:00 2008\n"},
        {-1, kDec4, "Thu Dec  4 10:00:00 2008\n"},
        {2, kJan23, "Jan 23 07:05:09 2009"},
        {5, kJan23, "01/23/2009"},
        {6, kJan23, "07:05:09"},
    };
    EXPECT_EQ(_i18n_init(1), 0);
    EXPECT_EQ(I18nRunningFlag, 0);
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_STREQ(i18n_ctime(vq_catd, c.form, &c.when), c.text);
        char buf[80];
        EXPECT_STREQ(i18n_ctime_r(vq_catd, c.form, &c.when, buf, sizeof buf), c.text);
    }
}

// The path names no real catalogue; setting NLSPATH is enough to switch the mode on. The visible
// difference is the day: %d pads with a zero, so form 2 gives "Dec 04" where the ctime slice has
// "Dec  4". Forms 0, 7 and -1 keep the ctime layout, and a two-digit day such as Jan 23 looks the
// same in both modes.
TEST_F(I18n, CatalogueModeUsesTheStrftimeFormats) {
    vqtest::EnvGuard env;
    env.set("NLSPATH", "/nonexistent/%N");
    ASSERT_EQ(_i18n_init(1), 0);
    ASSERT_EQ(I18nRunningFlag, 1);
    const DateCase cases[] = {
        {0, kDec4, "Thu Dec  4 10:00:00 2008\n"},
        {1, kDec4, "Thu Dec 04 10:00:00 2008"},
        {2, kDec4, "Dec 04 10:00:00 2008"},
        {3, kDec4, "Thu Dec 04 10:00:00"},
        {4, kDec4, "Dec 04 10:00"},
        {5, kDec4, "12/04/2008"},
        {6, kDec4, "10:00:00"},
        {7, kDec4, "Thu Dec  4 10:00:00 2008\n"},
        {-1, kDec4, "Thu Dec  4 10:00:00 2008\n"},
        {2, kJan23, "Jan 23 07:05:09 2009"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass runs on the copies made by _i18n_ctime_init.
        for (const DateCase &c : cases) {
            SCOPED_TRACE(c.form);
            EXPECT_STREQ(i18n_ctime(vq_catd, c.form, &c.when), c.text);
            char buf[80];
            EXPECT_STREQ(i18n_ctime_r(vq_catd, c.form, &c.when, buf, sizeof buf), c.text);
        }
        // Returns the number of formats, one for each of the forms 0 to 6. Afterwards
        // i18nCTFormatStr points to copies, so the address differs from the built-in entry while
        // the text is equal.
        EXPECT_EQ(_i18n_ctime_init(vq_catd), 7);
        EXPECT_NE(i18nCTFormatStr[2], i18n_ct_format[2]);
        EXPECT_STREQ(i18nCTFormatStr[2], "%b %d %T %Y");
    }
}

TEST_F(I18n, MissingOrUnrepresentableTimeGivesEmptyText) {
    // The year of the largest 64-bit time_t does not fit the int in struct tm, so the conversion
    // to calendar time fails. The result is an empty string rather than null, in the ctime forms
    // and, further down, in catalogue mode.
    const time_t huge = std::numeric_limits<time_t>::max();
    EXPECT_STREQ(i18n_ctime(vq_catd, 2, nullptr), "");
    EXPECT_STREQ(i18n_ctime(vq_catd, 2, &huge), "");
    EXPECT_STREQ(i18n_ctime(vq_catd, 5, &huge), "");
    vqtest::EnvGuard env;
    env.set("NLSPATH", "/nonexistent/%N");
    ASSERT_EQ(_i18n_init(1), 0);
    EXPECT_STREQ(i18n_ctime(vq_catd, 2, &huge), "");
}

// The caller's buffer: cut to its size, and safe from several threads at
// once (each text is the one of its own time).
TEST_F(I18n, TimeTextInTheCallersBuffer) {
    // Eight bytes hold seven characters and the terminator, which cuts the text to "Thu Dec".
    char small[8];
    EXPECT_STREQ(i18n_ctime_r(vq_catd, 1, &kDec4, small, sizeof small), "Thu Dec");
    EXPECT_STREQ(i18n_ctime_r(vq_catd, 1, nullptr, small, sizeof small), "");
    std::vector<std::string> want;
    for (int i = 0; i < 64; i++) {
        // A step of 86461 seconds is one day and 61 seconds, so neighbouring texts differ in day,
        // minute and second and a mix-up between threads cannot go unnoticed. The expected texts
        // are made before the threads start, and are only read afterwards.
        time_t t = kDec4 + i * 86461;
        want.push_back(i18n_ctime(vq_catd, 1, &t));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < 8; n++) {
        threads.emplace_back([&, n] {
            char buf[80];
            for (int k = 0; k < 2000; k++) {
                // 7 and 64 share no factor, so each thread passes through all 64 times, and the
                // offset n makes the eight threads format different times at the same step.
                int i = (k * 7 + n) % 64;
                time_t t = kDec4 + i * 86461;
                if (want[static_cast<size_t>(i)] != i18n_ctime_r(vq_catd, 1, &t, buf, sizeof buf)) wrong++;
            }
        });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(I18n, WithoutNlspathTheDefaultItselfIsReturned) {
    const char *dflt = "Bad arguments";
    // EXPECT_EQ on two char pointers compares addresses: the caller's own string comes back, not a
    // copy. The lookup also starts the catalogue code by itself, with no earlier _i18n_init.
    EXPECT_EQ(_i18n_msg_get(nullptr, 23, 103, dflt), dflt);
    EXPECT_EQ(I18nInitFlag, 1);
    EXPECT_EQ(I18nRunningFlag, 0);

    // The mode is fixed by the first lookup: a later NLSPATH changes nothing.
    vqtest::EnvGuard env;
    env.set("NLSPATH", "/nonexistent/%N");
    EXPECT_EQ(_i18n_init(1), 0);
    EXPECT_EQ(I18nRunningFlag, 0);

    // The numbers and the defaults run in parallel, and a null pointer ends the defaults.
    const char *defaults[] = {"one", "two", nullptr};
    const int nums[] = {10, 11};
    EXPECT_EQ(_i18n_msgArray_get(nullptr, 8, nums, defaults), defaults);
}

TEST_F(I18n, CatalogueModeStillGivesTheDefaults) {
    vqtest::EnvGuard env;
    env.set("NLSPATH", "/nonexistent/%N");
    const char *dflt = "Bad arguments";
    // Compared as text, since in this mode the result need not be the caller's pointer. The array
    // form below does return copies, both of the array and of its strings.
    EXPECT_STREQ(_i18n_msg_get(nullptr, 23, 103, dflt), dflt);
    EXPECT_EQ(I18nRunningFlag, 1);

    const char *defaults[] = {"one", "two", nullptr};
    const int nums[] = {10, 11};
    const char **first = _i18n_msgArray_get(nullptr, 8, nums, defaults);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, defaults);
    EXPECT_STREQ(first[0], "one");
    EXPECT_STREQ(first[1], "two");
    EXPECT_EQ(first[2], nullptr);
    EXPECT_NE(first[0], defaults[0]);

    // The next call releases the previous copies (checked by the sanitizers).
    const char *more[] = {"three", nullptr};
    const char **second = _i18n_msgArray_get(nullptr, 8, nums, more);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second[0], "three");
    EXPECT_EQ(second[1], nullptr);
}

TEST_F(I18n, BadModuleNumberInCatalogueMode) {
    vqtest::EnvGuard env;
    env.set("NLSPATH", "/nonexistent/%N");
    // With NLSPATH set, 0 and 12 are refused and 1 and 11 accepted. A refusal leaves
    // I18nRunningFlag at 1 but I18nInitFlag at 0, so a later call with a good number can still
    // start it; once started, the number is no longer checked.
    EXPECT_EQ(_i18n_init(12), -1);
    EXPECT_EQ(I18nRunningFlag, 1);
    EXPECT_EQ(I18nInitFlag, 0);
    EXPECT_EQ(_i18n_init(0), -1);
    EXPECT_EQ(_i18n_init(11), 0);
    EXPECT_EQ(I18nInitFlag, 1);
    EXPECT_EQ(_i18n_init(12), 0);  // already started

    env.unset("NLSPATH");
    EXPECT_EQ(_i18n_init(12), 0);  // without NLSPATH any number is taken
    EXPECT_EQ(_i18n_end(vq_catd), -1);  // no catalogue is ever open
}

TEST_F(I18n, FormatsIntoABoundedBuffer) {
    EXPECT_STREQ(_i18n_printf("%s=%d", "n", 5), "n=5");
    // The output is cut to 1023 characters, so 3000 come back shortened instead of overrunning the
    // buffer.
    std::string big(3000, 'z');
    EXPECT_EQ(std::string(_i18n_printf("%s", big.c_str())), std::string(1023, 'z'));
}

}  // namespace
