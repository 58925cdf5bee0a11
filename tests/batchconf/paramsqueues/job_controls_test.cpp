/*
 * Checks the parsers that fill the job control fields of a queue record: action texts, the reasons
 * for terminating, and the warning signal and period. Each parser gets a writable copy of the text
 * along with file, line and section for its messages. The tests compare the return code, the
 * stored field, the logged text and vqberrno, which is 98 after most refusals. Several tests call
 * a parser again on the same record, so they also show what an earlier call leaves behind.
 */
#include <climits>
#include <cstdlib>
#include <string>

#include "batchconf/paramsqueues/job_controls.h"
#include "tests/batchconf/paramsqueues/queue_fixture.h"

using queuefix::QueueValues;

namespace {

const char kFile[] = "vqb.queues";
const char kSect[] = "in section Queue ending";

}  // namespace

TEST_F(QueueValues, JobControlsStoreEachActionText) {
    int line = 7;
    std::string v = "SUSPEND[kill -STOP $PIDS] RESUME[SIGCONT]";
    EXPECT_EQ(parseSigActCmd(&q_, v.data(), kFile, &line, kSect), 0);
    EXPECT_STREQ(q_.suspendActCmd, "kill -STOP $PIDS");
    EXPECT_STREQ(q_.resumeActCmd, "SIGCONT");
    EXPECT_EQ(q_.terminateActCmd, nullptr);

    // Blanks before the bracket and at the start of the action are skipped, but those at its end
    // are kept, as in "a ". The plain word CHKPNT is stored as SIG_CHKPNT, and the second SUSPEND
    // replaces the text from the first call.
    std::string w = "TERMINATE [ CHKPNT]SUSPEND[a ]";
    EXPECT_EQ(parseSigActCmd(&q_, w.data(), kFile, &line, kSect), 0);
    EXPECT_STREQ(q_.terminateActCmd, "SIG_CHKPNT");
    EXPECT_STREQ(q_.suspendActCmd, "a ");
    EXPECT_EQ(logCount(), 0u);
}

TEST_F(QueueValues, JobControlsSyntaxErrorsGiveTheirCodes) {
    struct Case {
        const char *value;
        int code;
        const char *message;
    } cases[] = {
        {"[SIGSTOP]", -1, "SUSPEND, RESUME or TERMINATE is missing"},
        {"STOP[SIGSTOP]", -2, "wrong KEYWORD"},
        {"SUSPEND SIGSTOP", -3, "'[' is missing"},
        {"SUSPEND[SIGSTOP", -5, "']' is missing"},
        {"RESUME[CHKPNT]", -7, "'CHKPNT' is not valid in RESUME"},
    };
    int line = 3;
    for (const Case &c : cases) {
        clearLog();
        // Reset by hand for each row, because the row with code -7 must show that it leaves the
        // value alone while the others set 98.
        vqberrno = 0;
        std::string v = c.value;
        EXPECT_EQ(parseSigActCmd(&q_, v.data(), kFile, &line, kSect), c.code) << c.value;
        EXPECT_EQ(logged(c.message), 1) << c.value;
        EXPECT_EQ(vqberrno, c.code == -7 ? 0 : 98) << c.value;
        // Without a file name the syntax messages are not logged.
        clearLog();
        // Filled again because the first call worked on this same writable buffer.
        v = c.value;
        EXPECT_EQ(parseSigActCmd(&q_, v.data(), nullptr, &line, kSect), c.code);
        EXPECT_EQ(logCount(), 0u) << c.value;
    }
}

TEST_F(QueueValues, JobControlsActionLengthLimit) {
    int line = 1;
    std::string ok = "SUSPEND[" + std::string(JOB_CONTROL_TEXT_MAX, 'x') + "]";
    EXPECT_EQ(parseSigActCmd(&q_, ok.data(), kFile, &line, kSect), 0);
    EXPECT_EQ(strlen(q_.suspendActCmd), static_cast<size_t>(JOB_CONTROL_TEXT_MAX));
    // One character over the limit costs only that action: the call still returns 0, and TERMINATE
    // after it is stored. Unlike the syntax messages, this one is logged even without a file name.
    std::string tooLong = "RESUME[" + std::string(JOB_CONTROL_TEXT_MAX + 1, 'y') + "] TERMINATE[SIGKILL]";
    EXPECT_EQ(parseSigActCmd(&q_, tooLong.data(), nullptr, &line, kSect), 0);
    EXPECT_EQ(q_.resumeActCmd, nullptr);
    EXPECT_STREQ(q_.terminateActCmd, "SIGKILL");
    EXPECT_EQ(logged("is too long"), 1);
    EXPECT_EQ(vqberrno, 98);
}

