/*
 * Checks how log settings turn into state: level names into bit masks, class words into a bit set
 * and an array of slots, and a string into a timing level. Calls that would change the system
 * log's mask go through a replaceable hook, so the tests see the value in a global and the real
 * log stays untouched. Masks and classes live in process-wide variables, which the fixture resets
 * or restores where the tests depend on them.
 */
#include "base/runtime/log_mask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/syslog_seam.h"

namespace {

// Stands in for the system log's mask. It keeps its value from test to test, so a test that
// depends on the starting value sets it itself.
int g_sysMask = 0;
// Returns the previous mask, as setlogmask does, which lets a test see that the old value is
// passed back to the caller.
int recordSetmask(int mask) {
    int old = g_sysMask;
    g_sysMask = mask;
    return old;
}

// Puts the recording hook in place before each test and takes it out again afterwards. rukEnabled
// is saved because some tests change it to choose between the two configuration files.
class LogMask : public ::testing::Test {
protected:
    void SetUp() override {
        syslogSeam ops{nullptr, nullptr, nullptr, recordSetmask};
        vq_setSyslogSeam_(&ops);
        resetLogMask_();
        savedRuk_ = rukEnabled;
    }
    void TearDown() override {
        rukEnabled = savedRuk_;
        vq_setSyslogSeam_(nullptr);
    }
    int savedRuk_ = 1;
};

// A mask has the bits of its level and of all more severe ones, 2^(level + 1) - 1: LOG_WARNING is
// level 4 and gives 31, LOG_DEBUG is 7 and gives 255. The LOG_DEBUG1 to LOG_DEBUG3 names carry
// this on to levels 8 to 10. A null name gives the LOG_WARNING mask with no message, yet does not
// count as valid.
TEST_F(LogMask, LevelNamesGiveTheirMasks) {
    struct Row {
        const char *name;
        int mask;
        int valid;
    } rows[] = {
        {"LOG_EMERG", 1, 1},     {"LOG_ALERT", 3, 1},     {"LOG_CRIT", 7, 1},
        {"LOG_ERR", 15, 1},      {"LOG_WARNING", 31, 1},  {"LOG_NOTICE", 63, 1},
        {"LOG_INFO", 127, 1},    {"LOG_DEBUG", 255, 1},   {"LOG_DEBUG1", 511, 1},
        {"LOG_DEBUG2", 1023, 1}, {"LOG_DEBUG3", 2047, 1}, {nullptr, 31, 0},
    };
    for (const Row &r : rows) {
        // Starts as a non-null pointer to show that a call with nothing to report clears it.
        char *msg = const_cast<char *>("stale");
        EXPECT_EQ(getLogMask(&msg, r.name), r.mask) << (r.name ? r.name : "(null)");
        EXPECT_EQ(msg, nullptr);
        EXPECT_EQ(isLogMaskValid(r.name), r.valid);
    }
}

// Names are case-sensitive, so "log_debug" is unknown. rukEnabled decides which file and which
// setting the message tells the administrator to correct; the mask is 31 either way.
TEST_F(LogMask, UnknownNameFallsBackToWarningWithTheFileToCorrect) {
    struct Row {
        int ruk;
        const char *text;
    } rows[] = {
        {0, "Invalid log mask log_debug defined in the vqd.conf file, system will default to "
            "LOG_WARNING. To change the log mask, modify the VQD_LOG_MASK setting in the vqd.conf "
            "file."},
        {1, "Invalid log mask log_debug defined in the ruk.conf file, system will default to "
            "LOG_WARNING. To change the log mask, modify the RUK_LOG_MASK setting in the ruk.conf "
            "file."},
    };
    for (const Row &r : rows) {
        rukEnabled = r.ruk;
        char *msg = nullptr;
        EXPECT_EQ(getLogMask(&msg, "log_debug"), 31);
        ASSERT_NE(msg, nullptr);
        EXPECT_STREQ(msg, r.text);
        EXPECT_EQ(isLogMaskValid("log_debug"), 0);
    }
}

TEST_F(LogMask, TraceIsAcceptedAsDebugButIsNoValidName) {
    char *msg = nullptr;
    EXPECT_EQ(getLogMask(&msg, "LOG_TRACE"), 255);
    ASSERT_NE(msg, nullptr);
    EXPECT_STREQ(msg, "Kio not supported the log mask setting of LOG_TRACE. The log mask has now "
                      "been automatically set to LOG_DEBUG.");
    EXPECT_EQ(isLogMaskValid("LOG_TRACE"), 0);
    // The message pointer may be null, in which case only the mask is returned.
    EXPECT_EQ(getLogMask(nullptr, "LOG_TRACE"), 255);
}

TEST_F(LogMask, OverlongNameIsCutSoTheMessageKeepsItsTail) {
    rukEnabled = 0;
    std::string name(5000, 'x');
    char *msg = nullptr;
    EXPECT_EQ(getLogMask(&msg, name.c_str()), 31);
    ASSERT_NE(msg, nullptr);
    size_t len = strlen(msg);
    // The whole message stays within 511 characters. The name is shortened, not the finished text,
    // so the advice at the end survives.
    EXPECT_LE(len, 511u);
    EXPECT_EQ(std::string(msg).rfind("Invalid log mask xxxx", 0), 0u);
    const std::string tail =
        "modify the VQD_LOG_MASK setting in the vqd.conf file.";
    ASSERT_GE(len, tail.size());
    EXPECT_EQ(std::string(msg).substr(len - tail.size()), tail);
    // Names of up to 350 characters fit whole.
    std::string fits(350, 'y');
    getLogMask(&msg, fits.c_str());
    EXPECT_NE(std::string(msg).find(fits + " defined"), std::string::npos);
}

TEST_F(LogMask, SetMaskReachesTheSystemLogAndChecks) {
    // The hook's old value 77 is what vq_setlogmask returns, while getCurLogMask reads the
    // library's own record, which is 0 after the reset.
    g_sysMask = 77;
    EXPECT_EQ(getCurLogMask(), 0);
    EXPECT_EQ(vq_setlogmask(255), 77);
    EXPECT_EQ(g_sysMask, 255);
    EXPECT_EQ(getCurLogMask(), 255);
    // A level passes when its bit is within the mask: with 255, level 7 needs 128 and passes, and
    // level 8 needs 256 and fails. With 127 the limit moves down to level 6.
    EXPECT_EQ(checkLogMask(7), 1);
    EXPECT_EQ(checkLogMask(8), 0);
    vq_setlogmask(127);
    EXPECT_EQ(checkLogMask(7), 0);
    EXPECT_EQ(checkLogMask(6), 1);
    // Extreme levels: every non-negative mask passes a negative level, no
    // mask reaches a level beyond the int.
    EXPECT_EQ(checkLogMask(-3), 1);
    EXPECT_EQ(checkLogMask(40), 0);
    // This is the smallest int: negative, with the bit of level 0 clear.
    vq_setlogmask((int)0x80000000u);
    EXPECT_EQ(checkLogMask(0), 0);
}

TEST_F(LogMask, ClassWordsSetBitsSlotsAndTiming) {
    EXPECT_EQ(getLogClass_("LC_TRACE LC2_COMM LC2_SCHMOD_FCFS", "3"), 0);
    // Three words set three slots but only two bits, 4 + 8 = 12, so one of them is known by its
    // slot alone.
    EXPECT_EQ(logclass, 12);
    EXPECT_EQ(getCurLogClass(), 12);
    EXPECT_EQ(timinglevel, 3);
    for (int i = 0; i < LOG_CLASS_SLOTS; ++i) {
        // A set slot holds the character '1' and an unset one a zero byte, not the character '0'.
        char want = (i == 3 || i == 4 || i == 42) ? '1' : 0;
        ASSERT_EQ(logclassArray[i], want) << "slot " << i;
    }

    // A later call replaces everything.
    getLogClass_("LC_MEMORY", "3a");
    EXPECT_EQ(logclass, 16384);
    // LC_WTM has a bit in common with LC_MEMORY, so the bit set cannot tell the two apart; the
    // slots can.
    EXPECT_TRUE(logclass & LC_WTM);
    EXPECT_EQ(timinglevel, 0);
    for (int i = 0; i < LOG_CLASS_SLOTS; ++i)
        ASSERT_EQ(logclassArray[i], i == 17 ? '1' : 0) << "slot " << i;
}

// Bits and slots are numbered separately. LC2_RESOURCE and LC_LOADINDX share bit 21 but have slots
// 25 and 24, and later classes such as LC2_USER1 have no bit at all, so code asking for them must
// use the slot.
TEST_F(LogMask, ClassTableRows) {
    struct Row {
        const char *words;
        int bits;
        int slot;
    } rows[] = {
        {"LC_SCHED", 1, 1},
        {"LC2_FILE", 128, 9},
        {"LC_SYS", 32768, 18},
        {"LC2_RESOURCE", 1 << 21, 25},
        {"LC_LOADINDX", 1 << 21, 24},
        {"LC_ADVRSV", 1 << 28, 37},
        {"LC2_RESREQ", 1 << 26, 38},
        {"LC_XDRVERSION", (int)0x80000000u, 35},
        {"LC2_USER1", 0, 39},
        {"LC2_LIVECONF", 0, 55},
        {"LC2_KRB", 0, 59},
        {"LC2_QZLAUNCH", 0, 68},
        // Case-sensitive, unknown words dropped, repeats harmless.
        {"lc_trace LC_NOPE  LC2_VC\tLC2_VC", 0, 60},
    };
    for (const Row &r : rows) {
        getLogClass_(r.words, nullptr);
        EXPECT_EQ(logclass, r.bits) << r.words;
        // Counting the set slots and then checking the expected one proves that this slot, and no
        // other, is set.
        int set = 0;
        for (int i = 0; i < LOG_CLASS_SLOTS; ++i)
            set += logclassArray[i] == '1';
        EXPECT_EQ(set, 1) << r.words;
        EXPECT_EQ(logclassArray[r.slot], '1') << r.words;
        EXPECT_EQ(timinglevel, 0);
    }
    // Null class words clear the classes set by the last row, and a leading blank before the
    // timing number is accepted.
    getLogClass_(nullptr, " 12");
    EXPECT_EQ(logclass, 0);
    EXPECT_EQ(timinglevel, 12);
}

}  // namespace
