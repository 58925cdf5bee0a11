/*
 * Feeds hand-written configuration values to the checkers and compares return code, rewritten or
 * allocated text, vqberrno and logged messages. Where a checker edits its argument, the test
 * passes a std::string's own buffer and reads it back through c_str(), which stops at the
 * terminator the checker wrote. vqberrno, the log and the parsers' settings are globals that carry
 * over from one call to the next, so a test clears them wherever a leftover could satisfy or spoil
 * a later expectation.
 */
#include "batchconf/usershosts/value_checkers.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/hosts/cluster_info.h"
#include "batch/core/batch_errno.h"
#include "tests/support/log_record.h"

namespace {

// Resets vqberrno before a test body runs; a 98 left by an earlier test would otherwise satisfy
// the checks for 98 here.
class ValueCheckers : public ::testing::Test {
protected:
    void SetUp() override {
        vqberrno = 0;
    }
    vqtest::SyslogRecorder log_;

    bool logged(const std::string &part) const { return log_.has(part); }
};

TEST_F(ValueCheckers, AllowEventTypeFindsUnknownAndRepeatedNames) {
    int line = 30;
    EXPECT_EQ(checkEventTypes("JOB_NEW JOB_FINISH", "vqb.params", &line), nullptr);
    EXPECT_TRUE(vqtest::syslogSent().empty());

    // A repeated name is only a warning: the result stays null, as for a valid list, and just
    // vqberrno and the log tell the difference. The 30 in the message is read through the line
    // pointer.
    EXPECT_EQ(checkEventTypes("JOB_NEW JOB_NEW", "vqb.params", &line), nullptr);
    EXPECT_TRUE(logged("checkEventTypes: File vqb.params in section Parameters ending at line 30: Value <JOB_NEW "
                       "JOB_NEW> of ALLOW_EVENT_TYPE contains duplicate event <JOB_NEW>. Ignoring duplicate event."));
    EXPECT_EQ(vqberrno, 98);

    // The duplicate message from the call above is still recorded and would break the emptiness
    // check below.
    vqtest::syslogSent().clear();
    EXPECT_STREQ(checkEventTypes("JOB_NEW NOT_AN_EVENT JOB_NEW", "vqb.params", &line), "NOT_AN_EVENT");
    EXPECT_TRUE(vqtest::syslogSent().empty());  // the scan stopped before the repeat

    // Only the quoted part is scanned, or "trailing" would come back as an unknown name. Both
    // repeats are gathered into one message with plural wording.
    EXPECT_EQ(checkEventTypes("\"JOB_NEW CHKPNT MIG CHKPNT MIG\" trailing", "vqb.params", &line), nullptr);
    EXPECT_TRUE(logged("contains duplicate events <CHKPNT MIG>. Ignoring duplicate events."));
}

TEST_F(ValueCheckers, AdministratorIdsAreKept) {
    clusterInfo c{};
    int ids[] = {501, 0};
    c.nAdmins = 2;
    c.adminIds = ids;
    ASSERT_EQ(setAdminIds(&c), 0);
    // Fatal on mismatch, because the next line indexes the array.
    ASSERT_EQ(nAdminIds_, 2);
    EXPECT_EQ(adminIds_[0], 501);
    ids[0] = 7;  // a copy, not the record's array
    EXPECT_EQ(adminIds_[0], 501);
    // An empty list must also drop the two ids stored before, leaving a null pointer rather than
    // the old array.
    c.nAdmins = 0;
    EXPECT_EQ(setAdminIds(&c), 0);
    EXPECT_EQ(adminIds_, nullptr);
}

TEST_F(ValueCheckers, EnvVarsOfApplicationProfiles) {
    const struct {
        const char *value;
        // Stays 0 when variables are merely dropped: VQB_JOBID='5',A='x' loses its first pair and
        // yields "A='x'". Malformed text gives -1.
        int rc;
        const char *result;  // null: none
        // Null means the log is not checked for that row, not that it must be empty.
        const char *message;
    } cases[] = {
        {"\"V1='1', V2='2'\"", 0, "\"V1='1',V2='2'\"", nullptr},
        {"\"VQB_JOBID='5',A='x'\"", 0, "\"A='x'\"",
         "Ignoring VQD internal/local specific environment variable VQB_JOBID='5'"},
        {"\"home='/x'\"", 0, nullptr, "The value for ENV_VARS is empty in the application profile <app1>"},
        {"\"A = '1'\"", -1, nullptr, "must have no space around ="},
        {"A='1'", -1, nullptr, "is not defined inside \"\""},
        {"\"A='1'\"x\"", -1, nullptr, "contains too many \""},
        {"\"A'1'\"", -1, nullptr, "did not contain ="},
        {"\"='1'\"", -1, nullptr, "did not contain a name"},
        {"\"A=x'1'\"", -1, nullptr, "contains too many '"},
        {"\"A='1'2'\"", -1, nullptr, "contains too many '"},
        {"\"A='1\"", -1, nullptr, "must have no space around ="},
        {"", 0, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Neighbouring rows expect the same text, such as "contains too many '", so a message kept
        // from the previous row would hide a missing one.
        vqtest::syslogSent().clear();
        std::string v = c.value;
        // Starts as a non-null junk value, so the null check below proves that checkEnvVars stored
        // null itself, on refusals too.
        char *result = reinterpret_cast<char *>(1);
        EXPECT_EQ(checkEnvVars(v.data(), "app1", &result), c.rc);
        if (c.result) {
            ASSERT_NE(result, nullptr);
            EXPECT_STREQ(result, c.result);
            // The result is a separate allocation that the caller has to free.
            free(result);
        } else {
            EXPECT_EQ(result, nullptr);
        }
        if (c.message) {
            EXPECT_TRUE(logged(c.message));
        }
    }
    std::string blank = "\"   \"";
    char *result = nullptr;
    EXPECT_EQ(checkEnvVars(blank.data(), "app1", &result), 0);
    EXPECT_EQ(std::string(blank.c_str()), "\"\"");  // cut to the two quotes
    // Blank text counts as no pair and gives 0, while the well-formed pwd pair gets -2, a code of
    // its own.
    EXPECT_EQ(checkEnvPair("  ", "app1"), 0);
    EXPECT_EQ(checkEnvPair("pwd='x'", "app1"), -2);
}

TEST_F(ValueCheckers, ForwardSlotFactors) {
    const struct {
        const char *value;
        // In these rows -1 goes with a factor below 1 (0.5), -2 with a malformed number (1.2.3) or
        // a later factor without a cluster (2 3), and -3 with a missing leading plain factor
        // (2/c1) or an empty side of the slash (2 3/).
        int rc;
        // The first factor for a cluster wins, so 3/c1 after 2/c1 disappears. Names are compared
        // whole: c10 and c1x are not repeats of c1. Runs of blanks shrink to one.
        const char *normal;  // the rewritten value when rc is 0
    } cases[] = {
        {"1.5 2/c1 3/c1", 0, "1.5 2/c1"},
        {"  2   3/c1  4/c10 5/c1x", 0, "2 3/c1 4/c10 5/c1x"},
        {"2/c1", -3, nullptr},
        {"0.5", -1, nullptr},
        {"2 0.5/c1", -1, nullptr},
        {"2 /c1", -3, nullptr},
        {"2 3/", -3, nullptr},
        {"2 3", -2, nullptr},
        {"1.2.3", -2, nullptr},
        {"2 2.5+/c1", -2, nullptr},
        {"+2.5 5-/c1", 0, "+2.5 5-/c1"},
        {"", -3, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        std::string v = c.value;
        EXPECT_EQ(checkPerClusSlotFactor(v.data()), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(std::string(v.c_str()), c.normal);
        }
    }
    // The message quotes the factor that is dropped, 3, not the 2 that stays. vqberrno becomes 98
    // although this value returns 0 in the table.
    std::string dup = "1.5 2/c1 3/c1";
    checkPerClusSlotFactor(dup.data());
    EXPECT_TRUE(logged("forward slot factor <3.000000> configured for cluster <c1> in ZQ_RES_RATIO is duplicate. "
                       "Ignored."));
    EXPECT_EQ(vqberrno, 98);
}

TEST_F(ValueCheckers, JobDirectories) {
    const struct {
        const char *value;
        int rc;
    } cases[] = {
        {"/home/u|C:\\work", 0},   {"home/u|C:\\work", -1},     {"/home/u|work", -1},
        {"/home/u|\\\\srv\\dir", 0}, {"/a|b|c", -1},           {"", 0},
        {"x|C:", 0},               {"/home/u|  D:\\x", 0},     {"/home/u|x", 0},
    };
    for (const auto &c : cases) {
        std::string v = c.value;
        EXPECT_EQ(checkJobCwdDir(v.data(), "DEFAULT_JOB_CWD"), c.rc) << c.value;
    }
    // Leading blanks are removed in the caller's buffer, but the trailing one stays.
    std::string lead = "   /tmp/jobs ";
    EXPECT_EQ(checkJobCwdDir(lead.data(), "DEFAULT_JOB_OUTDIR"), 0);
    EXPECT_EQ(std::string(lead.c_str()), "/tmp/jobs ");
    std::string tooLong(4095, 'a');
    EXPECT_EQ(checkJobCwdDir(tooLong.data(), "DEFAULT_JOB_CWD"), -1);
    // Null is refused, unlike the empty string in the table, which passes.
    EXPECT_EQ(checkJobCwdDir(nullptr, "DEFAULT_JOB_CWD"), -1);
}

TEST_F(ValueCheckers, SuccessExitValues) {
    char *result = nullptr;
    // Bad values are skipped, not fatal to the rest: the second 0 and 256 go, the first 0 is still
    // returned, and -1 reports that something was dropped. The result must be freed in this case
    // too.
    EXPECT_EQ(successEValuesCheck(&result, "0 0 256", "vqb.queues", "normal", 40, 0), -1);
    EXPECT_STREQ(result, "0 ");
    EXPECT_EQ(vqberrno, 98);
    free(result);
    EXPECT_TRUE(logged("successEValueCheck: File vqb.queues in section Queue ending at line 40: Success exit value "
                       "<0> for queue <normal> is repeated. Ignoring"));
    EXPECT_TRUE(logged("Success exit value <256> for queue <normal> is not an integer between 0-255. Ignoring"));

    vqberrno = 0;
    EXPECT_EQ(successEValuesCheck(&result, "1 2 255", "vqb.queues", "normal", 40, 0), 0);
    // A blank follows every kept value, the last one included.
    EXPECT_STREQ(result, "1 2 255 ");
    free(result);

    vqtest::syslogSent().clear();
    // The last argument selects the wording: 0 speaks of a queue and a line number, 1 of an
    // application profile. With no valid value left the result is a single blank, still allocated.
    EXPECT_EQ(successEValuesCheck(&result, "x", "lsb.apps", "app", 1, 1), -1);
    EXPECT_STREQ(result, " ");
    free(result);
    EXPECT_TRUE(logged("successEValueCheck: Success exit value <x> for application profile <app> in <lsb.apps> is "
                       "not an integer between 0-255; ignoring"));
    EXPECT_TRUE(logged("successEValueCheck: SUCCESS_EXIT_VALUES <x> are not valid for application profile <app> in "
                       "<lsb.apps>; ignoring"));

    // Every code once: far beyond the 400 values and 511 characters a fixed
    // buffer would have held.
    std::string all;
    // Three rounds make 768 values, of which only the first 256 may stay: 10 of two characters, 90
    // of three and 156 of four, blanks included, make 914, a third of the input.
    for (int round = 0; round < 3; round++) {
        for (int i = 0; i <= 255; i++) all += std::to_string(i) + " ";
    }
    vqtest::syslogSent().clear();
    EXPECT_EQ(successEValuesCheck(&result, all.c_str(), "f", "q", 1, 2), -1);
    EXPECT_EQ(strlen(result), all.size() / 3);
    free(result);
    EXPECT_TRUE(vqtest::syslogSent().empty());  // other kinds are silent
    EXPECT_EQ(successEValuesCheck(&result, nullptr, "f", "q", 1, 0), -1);
}

TEST_F(ValueCheckers, RemoveHungJobs) {
    const struct {
        const char *value;
        int rc;
        // A colon separates conditions and wait_time belongs to the one before it:
        // runlimit,wait_time=5:host_unavail gives the run limit 5 and the host its default 10. An
        // error does not undo earlier parts, so runlimit::host_unavail returns 98 with the run
        // limit already set.
        int runLimit, runWait, hostUnavail, hostWait;
    } cases[] = {
        {"runlimit", 0, 1, 0, 0, 0},
        {"RUNLIMIT", 0, 1, 0, 0, 0},
        {"runlimit,wait_time=5:host_unavail", 0, 1, 5, 1, 10},
        {"all", 0, 1, 10, 1, 10},
        {"\"all, wait_time = 3\"", 0, 1, 3, 1, 3},
        {"host_unavail,wait_time=2", 0, 0, 0, 1, 2},
        {"runlimit:runlimit", 98, 1, 10, 0, 0},
        {"all,wait_time=0", 98, 0, 0, 0, 0},
        {"all,wait_time=x", 98, 0, 0, 0, 0},
        {"runlimit,wait=5", 98, 0, 0, 0, 0},
        {"disk", 98, 0, 0, 0, 0},
        {"runlimit::host_unavail", 98, 1, 10, 0, 0},
        {"   ", 98, 0, 0, 0, 0},
        {"", 35, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The parser writes to globals, so settings from the previous row must go before this one
        // is judged.
        forceKillRunLimit = removeJobHostUnavailable = 0;
        forceKillRunLimitTimeout = removeJobHostUnavailableTimeout = 0;
        // Validation with 0 has to come first; after the applying call the flags would be set and
        // the check for untouched flags would fail.
        EXPECT_EQ(parseRemoveHungJob(c.value, 0), c.rc);
        EXPECT_EQ(forceKillRunLimit + removeJobHostUnavailable, 0);  // validation only
        EXPECT_EQ(parseRemoveHungJob(c.value, 1), c.rc);
        EXPECT_EQ(forceKillRunLimit, c.runLimit);
        EXPECT_EQ(forceKillRunLimitTimeout, c.runWait);
        EXPECT_EQ(removeJobHostUnavailable, c.hostUnavail);
        EXPECT_EQ(removeJobHostUnavailableTimeout, c.hostWait);
    }
    std::string longValue(600, 'a');
    // An overlong value gets 35, like the empty one, and not the 98 of an unknown word such as
    // disk.
    EXPECT_EQ(parseRemoveHungJob(longValue.c_str(), 1), 35);
}

TEST_F(ValueCheckers, TrimBlanks) {
    char text[] = " \t a b \n";
    trimBlanks(text);
    EXPECT_STREQ(text, "a b");
    // Text of blanks alone must shrink to the empty string.
    char empty[] = "   ";
    trimBlanks(empty);
    EXPECT_STREQ(empty, "");
    trimBlanks(nullptr);
}

}  // namespace