TEST_F(QueueValues, TerminateWhenMarksSuspendReasons) {
    int line = 2;
    std::string v = "WINDOW LOAD";
    EXPECT_EQ(terminateWhen(&q_, v.data(), kFile, &line, kSect), 0);
    // The two words mark slots 5 and 7 with -10 and leave the rest at 0.
    for (int i = 0; i < QUEUE_SIGMAP_COUNT; i++) EXPECT_EQ(q_.sigMap[i], i == 7 || i == 5 ? -10 : 0) << i;
    std::string w = "USER PREEMPT NOW";
    EXPECT_EQ(terminateWhen(&q_, w.data(), kFile, &line, kSect), -1);
    // Words before the bad one have already taken effect, so USER and PREEMPT stay marked in slots
    // 4 and 6 although the call returned -1.
    EXPECT_EQ(q_.sigMap[4], -10);
    EXPECT_EQ(q_.sigMap[6], -10);
    EXPECT_EQ(logged("LOAD, WINDOW or PREEMPT is missing"), 1);
    EXPECT_EQ(vqberrno, 98);
}

TEST_F(QueueValues, WarningActionAndPeriod) {
    char *chkpnt = parseWarningAction("CHKPNT");
    EXPECT_STREQ(chkpnt, "SIG_CHKPNT");
    free(chkpnt);
    // A null action still yields a string on the heap, an empty one, so the caller frees the
    // result in both cases.
    char *copy = parseWarningAction(nullptr);
    EXPECT_STREQ(copy, "");
    free(copy);

    int line = 4;
    std::string usr2 = "  USR2";
    EXPECT_EQ(parseWarnActCmd(&q_, usr2.data(), kFile, &line, kSect), 0);
    EXPECT_STREQ(q_.warningAction, "USR2");
    for (const char *bad : {"50", "-1", "NOSUCH"}) {
        std::string v = bad;
        EXPECT_EQ(parseWarnActCmd(&q_, v.data(), kFile, &line, kSect), -1) << bad;
    }
    EXPECT_EQ(logged("is an invalid signal"), 3);
    // The three refused signals leave the value stored earlier in place.
    EXPECT_STREQ(q_.warningAction, "USR2");

    // The text is minutes or hours:minutes, and the result is seconds: "2:15" is (2 * 60 + 15) *
    // 60 = 8100. Minutes may pass 59, so "596522:73" is 35791393 minutes, the largest total
    // accepted, and one more is refused. Hours have their own bounds: 0 is refused even with
    // minutes after it, and so is 596523.
    struct {
        const char *value;
        int seconds;
    } periods[] = {{"30", 1800},
                   {"2:15", 8100},
                   {"2:0", 7200},
                   {"0", -1},
                   {"0:30", -1},
                   {":30", -1},
                   {"2:", -1},
                   {"10x", -1},
                   {"35791393", 2147483580},
                   {"35791394", -1},
                   {"596522:73", 2147483580},
                   {"596523:0", -1},
                   {"596522:74", -1}};
    for (const auto &p : periods) {
        std::string v = p.value;
        EXPECT_EQ(parseWarningPeriod(v.data()), p.seconds) << p.value;
        EXPECT_EQ(v, p.value);  // the ':' is put back
    }
    std::string bad = "35791394";
    EXPECT_EQ(parseWarnPeriod(&q_, bad.data(), kFile, &line, kSect), -1);
    // A refused period leaves -1 in the field; the "1:1" below is 61 minutes, or 3660 seconds.
    EXPECT_EQ(q_.warningTimePeriod, -1);
    EXPECT_EQ(logged("can't be converted to a positive integer between 1 and 35791394"), 1);
    std::string good = "1:1";
    EXPECT_EQ(parseWarnPeriod(&q_, good.data(), kFile, &line, kSect), 0);
    EXPECT_EQ(q_.warningTimePeriod, 3660);
}
