// The engine's persistence state: failure texts per caller, which codes
// disable the engine and stay, and the small string helpers.
#include "batchconf/liveconf/persist_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/conf/cond_reader.h"
#include "base/conf/section_reader.h"

namespace {

// Checks the state that remembers why live reconfiguration failed, and the string and condition
// helpers kept beside it. A failure code, an optional path and the current caller together give
// the message, and some codes also switch the engine off. That state is global to the process, so
// the fixture resets it before and after each test. The helper tests at the end don't need the
// fixture, because they work only on their own buffers.
class Persist : public ::testing::Test {
protected:
    void SetUp() override { LiC_resetPersistState(); }
    void TearDown() override { LiC_resetPersistState(); }
};

TEST_F(Persist, ManualChangeMessageForTheMaster) {
    confMappingCaller = LIC_CALLER_HBD;
    LiC_setPersistFail(8, "/x/vqb.users");
    EXPECT_STREQ(LiC_getPersistFailString(),
                 "Live reconfiguration disabled due to manual change in configuration file </x/vqb.users>.\n"
                 "You must run qzctl hbdrestart or qzctl reconfig to use qzlive.");
    EXPECT_EQ(LiC_isPersistDisabled(), 1);
}

TEST_F(Persist, TextsPerCodeAndCaller) {
    // The caller selects the commands named in the advice: caller 1 gets vqctl kiorestart, caller
    // 2 gets qzctl hbdrestart, and the row with caller 0 gets no advice at all. Codes 6 and 40
    // produce a bare newline, yet the code itself is still stored.
    struct Case {
        int code, caller, disables;
        const char *name, *message;
    } cases[] = {
        {2, 1, 1, "/d",
         "Live reconfiguration disabled because VQD_LIVE_CONFDIR parameter is not defined in vqd.conf. "
         "</d>.\n"
         "You must configure VQD_LIVE_CONFDIR and run vqctl kiorestart or vqctl reconfig to use qzlive."},
        {1, 1, 1, nullptr,
         "Live reconfiguration disabled because of internal persistence failure.\n"
         "You must run vqctl kiorestart or vqctl reconfig to use qzlive."},
        {4, 2, 0, "/w",
         "Live reconfiguration cannot access </w>.\n"
         "You must make VQD_LIVE_CONFDIR accessible and run qzctl hbdrestart or qzctl reconfig to use "
         "qzlive."},
        {11, 1, 1, nullptr,
         "Live reconfiguration disabled because request was made to reorder user group, but vqb.users "
         "contains "
         "time-based configuration.\n"},
        {12, 2, 1, nullptr,
         "Live reconfiguration disabled because request was made to reorder host group, but vqb.hosts "
         "contains "
         "time-based configuration.\nTo complete this request, remove time-based configuration from "
         "vqb.hosts and "
         "run qzctl hbdrestart or qzctl reconfig. After removing time-based configuration, run qzlive "
         "again."},
        {6, 2, 0, nullptr, "\n"},
        {3, 0, 0, nullptr,
         "Live reconfiguration disabled because VQD_LIVE_CONFDIR directory does not exist.\n"},
        {40, 2, 0, nullptr, "\n"},
    };
    for (const Case &c : cases) {
        // Without this reset the first row's code 2, which disables the engine, would stay and
        // hide the codes of the rows after it.
        LiC_resetPersistState();
        confMappingCaller = c.caller;
        LiC_setPersistFail(c.code, c.name);
        EXPECT_EQ(LiC_checkPersistFail(), c.code);
        EXPECT_EQ(LiC_isPersistDisabled(), c.disables) << c.code;
        EXPECT_STREQ(LiC_getPersistFailString(), c.message) << c.code;
    }
}

TEST_F(Persist, ADisablingCodeStaysUntilCleared) {
    LiC_setPersistFail(5, "/f");
    // A copy is taken because comparing the returned pointer with itself later would prove nothing
    // if the text were rewritten in place.
    std::string kept = LiC_getPersistFailString();
    LiC_setPersistFail(8, "/g");
    EXPECT_EQ(LiC_checkPersistFail(), 5);
    EXPECT_EQ(kept, LiC_getPersistFailString());
    // Code 0 is the way to clear a disabling code; after it the 8 that was ignored above is
    // accepted.
    LiC_setPersistFail(0, nullptr);
    EXPECT_EQ(LiC_checkPersistFail(), 0);
    LiC_setPersistFail(8, nullptr);
    EXPECT_EQ(LiC_checkPersistFail(), 8);
    // Codes that do not disable are replaced.
    LiC_resetPersistState();
    LiC_setPersistFail(7, nullptr);
    LiC_setPersistFail(1, nullptr);
    EXPECT_EQ(LiC_checkPersistFail(), 1);
}

TEST_F(Persist, StateSwitches) {
    EXPECT_EQ(LiC_setPersistCheckMode(2), 2);
    EXPECT_EQ(LiC_Psis_persistCheckMode, 2);
    // This switches the engine off without any failure code being set.
    LiC_disablePersist();
    EXPECT_EQ(LiC_Psis_enablePersist, 0);
    LiC_setPersistFailString("own text");
    EXPECT_STREQ(LiC_getPersistFailString(), "own text");
}

TEST(PersistStrings, TrimUpperAndConditions) {
    // Blanks, tabs, newlines and backslashes go from both ends, while the blank inside "x y"
    // stays. The strings are arrays, not literals, since upper-casing writes into its argument.
    char a[] = " \t\\x y\n\\ ", b[] = "   ", c[] = "abc";
    EXPECT_STREQ(LiC_trim(a), "x y");
    EXPECT_STREQ(LiC_trim(b), "");
    EXPECT_EQ(LiC_trim(nullptr), nullptr);
    EXPECT_EQ(LiC_toUpperString(c), 0);
    EXPECT_STREQ(c, "ABC");
    EXPECT_EQ(LiC_toUpperString(nullptr), 0);

    char c1[] = "night  # weekday", c2[] = "day";
    char *conds[] = {c1, c2};
    // Values run parallel to the conditions: "night" is true and "day" is false.
    int values[] = {1, 0};
    confHandle h{nullptr, 2, conds, values};
    // The result is 2 although only one condition carries a comment, so it doesn't count the
    // comments removed. The blanks before the "#" go as well.
    EXPECT_EQ(LiC_trimCommentsInConds(&h), 2);
    EXPECT_STREQ(c1, "night");
    // The look-up cuts the comment from the caller's own string, so the argument must be writable.
    // A false condition, an unknown one and a null handle all give 0.
    char ask1[] = "night #x", ask2[] = "day", ask3[] = "other";
    EXPECT_EQ(LiC_checkCond(&h, ask1), 1);
    EXPECT_STREQ(ask1, "night");
    EXPECT_EQ(LiC_checkCond(&h, ask2), 0);
    EXPECT_EQ(LiC_checkCond(&h, ask3), 0);
    EXPECT_EQ(LiC_checkCond(nullptr, ask3), 0);

    // The null key ends the list. Values are freed and set to null, so the one present must come
    // from the heap, while keys stay untouched and may be literals.
    confKeyEnt list[] = {{"A", strdup("1"), 0}, {"B", nullptr, 0}, {nullptr, nullptr, 0}};
    LiC_freeVal4KeyList(list);
    EXPECT_EQ(list[0].val, nullptr);
    EXPECT_STREQ(list[0].key, "A");
}

}  // namespace
