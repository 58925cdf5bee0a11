/*
 * Checks the tables that link signal names, the negative action values and real signals. Names go
 * to values and back, an action and its optional configured name give the signal to send, and the
 * action values are sorted into terminating and suspending ones. The two name directions are not
 * exact inverses, so a change to one needs a look at the other.
 */
#include "batchconf/usershosts/signal_names.h"

#include <climits>
#include <csignal>
#include <string>

#include <gtest/gtest.h>

namespace {

// INT_MAX means the name is not accepted. Real signals may be written with or without SIG, and
// SIG_TERM_USER is refused in lower case.
TEST(SignalNames, NamesToValues) {
    const struct {
        const char *name;
        int value;
    } cases[] = {
        {"KILL", SIGKILL},           {"SIGTERM", SIGTERM},          {"SIG_TERM_USER", -14},
        {"sig_term_user", INT_MAX},  {"SIG_TERM_CTRL_PID", INT_MAX}, {"SIG_NULL", -65535},
        {"SIG_TERM_SWAPLIMIT", -29}, {"SIG_CHKPNT", -1},            {"", INT_MAX},
        {"nonsense", INT_MAX},
    };
    for (const auto &c : cases) EXPECT_EQ(sigNameToValue_(c.name), c.value) << c.name;
    EXPECT_EQ(sigNameToValue_(nullptr), INT_MAX);
}

TEST(SignalNames, ValuesToSymbols) {
    EXPECT_STREQ(getVqbSigSymbol(-14), "SIG_TERM_USER");
    EXPECT_STREQ(getVqbSigSymbol(-29), "SIG_TERM_SWAPLIMIT");
    // SIG_NULL reads as -65535, yet its symbol is printed for -26, and -65535 itself prints as
    // UNKNOWN.
    EXPECT_STREQ(getVqbSigSymbol(-26), "SIG_NULL");
    EXPECT_STREQ(getVqbSigSymbol(-30), "UNKNOWN");
    EXPECT_STREQ(getVqbSigSymbol(-65535), "UNKNOWN");
    EXPECT_STREQ(getVqbSigSymbol(9), "KILL");
}

TEST(SignalNames, DefaultSignalsOfActions) {
    // A null or empty name selects the action's built-in signal. A usable name overrides it, as
    // USR1 does for -5, while an unknown name or a checkpoint name leaves the action value as it
    // was. A positive value is returned unchanged, whatever the name.
    EXPECT_EQ(getDefSigValue_(-5, nullptr), SIGSTOP);
    EXPECT_EQ(getDefSigValue_(-5, ""), SIGSTOP);
    EXPECT_EQ(getDefSigValue_(-10, nullptr), SIGCONT);
    EXPECT_EQ(getDefSigValue_(-30, nullptr), SIGKILL);
    EXPECT_EQ(getDefSigValue_(-5, "SIG_TERM_LOAD"), -15);
    EXPECT_EQ(getDefSigValue_(-5, "SIG_CHKPNT"), -5);
    EXPECT_EQ(getDefSigValue_(-5, "SIG_CHKPNT_COPY"), -5);
    EXPECT_EQ(getDefSigValue_(-5, "bogus"), -5);
    EXPECT_EQ(getDefSigValue_(-5, "USR1"), SIGUSR1);
    EXPECT_EQ(getDefSigValue_(-23, nullptr), -23);
    EXPECT_EQ(getDefSigValue_(-26, nullptr), -65535);
    EXPECT_EQ(getDefSigValue_(-27, nullptr), -27);
    EXPECT_EQ(getDefSigValue_(-2, nullptr), -2);
    EXPECT_EQ(getDefSigValue_(-31, nullptr), -31);
    EXPECT_EQ(getDefSigValue_(15, "KILL"), 15);
}

TEST(SignalNames, TerminateAndSuspendSets) {
    // The range runs one past -30 to catch off-by-one limits. For example -26 and -27 lie in the
    // gap between the terminating ranges and belong to neither set.
    for (int v = -31; v <= 0; v++) {
        bool term = (v >= -30 && v <= -28) || (v >= -25 && v <= -14) || v == -3;
        bool susp = v >= -8 && v <= -4;
        EXPECT_EQ(isSigTerm(v), term ? 1 : 0) << v;
        EXPECT_EQ(isSigSusp(v), susp ? 1 : 0) << v;
    }
    EXPECT_EQ(isSigTerm(-65535), 0);
}

TEST(SignalNames, RunLimitExitReasonAndTerminateWhen) {
    EXPECT_STREQ(isVQDInternalSig(5), "TERM_RUNLIMIT");
    EXPECT_EQ(isVQDInternalSig(4), nullptr);

    int actions[31] = {};
    actions[7] = 1;  // SIG_SUSP_WINDOW
    EXPECT_EQ(terminateWhen_(actions, "WINDOW"), 1);
    EXPECT_EQ(terminateWhen_(actions, "window"), 0);
    EXPECT_EQ(terminateWhen_(actions, "LOAD"), 0);
    // Slot 7 answers for WINDOW and slot 5 for LOAD; the values 1 and 2 both count as set.
    actions[5] = 2;
    EXPECT_EQ(terminateWhen_(actions, "LOAD"), 1);
    EXPECT_EQ(terminateWhen_(actions, "OTHER"), 0);
}

}  // namespace
