// The queues-file reader: file-level rules, the working table, and the
// keyword steps read through whole files.
#include <climits>
#include <functional>
#include <string>

#include "batchconf/liveconf/keyvalue_reader.h"
#include "batch/submit/resreq_text.h"
#include "batchconf/usershosts/posix_regex_hooks.h"
#include "tests/batchconf/paramsqueues/queues_fixture.h"

namespace {

using queuesfix::QueuesFile;

TEST_F(QueuesFile, NullArgumentsFailWith97) {
    // Opened here and not through read(), which passes valid arguments. It must come before the
    // table, whose rows copy the pointer; TearDown frees it.
    conf_ = vq_getconf(dir_.write("vqb.queues", section("q1", "")).c_str());
    struct {
        vqInfo *info;
        sharedConf *shared;
        clusterConf *cluster;
        confHandle *conf;
        const char *what;
    } cases[] = {
        {nullptr, &shared_, &cluster_.cc, conf_, "vqabout is Null"},
        {cluster_.info, nullptr, &cluster_.cc, conf_, "sharedConf is Null"},
        {cluster_.info, &shared_, nullptr, conf_, "clusterConf is Null"},
        {cluster_.info, &shared_, &cluster_.cc, nullptr, "conf is Null"},
    };
    // Each row leaves out one pointer and keeps the other three valid, so the single log line
    // shows which check refused the call. A null argument gives a null result and 97, unlike a bad
    // file, which still gives a bundle and 98.
    for (const auto &c : cases) {
        vqtest::syslogSent().clear();
        EXPECT_EQ(vqb_readqueue(c.conf, c.info, 0, c.shared, c.cluster), nullptr) << c.what;
        EXPECT_EQ(vqberrno, 97) << c.what;
        EXPECT_EQ(logged(c.what), 1) << c.what;
    }
}

// A queues file saved with a UTF-8 byte-order mark is the same file: its
// first queue is read, with the same log lines.
TEST_F(QueuesFile, ByteOrderMarkKeepsTheFirstQueue) {
    // The mark lands directly before the first Begin, so a reader that took it as part of that
    // word could lose q1 and still find q2. Hence the test looks at q1 and its priority as well as
    // at the count.
    const std::string file = section("q1", "PRIORITY = 30") + section("q2", "");
    std::vector<std::string> logs[2];
    for (int marked : {0, 1}) {
        const std::string text = marked ? "\xEF\xBB\xBF" + file : file;
        SCOPED_TRACE(marked ? "with the mark" : "without the mark");
        queueConf *qc = read(text);
        ASSERT_NE(qc, nullptr);
        // Copied because the next read() clears the recorded lines; the unmarked run comes first
        // and is the yardstick for the marked one.
        logs[marked] = vqtest::syslogSent();
        ASSERT_EQ(qc->numQueues, 2);
        const queueInfoEnt *q = find(qc, "q1");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->priority, 30);
    }
    EXPECT_EQ(logs[1], logs[0]);
}

// Having no queue at all is not a failure to read: the bundle comes back with a count of 0, and
// vqberrno 98 tells the caller that something was refused. Both the foreign section and the lack
// of queues are logged.
TEST_F(QueuesFile, FileWithoutQueueSectionGivesEmptyBundle) {
    queueConf *qc = read("Begin Other\nA = 1\nEnd Other\n");
    ASSERT_NE(qc, nullptr);
    EXPECT_EQ(qc->numQueues, 0);
    EXPECT_EQ(vqberrno, 98);
    EXPECT_EQ(logged("Invalid section name <Other>"), 1);
    EXPECT_EQ(logged("vqb_readqueue: Queue section missing or invalid."), 1);
}

TEST_F(QueuesFile, RefusedSectionsAreDroppedAndReadingGoesOn) {
    // The two sides of the name limit: 59 characters are accepted, as the section that closes each
    // file, and 60 are refused.
    const std::string name59(59, 'n'), name60(60, 'n');
    struct {
        std::string text;
        // Text expected in exactly one log line. An empty one is found in any line, so logged()
        // then returns the number of lines and the row checks the drop alone.
        const char *message;
    } cases[] = {
        {"Begin Queue\nEnd Queue\n", "Empty queue section"},
        {"Begin Queue\nQUEUE_NAME PRIORITY\nq9 3\nEnd Queue\n", "Vertical Queue section not implented yet"},
        {"Begin Queue\nPRIORITY = 3\nEnd Queue\n", "Queue name is not given; ignoring section"},
        {section("default", ""), "Queue name <default> is a reserved word"},
        {section(name60, ""), "too long; ignoring section"},
        {section("ok", ""), "Duplicate queue name <ok>"},
        {section("q9", "HOSTS = none"), "\"none\" specified but the queue does not have any SNDJOBS_TO"},
        {section("q9", "CHKPNT = /ckpt -5"), "invalid checkpoint period"},
        {section("q9", "RES_REQ = mem>1\nCPU_REQ = 2"), "CPU_REQ cannot coexist with REQ_REQ"},
        {section("q9", "JOB_CONTROLS = BOGUS[x]"), ""},
        {section("q9", "NQS_QUEUES = a@hostA"), "No nqs queue is allowed. Queue q9 will be ignored."},
    };
    // The refused section stands between two good ones. A count of 2 with both names found shows
    // that it was dropped and that reading went on past it. For the duplicate, the second "ok" is
    // refused and the first stays. The NQS row is refused because SetUp leaves maxNqsQueues at 0,
    // so not even one destination fits.
    for (const auto &c : cases) {
        queueConf *qc = read(section("ok", "") + c.text + section(name59, ""));
        ASSERT_NE(qc, nullptr) << c.text;
        EXPECT_EQ(qc->numQueues, 2) << c.text;
        EXPECT_EQ(vqberrno, 98) << c.text;
        EXPECT_NE(find(qc, "ok"), nullptr) << c.text;
        EXPECT_NE(find(qc, name59), nullptr) << c.text;
        EXPECT_EQ(logged(c.message), c.message[0] ? 1 : int(vqtest::syslogSent().size())) << c.text;
    }
}

// Two sections would count as a duplicate, with vqberrno 98, if names were compared without regard
// to case.
TEST_F(QueuesFile, NamesDifferingInCaseAreDifferentQueues) {
    queueConf *qc = read(section("Night", "") + section("night", ""));
    ASSERT_NE(qc, nullptr);
    EXPECT_EQ(qc->numQueues, 2);
    EXPECT_EQ(vqberrno, 0);
}

TEST_F(QueuesFile, TableGrowsAndSecondReadReusesTheHolder) {
    std::string text;
    for (int i = 0; i < 6; i++)
        text += section("q" + std::to_string(i), "DESCRIPTION = queue " + std::to_string(i));
    queueConf *first = read(text);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->numQueues, 6);
    // The table keeps spare rows: six queues are in use while there is room for ten, so capacity
    // must not be taken for the number of queues.
    EXPECT_EQ(queuesReader_.capacity, 10);
    EXPECT_STREQ(first->queues[5].description, "queue 5");
    ASSERT_NE(vqb_getQueueData("q3"), nullptr);
    EXPECT_STREQ(vqb_getQueueData("q3")->name, "q3");
    // The lookup by name follows the same rule as the duplicate check: case matters.
    EXPECT_EQ(vqb_getQueueData("Q3"), nullptr);
    queueConf *second = read(section("only", ""));
    // The same holder is handed out again, so "first" now describes the second file. Pointers into
    // the earlier queues must not be used after another read; the lookup of q3 then finds nothing,
    // as the rows of the last file no longer count.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->numQueues, 1);
    EXPECT_EQ(vqb_getQueueData("q3"), nullptr);
}

// One keyword case: the lines of q1, what the record must hold, the text
// logged (empty: nothing refused).
struct keywordCase {
    const char *lines;
    // Run on the accepted record. An empty body means that the row is about the log line alone.
    std::function<void(const queueInfoEnt &)> check;
    const char *message;
};

// A free function cannot reach the protected one() and logged() of the fixture, so the caller
// hands them in as callables. The ASSERT inside returns from here, so a queue that is not accepted
// skips the rows after it.
void runCases(QueuesFile *t, const std::vector<keywordCase> &cases,
              const std::function<const queueInfoEnt *(const std::string &)> &one,
              const std::function<int(const std::string &)> &logged) {
    (void)t;
    // Each row is a file of its own with the single queue q1. The queue must be accepted even when
    // a keyword is refused: a bad keyword costs that setting, not the section.
    for (const keywordCase &c : cases) {
        const queueInfoEnt *q = one(c.lines);
        ASSERT_NE(q, nullptr) << c.lines;
        c.check(*q);
        if (c.message[0] != '\0') {
            EXPECT_EQ(logged(c.message), 1) << c.lines;
            EXPECT_EQ(vqberrno, 98) << c.lines;
        } else {
            // The fixture never resets vqberrno, so a clean row that follows a refused one passes
            // because the reader itself starts from 0.
            EXPECT_EQ(vqberrno, 0) << c.lines;
        }
    }
}

// Variadic because the commas inside the braced rows would otherwise split them into separate
// macro arguments; __VA_ARGS__ joins them again. The lambda binds one() to the running test, while
// logged is static and needs no object.
#define CASES(...) \
    runCases(      \
        this, {__VA_ARGS__}, [&](const std::string &l) { return one(l); }, &QueuesFile::logged)

// Two outcomes have to be told apart. A PRIORITY that is left out or written as "-" ends as 1, but
// a refused one, such as 0, keeps the unset INT_MAX. In the same way NICE takes -32766 but not
// 32767, which is its unset value. RUN_WINDOW loses just the bad word and keeps the good window
// before it.
TEST_F(QueuesFile, PrioritiesAndLimits) {
    CASES(
        {"", [](const queueInfoEnt &q) { EXPECT_EQ(q.priority, 1); }, ""},
        {"PRIORITY = -", [](const queueInfoEnt &q) { EXPECT_EQ(q.priority, 1); }, ""},
        {"PRIORITY = 0", [](const queueInfoEnt &q) { EXPECT_EQ(q.priority, INT_MAX); }, "Priority value <0>"},
        {"PRIORITY = 2147483646", [](const queueInfoEnt &q) { EXPECT_EQ(q.priority, INT_MAX - 1); }, ""},
        {"NICE = 32767", [](const queueInfoEnt &q) { EXPECT_NE(q.nice, 32767 - 65536); },
         "Nice value <32767>"},
        {"NICE = -32766", [](const queueInfoEnt &q) { EXPECT_EQ(q.nice, -32766); }, ""},
        {"PJOB_LIMIT = -1", [](const queueInfoEnt &) {}, "between 0 and 2147483648.000000; ignored"},
        {"PJOB_LIMIT = 0.5", [](const queueInfoEnt &q) { EXPECT_FLOAT_EQ(q.procJobLimit, 0.5f); }, ""},
        {"JOB_IDLE = 1", [](const queueInfoEnt &q) { EXPECT_EQ(q.idleFactor, 2147483648.0f); },
         "JOB_IDLE value <1> is not a positive float between 0 and 1"},
        {"UJOB_LIMIT = 0\nHJOB_LIMIT = 7",
         [](const queueInfoEnt &q) {
             // Zero is a real limit here, distinct from the unset INT_MAX.
             EXPECT_EQ(q.userJobLimit, 0);
             EXPECT_EQ(q.hostJobLimit, 7);
         },
         ""},
        {"FILELIMIT = 0\nCORELIMIT = 0",
         [](const queueInfoEnt &q) {
             // The same 0 is refused for FILELIMIT, which stays unset, and accepted for CORELIMIT,
             // so the zero rule belongs to the keyword and not to limits as a whole.
             EXPECT_EQ(q.limits[1], INT_MAX);
             EXPECT_EQ(q.limits[4], 0);
         },
         "FILELIMIT value <0>"},
        {"MEMLIMIT = 10 20",
         [](const queueInfoEnt &q) {
             // With two numbers the first is the default and the second the limit: "10 20" gives
             // defLimits 10 and limits 20.
             EXPECT_EQ(q.defLimits[5], 10);
             EXPECT_EQ(q.limits[5], 20);
         },
         ""},
        {"RUN_WINDOW = 8:00-18:00 bad",
         [](const queueInfoEnt &q) { EXPECT_STREQ(q.runWindow, "8:00-18:00"); },
         "Bad time expression <bad>"});
}

// Refusals here leave the setting as if it had not been written: the bit stays clear or the number
// stays -1. An obsolete keyword counts as refused too, so EXCL_RMTJOB sets vqberrno to 98 although
// the queue is kept.
TEST_F(QueuesFile, SwitchesCheckpointAndBacklogs) {
    CASES({"CHKPNT = /ckpt 30",
           [](const queueInfoEnt &q) {
               EXPECT_STREQ(q.chkpntDir, "/ckpt");
               // Written in minutes and held in seconds: 30 * 60 = 1800. A directory without a
               // period gives 0, which differs from the -1 of a queue that has no CHKPNT.
               EXPECT_EQ(q.chkpntPeriod, 1800);
               EXPECT_TRUE(q.attributes & Q_ATTRIB_CHKPNT);
           },
           ""},
          {"CHKPNT = /ckpt", [](const queueInfoEnt &q) { EXPECT_EQ(q.chkpntPeriod, 0); }, ""},
          {"RERUNNABLE = maybe",
           [](const queueInfoEnt &q) { EXPECT_FALSE(q.attributes & Q_ATTRIB_RERUNNABLE); },
           "RERUNNABLE of the queue <q1> is not y|yes|n|no"},
          {"RERUNNABLE = Yes", [](const queueInfoEnt &q) { EXPECT_TRUE(q.attributes & Q_ATTRIB_RERUNNABLE); },
           ""},
          {"USE_PAM_CREDS = x", [](const queueInfoEnt &q) { EXPECT_EQ(q.usePamCreds, -1); }, "USE_PAM_CREDS"},
          {"EXCL_RMTJOB = y", [](const queueInfoEnt &) {}, "EXCL_RMTJOB is obsolete."},
          {"INTERACTIVE = only",
           [](const queueInfoEnt &q) { EXPECT_TRUE(q.attributes & Q_ATTRIB_ONLY_INTERACTIVE); }, ""},
          {"INTERACTIVE = sometimes", [](const queueInfoEnt &) {}, "INTERACTIVE value <sometimes>"},
          {"IMPT_JOBBKLG = 10", [](const queueInfoEnt &q) { EXPECT_EQ(q.imptJobBklg, -1); },
           "IMPT_JOBBKLG value <10> does not apply to a local or sent queue"},
          {"IMPT_JOBBKLG = infinit\nRCVJOBS_FROM = c1",
           [](const queueInfoEnt &q) {
               // The word "infinit" is stored as INT_MAX. The keyword counts only for a queue with
               // RCVJOBS_FROM, and it is accepted here although that line comes after it, so the
               // check cannot depend on the order of the lines. Without RCVJOBS_FROM the 10 of the
               // row above is refused and -1 stays.
               EXPECT_EQ(q.imptJobBklg, INT_MAX);
               EXPECT_STREQ(q.rcvJobsFrom, "c1");
           },
           ""},
          {"JOB_ACCEPT_INTERVAL = -1", [](const queueInfoEnt &) {}, "JOB_ACCEPT_INTERVAL value <-1>"},
          {"NEW_JOB_SCHED_DELAY = 4", [](const queueInfoEnt &q) { EXPECT_EQ(q.schedDelay, 4); }, ""});
}

// A userList that starts with a blank means all users: "all" becomes " ", and "~u2", which names
// only an exclusion, becomes " ~u2". A list that names a user first is kept as written.
TEST_F(QueuesFile, UsersFairShareAndForwarding) {
    CASES(
        {"USERS = all", [](const queueInfoEnt &q) { EXPECT_STREQ(q.userList, " "); }, ""},
        {"USERS = u1 ~u2", [](const queueInfoEnt &q) { EXPECT_STREQ(q.userList, "u1 ~u2"); }, ""},
        {"USERS = ~u2", [](const queueInfoEnt &q) { EXPECT_STREQ(q.userList, " ~u2"); }, ""},
        {"FAIRSHARE = USER_SHARES[[u1, 10] [default, 1]]",
         [](const queueInfoEnt &q) {
             EXPECT_TRUE(q.attributes & Q_ATTRIB_FAIRSHARE);
             // The USER_SHARES word and its outer brackets are gone, and the stored text ends in a
             // blank that a comparison has to include.
             EXPECT_STREQ(q.userShares, "[u1, 10] [default, 1] ");
         },
         ""},
        {"POLICIES = FAIRSHARE PREEMPTIVE\nUSER_SHARES = [u1, 3]",
         [](const queueInfoEnt &q) {
             // A separate USER_SHARES line needs the fairshare policy, which POLICIES gives here.
             // Without it the shares are ignored and userShares stays null, as a later row shows.
             EXPECT_EQ(q.attributes & (Q_ATTRIB_FAIRSHARE | Q_ATTRIB_PREEMPTIVE),
                       Q_ATTRIB_FAIRSHARE | Q_ATTRIB_PREEMPTIVE);
             EXPECT_STREQ(q.userShares, "[u1, 3] ");
         },
         ""},
        {"POLICIES = FOO", [](const queueInfoEnt &q) { EXPECT_EQ(q.attributes & 0x4d, 0); },
         "POLICIES value <FOO> unrecognizable"},
        {"USER_SHARES = [u1, 10]", [](const queueInfoEnt &q) { EXPECT_EQ(q.userShares, nullptr); },
         "Fairshare policy is not defined; ignoring <USER_SHARES>"},
        {"FAIRSHARE = USER_SHARES[x [u1,1]]", [](const queueInfoEnt &q) { EXPECT_EQ(q.userShares, nullptr); },
         "user share must in square brackets"},
        {"FAIRSHARE = USER_SHARES[[u1,1]", [](const queueInfoEnt &) {}, "correct pairs of square brackets"},
        {"FAIRSHARE = x USER_SHARES[[u1,1]]", [](const queueInfoEnt &) {},
         "USER_SHARES must follow the equal sign"},
        {"SNDJOBS_TO = rq@c2\nMAX_RSCHED_TIME = infinit 30",
         [](const queueInfoEnt &q) {
             // The first word is the total time and the second the wait time; either may be given
             // its own value, and "infinit" is INT_MAX.
             EXPECT_EQ(q.maxRschedTime, INT_MAX);
             EXPECT_EQ(q.maxRschedWaitTime, 30);
         },
         ""},
        {"SNDJOBS_TO = rq@c2\nMAX_RSCHED_TIME = 20",
         [](const queueInfoEnt &q) {
             EXPECT_EQ(q.maxRschedTime, 20);
             // With one word the second time keeps its unset -1.
             EXPECT_EQ(q.maxRschedWaitTime, -1);
         },
         ""},
        {"SNDJOBS_TO = rq@c2\nMAX_RSCHED_TIME = 1 2 3",
         [](const queueInfoEnt &q) {
             // A third word refuses the whole value: none of 1, 2 or 3 is stored, and both fields
             // keep their initial 0 and -1.
             EXPECT_EQ(q.maxRschedTime, 0);
             EXPECT_EQ(q.maxRschedWaitTime, -1);
         },
         "Invalid value <1 2 3> for MAX_RSCHED_TIME"},
        {"MAX_RSCHED_TIME = 20", [](const queueInfoEnt &) {},
         "MAX_RSCHED_TIME cannot be specified for a queue without"},
        {"ABS_CLUSTER_PREFERENCE = y", [](const queueInfoEnt &q) { EXPECT_EQ(q.absClusterPreference, -1); },
         "ABS_CLUSTER_PREFERENCE cannot be specified for a queue without SNDJOBS_TO"},
        {"HOSTS = none\nSNDJOBS_TO = rq@c2",
         [](const queueInfoEnt &q) { EXPECT_STREQ(q.sndJobsTo, "rq@c2"); }, ""});
}

// Covers edges of several keywords. For MIG, 35791394 is INT_MAX / 60 in whole numbers and is
// already refused, while 0 is a real threshold. A CPU_REQ of "-" is held as an empty text, not as
// null, so code that tests for null alone would take it as given.
TEST_F(QueuesFile, CommandsThresholdsAndSchedulingOptions) {
    // Words of ten characters: a value keeps blank-separated runs whole.
    std::string long5120;
    while (long5120.size() < 5120) long5120 += long5120.empty() ? "dddddddddd" : " ddddddddd";
    // The loop adds 512 pieces of ten characters, exactly 5120, the longest text kept whole. One
    // character more is refused and cut to 5119, so the shortened text ends up one below the limit
    // and not at it.
    const std::string long5121 = long5120 + "e";
    // The string behind c_str() is a temporary that lives to the end of the full expression. That
    // is the whole runCases call, so the pointer kept in the row stays valid while the rows run.
    CASES({("DESCRIPTION = " + long5121).c_str(),
           [](const queueInfoEnt &q) { EXPECT_EQ(std::string(q.description).size(), 5119u); },
           "Too many characters in DESCRIPTION"},
          {"MIG = 35791394", [](const queueInfoEnt &q) { EXPECT_EQ(q.migThreshold, INT_MAX); },
           "Invalid value <35791394> for MIG"},
          {"MIG = 0", [](const queueInfoEnt &q) { EXPECT_EQ(q.migThreshold, 0); }, ""},
          {"RES_REQ = select[mem>100]  ",
           [](const queueInfoEnt &q) { EXPECT_STREQ(q.resReq, "select[mem>100]"); }, ""},
          {"SLOT_RESERVE = MAX_RESERVE_TIME[5]\nRESOURCE_RESERVE = MAX_RESERVE_TIME[9]",
           [](const queueInfoEnt &q) {
               // RESOURCE_RESERVE wins over SLOT_RESERVE: the 9 is kept and the 5 ignored, even
               // though the 5 comes first in the section.
               EXPECT_EQ(q.resvHoldTime, 9);
               EXPECT_TRUE(q.attributes & Q_ATTRIB_RESOURCE_RESERVE);
           },
           "RESOURCE_RESERVE has been specified; ignoring SLOT_RESERVE"},
          {"CHUNK_JOB_SIZE = 1", [](const queueInfoEnt &q) { EXPECT_EQ(q.chunkJobSize, -1); },
           "CHUNK_JOB_SIZE"},
          {"r15s = 0.5/2.0\nmem = 100",
           [](const queueInfoEnt &q) {
               // Thresholds are stored by index position, r15s at 0 and mem at 1. "0.5/2.0" gives
               // the scheduling value and then the stop value; a single number such as 100 sets
               // the scheduling value.
               ASSERT_EQ(q.numLoadIndices, 2);
               EXPECT_FLOAT_EQ(q.loadSched[0], 0.5f);
               EXPECT_FLOAT_EQ(q.loadStop[0], 2.0f);
               EXPECT_FLOAT_EQ(q.loadSched[1], 100.0f);
           },
           ""},
          {"QUEUE_GROUP = q1 q2\nFAIRSHARE_QUEUES = q3",
           [](const queueInfoEnt &q) {
               // QUEUE_GROUP also fills fairshareQueues, so the q3 of the other keyword is lost
               // whenever both are given.
               EXPECT_STREQ(q.queueGroup, "q1 q2");
               EXPECT_STREQ(q.fairshareQueues, "q1 q2");
           },
           "Parameter QUEUE_GROUP is defined. FAIRSHARE_QUEUES ignored"},
          {"APS_PRIORITY = WEIGHT[[FS, 10]]\nSLOT_SHARE = 50",
           [](const queueInfoEnt &q) { EXPECT_FALSE(q.attributes & Q_ATTRIB_APS); },
           "cannot be specified when queue-level fairshare is defined"},
          {"CPU_REQ = -", [](const queueInfoEnt &q) { EXPECT_STREQ(q.cpuReq, ""); }, ""},
          {"PREEMPTION = ALL", [](const queueInfoEnt &q) { EXPECT_EQ(q.preemption, nullptr); },
           "No valid options specified in <ALL> for PREEMPTION"});
    // The text of exactly 5120 characters must come back uncut, the other side of the DESCRIPTION
    // row above.
    const queueInfoEnt *q = one("DESCRIPTION = " + long5120);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::string(q->description).size(), 5120u);
}

// Many rows depend on the partition type, which is batch unless stated. Some checks work on pairs:
// MIN_SWM without MAX_SWM drops both to 0. A bad REMOTE_MAX_PREEXEC_RETRY leaves maxPreExecRetry
// at INT_MAX; the 5 of MAX_PREEXEC_RETRY does not take its place.
TEST_F(QueuesFile, ServicePartitionsAndFactors) {
    CASES({"",
           [](const queueInfoEnt &q) {
               EXPECT_TRUE(q.attributes & Q_ATTRIB_PARTITION_BATCH);
               // A new record holds 250, but a batch queue that does not set the period ends with
               // INT_MAX. The 250 survives in the online row below.
               EXPECT_EQ(q.taskStopGracePeriod, INT_MAX);
               EXPECT_STREQ(q.serviceInstancePreemption, "RANDOM");
           },
           ""},
          {"JOB_SCHEDULING_INTERVAL = 10",
           [](const queueInfoEnt &q) { EXPECT_EQ(q.jobSchedInterval, INT_MAX); },
           "partition level JOB_SCHEDULING_INTERVAL is not supported"},
          {"PARTITION_TYPE = online\nJOB_SCHEDULING_INTERVAL = 10\nMIN_SWM = 3\nMAX_SWM = 8",
           [](const queueInfoEnt &q) {
               // Without a unit the number is in seconds and is stored in milliseconds: 10 * 1000
               // = 10000. With "ms" it is stored as it stands, so 250 stays 250. The largest whole
               // second that fits an int is 2147483; one more would give 2147484000, above
               // INT_MAX, and is refused.
               EXPECT_EQ(q.jobSchedInterval, 10000);
               // In this online partition the written 3 and 8 both end as 1, so the fields do not
               // always hold what the file says.
               EXPECT_EQ(q.minSwm, 1);
               EXPECT_EQ(q.maxSwm, 1);
               EXPECT_EQ(q.taskStopGracePeriod, 250);
           },
           ""},
          {"PARTITION_TYPE = online\nJOB_SCHEDULING_INTERVAL = 250 ms",
           [](const queueInfoEnt &q) { EXPECT_EQ(q.jobSchedInterval, 250); }, ""},
          // Seconds that would overflow once turned into milliseconds.
          {"PARTITION_TYPE = online\nJOB_SCHEDULING_INTERVAL = 2147484",
           [](const queueInfoEnt &q) { EXPECT_EQ(q.jobSchedInterval, INT_MAX); },
           "JOB_SCHEDULING_INTERVAL value <2147484> is not positive"},
          {"QLY_TASK_STOP_GRACE_PERIOD = 3000000",
           [](const queueInfoEnt &q) { EXPECT_EQ(q.taskStopGracePeriod, INT_MAX); },
           "For batch partition<q1>, QLY_TASK_STOP_GRACE_PERIOD value <3000000> is invalid"},
          {"MIN_SWM = 2", [](const queueInfoEnt &q) { EXPECT_EQ(q.minSwm + q.maxSwm, 0); },
           "one of the MIN_SWM value and MAX_SWM value is not set"},
          {"MIN_SWM = 3\nMAX_SWM = 2", [](const queueInfoEnt &) {},
           "MAX_SWM value <2> should not less than MIN_SWM"},
          {"LEND_HOSTS = YES", [](const queueInfoEnt &q) { EXPECT_EQ(q.lendBorrowFlags, 1); }, ""},
          {"LEND_HOSTS = maybe", [](const queueInfoEnt &q) { EXPECT_EQ(q.lendBorrowFlags, 0); },
           "LEND_HOSTS<maybe> is invalid"},
          {"PARTITION_TYPE = online\nSERVICE_INSTANCE_PREEMPTION = recent",
           [](const queueInfoEnt &q) { EXPECT_STREQ(q.serviceInstancePreemption, "RANDOM"); },
           "SERVICE_INSTANCE_PREEMPTION value <recent> should RANDOM, or RECENT"},
          {"SLOT_SHARE = 101", [](const queueInfoEnt &q) { EXPECT_EQ(q.slotShare, 0); },
           "invalid value 101 for SLOT_SHARE ignored"},
          {"MAX_PREEXEC_RETRY = 5\nREMOTE_MAX_PREEXEC_RETRY = x",
           [](const queueInfoEnt &q) { EXPECT_EQ(q.maxPreExecRetry, INT_MAX); },
           "REMOTE_MAX_PREEXEC_RETRY must be an integer"},
          {"NO_PREEMPT_INTERVAL = 0", [](const queueInfoEnt &q) { EXPECT_EQ(q.noPreemptInterval, 0); }, ""},
          {"NO_PREEMPT_INTERVAL = abc", [](const queueInfoEnt &q) { EXPECT_EQ(q.noPreemptInterval, -1); },
           "NO_PREEMPT_INTERVAL must be 0"},
          {"RUN_TIME_FACTOR = 0\nHIST_HOURS = 5",
           [](const queueInfoEnt &q) {
               // Zero is a valid factor and must not be mistaken for the unset -1. HIST_HOURS
               // takes 5 but refuses 2.5, although its field is a float.
               EXPECT_EQ(q.runTimeFactor, 0.0f);
               EXPECT_EQ(q.histHours, 5.0f);
           },
           ""},
          {"HIST_HOURS = 2.5", [](const queueInfoEnt &q) { EXPECT_EQ(q.histHours, -1.0f); },
           "HIST_HOURS <2.5>"},
          {"INTERRUPTIBLE_BACKFILL = 30",
           [](const queueInfoEnt &q) {
               // The number is stored even though the feature stays off. Code that asks whether
               // the feature is on must test the attribute bit, not the value.
               EXPECT_EQ(q.interruptibleBackfill, 30);
               EXPECT_FALSE(q.attributes & Q_ATTRIB_INTERRUPTIBLE_BACKFILL);
           },
           "requires both BACKFILL and RUNLIMIT"},
          {"JOB_ORDER_BY_MEM = y\nENABLE_HIST_RUN_TIME = no",
           [](const queueInfoEnt &q) {
               // This bit lives in attributes2, a separate word from attributes, so the two sets
               // of masks must not be mixed.
               EXPECT_TRUE(q.attributes2 & Q_ATTRIB2_JOB_ORDER_BY_MEM);
               EXPECT_EQ(q.enableHistRunTime, 0);
           },
           ""},
          {"MAX_PROTOCOL_INSTANCES = 0", [](const queueInfoEnt &) {}, "MAX_PROTOCOL_INSTANCES value <0>"});
}

// Kept out of CASES, which expects 98 with any message: an unknown partition type is logged and
// falls back to batch, but vqberrno stays 0.
TEST_F(QueuesFile, PartitionTypeRefusalLeavesBatchErrorAlone) {
    const queueInfoEnt *q = one("PARTITION_TYPE = fast");
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->attributes & Q_ATTRIB_PARTITION_BATCH);
    EXPECT_EQ(logged("<fast> is not a recognized partition type"), 1);
    EXPECT_EQ(vqberrno, 0);
}

TEST_F(QueuesFile, NqsQueuesCountAgainstTheProcessLimit) {
    // Leaves room for one more destination: 3 allowed, 2 in use. The queue asking for two comes
    // first and is refused whole, as 2 + 2 exceeds 3. The queue asking for one then fits, 2 + 1 =
    // 3, which shows that a refused queue takes nothing from the count.
    maxNqsQueues = 3;
    numNqsQueues = 2;
    queueConf *qc =
        read(section("two", "NQS_QUEUES = a@hostA b@hostB") + section("one", "NQS_QUEUES = a@hostA"));
    ASSERT_NE(qc, nullptr);
    EXPECT_EQ(logged("Nqs queue two will be ignored.(MAX:3 Exist:2 Queue:2)"), 1);
    const queueInfoEnt *q = find(qc, "one");
    ASSERT_NE(q, nullptr);
    // The list is rebuilt word by word, with a blank after the destination.
    EXPECT_STREQ(q->nqsQueues, "a@hostA ");
    EXPECT_TRUE(q->attributes & Q_ATTRIB_NQS);
    EXPECT_EQ(numNqsQueues, 3);
    EXPECT_EQ(find(qc, "two"), nullptr);
}

TEST_F(QueuesFile, NqsQueueRefusesItsKeywords) {
    // Without room in the count, the one good destination would get the whole queue refused before
    // its keywords could be checked.
    maxNqsQueues = 10;
    // Option 8 keeps the limits as written (no CPU factor needed).
    queueConf *qc = read(section("q1",
                                 "NQS_QUEUES = @hostA q1@ x a@hostA\nRUNLIMIT = 10\nCPULIMIT = 5\n"
                                 "RESUME_COND = r15s>1\nr15s = 2\nPREEMPTION = PREEMPTIVE"),
                         8);
    const queueInfoEnt *q = find(qc, "q1");
    ASSERT_NE(q, nullptr);
    // CPULIMIT is written in minutes and held in seconds: 5 * 60 = 300. It is accepted on an NQS
    // queue, while RUNLIMIT is refused and limits[9] stays unset.
    EXPECT_EQ(q->limits[0], 300);
    // The three bad words are "@hostA", with no queue name, "q1@", with no host, and "x", with no
    // @ at all. The remaining a@hostA is enough to make this an NQS queue.
    EXPECT_EQ(logged("Bad destination word definition"), 3);
    EXPECT_EQ(logged("RUNLIMIT cannot be specified for an NQS queue"), 1);
    EXPECT_EQ(q->limits[9], INT_MAX);
    EXPECT_EQ(q->resumeCond, nullptr);
    EXPECT_EQ(logged("Thresholds cannot be specified for an NQS queue"), 1);
    // The refused r15s line leaves the threshold at its unset value, 2 to the power 31.
    EXPECT_EQ(q->loadSched[0], 2147483648.0f);
    EXPECT_EQ(logged("PREEMPTION cannot be specified for an NQS queue"), 1);
    // Only bad destinations: an ordinary queue.
    q = one("NQS_QUEUES = nohost\nRESUME_COND = r15s>1");
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->attributes & Q_ATTRIB_NQS);
    EXPECT_STREQ(q->resumeCond, "r15s>1");
}

TEST_F(QueuesFile, PreemptionListsResolveAcrossQueues) {
    // Every row reads q1 (priority 10), low (5), high (40) and later (1), in that order. Since q1
    // names queues that stand further down, the lists can be resolved only once the whole file has
    // been read.
    const std::string others = section("low", "PRIORITY = 5\nPREEMPTION = PREEMPTABLE[q1 high]") +
                               section("high", "PRIORITY = 40\nPREEMPTION = PREEMPTIVE[q1 low]");
    struct {
        const char *value;
        const char *text;  // null: dropped
        // The two preemption bits expected in the attributes; a dropped setting must leave neither
        // of them set.
        int bits;
        const char *message;
    } cases[] = {
        {"PREEMPTIVE", "PREEMPTIVE ", Q_ATTRIB_PREEMPTIVE, ""},
        {"PREEMPTIVE[low+2 high]", "PREEMPTIVE[low+2]  ", Q_ATTRIB_PREEMPTIVE,
         "The priority of queue <high> is <40>"},
        {"PREEMPTABLE[low]  PREEMPTIVE[low bad]", nullptr, 0, "Bad queue name <bad>"},
        {"PREEMPTABLE[high]  PREEMPTIVE[low later+3]", "PREEMPTIVE[low later+3]  PREEMPTABLE[high]  ",
         Q_ATTRIB_PREEMPTIVE | Q_ATTRIB_PREEMPTABLE, ""},
        {"PREEMPTIVE[low+x]", nullptr, 0, "Bad format queue name  <low+x>"},
        {"PREEMPTABLE[high+2]", nullptr, 0, "Bad queue name <high+2>"},
        {"XPREEMPTIVE[low]", nullptr, 0, "Invalid keyword <PREEMPTIVE> specified in <XPREEMPTIVE[low]>"},
        {"PREEMPTIVE[high] PREEMPTIVE[low]", "PREEMPTIVE[low]  ", Q_ATTRIB_PREEMPTIVE,
         "More than one <PREEMPTIVE>"},
        {"PREEMPTIVE[low", nullptr, 0, "Missing <]> in <PREEMPTION>"},
        {"PREEMPTIVE[q1]", nullptr, 0, "The priority of queue <q1> is <10>"},
    };
    // A PREEMPTIVE list takes queues of lower priority than its own. In "low+2 high" the 40 of
    // high is not below 10, so that name alone is left out; q1 naming itself fails too, since 10
    // is not below 10. An unknown or malformed name drops the whole setting, the valid half
    // included. When PREEMPTIVE appears twice the last one counts, and the stored text puts
    // PREEMPTIVE before PREEMPTABLE whatever the order in the file.
    for (const auto &c : cases) {
        queueConf *qc = read(section("q1", std::string("PRIORITY = 10\nPREEMPTION = ") + c.value) + others +
                             section("later", "PRIORITY = 1"));
        const queueInfoEnt *q = find(qc, "q1");
        ASSERT_NE(q, nullptr) << c.value;
        if (c.text != nullptr)
            EXPECT_STREQ(q->preemption, c.text) << c.value;
        else
            EXPECT_EQ(q->preemption, nullptr) << c.value;
        // Text and bits are compared together because other code may look at either one: they have
        // to agree in the accepted and in the dropped rows.
        EXPECT_EQ(q->attributes & (Q_ATTRIB_PREEMPTIVE | Q_ATTRIB_PREEMPTABLE), c.bits) << c.value;
        if (c.message[0]) {
            EXPECT_EQ(logged(c.message), 1) << c.value;
        }
        // The other queues name each other and q1; they resolve too.
        EXPECT_STREQ(find(qc, "high")->preemption, "PREEMPTIVE[q1 low]  ") << c.value;
        EXPECT_STREQ(find(qc, "low")->preemption, "PREEMPTABLE[q1 high]  ") << c.value;
    }
}

TEST_F(QueuesFile, PoliciesBitSurvivesADroppedPreemptionSetting) {
    // POLICIES sets the PREEMPTABLE bit and PREEMPTION asks for the PREEMPTIVE one. Dropping the
    // latter over its unknown queue must take back its own bit and leave the bit that came from
    // POLICIES.
    const queueInfoEnt *q = one("POLICIES = PREEMPTABLE\nPREEMPTION = PREEMPTIVE[nosuch]");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->preemption, nullptr);
    EXPECT_EQ(q->attributes & (Q_ATTRIB_PREEMPTIVE | Q_ATTRIB_PREEMPTABLE), Q_ATTRIB_PREEMPTABLE);
}

TEST(QueueThresholds, HasLoadThresholdPerOrder) {
    static constexpr const char *kNames[4] = {"a", "b", "c", "d"};
    hostsfix::testCluster cluster(kNames);
    // The index order of the reordered table: r15s (increasing), mem
    // (decreasing), as the cluster lists them.
    cluster.res[0] = cluster.res[1];
    // Must follow the copy into slot 0, which still needs the old res[1]. Afterwards slot i of res
    // describes the same index as slot i of sched and stop.
    cluster.res[1] = cluster.res[2];
    // The unset value depends on the direction of the index: plus 2 to the power 31 for an
    // increasing one and minus that for a decreasing one. With the directions mixed up, an
    // untouched pair would look like a threshold.
    float sched[2] = {2147483648.0f, -2147483648.0f};
    float stop[2] = {2147483648.0f, -2147483648.0f};
    EXPECT_EQ(hasLoadThreshold(cluster.info, sched, stop), 0);
    EXPECT_EQ(hasLoadThreshold(nullptr, sched, stop), 0);
    stop[1] = 10.0f;
    EXPECT_EQ(hasLoadThreshold(cluster.info, sched, stop), 1);
    // Put back to unset, so that the next result comes from sched[0] alone: one value in either
    // array is enough.
    stop[1] = -2147483648.0f;
    sched[0] = 1.0f;
    EXPECT_EQ(hasLoadThreshold(cluster.info, sched, stop), 1);
}

TEST(QueueFairShareText, BracketChecksAndTrim) {
    struct {
        const char *value;
        int ok;
        // Tells why the text was refused: -1 when no bracket follows the keyword, -2 for text
        // after the closing bracket, -3 for a stray word before a share, -4 for unpaired brackets.
        // An accepted text gives 1.
        int code;
    } cases[] = {
        {"USER_SHARES[[u1, 1] [u2, 2]]", 1, 1},
        {"USER_SHARES [[u1,1]]  ", 1, 1},
        {"USER_SHARES[[u1,1]] x", 0, -2},
        {"USER_SHARES[x [u1,1]]", 0, -3},
        {"USER_SHARES[[u1,1]", 0, -4},
        {"USER_SHARES u1", 0, -1},
        {"USER", 0, -1},
    };
    for (const auto &c : cases) {
        int code = 0;
        EXPECT_EQ(LiC_checkQueueFairShare(c.value, nullptr, &code), c.ok) << c.value;
        EXPECT_EQ(code, c.code) << c.value;
    }
    // A heap copy passed by address, because the call may replace the pointer. On success v holds
    // the inner shares, without the blank at the end that the reader's userShares has. On failure
    // v is null, so the caller must not go on using the old text.
    char *v = strdup("USER_SHARES[[u1, 1] [u2, 2]]");
    EXPECT_EQ(LiC_trimQueueFairShare(&v), 1);
    EXPECT_STREQ(v, "[u1, 1] [u2, 2]");
    free(v);
    v = strdup("USER_SHARES");
    EXPECT_EQ(LiC_trimQueueFairShare(&v), 0);
    EXPECT_EQ(v, nullptr);
}

TEST(ResReqText, DashBlanksAndTrim) {
    struct {
        const char *in;
        const char *out;
    } cases[] = {{"-", "type == any"}, {"   ", "select[]"}, {"  select[mem>100] ", "select[mem>100]"}};
    for (const auto &c : cases) {
        // The function takes a writable char pointer, so the literal is copied first. What it
        // returns is a separate heap block that the caller frees; the string keeps its own memory.
        std::string text = c.in;
        char *r = replaceDashwithTypeEqualAny(text.data());
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, c.out);
        free(r);
    }
    EXPECT_EQ(replaceDashwithTypeEqualAny(nullptr), nullptr);
}

}  // namespace

namespace {

TEST_F(QueuesFile, HostExclusionsResolveUnlessOption8) {
    struct {
        const char *hosts;
        // With 1 the host names are worked out while reading; with 8 the list stays as written.
        int options;
        const char *hostList;
        // The original wording, kept only where resolving an exclusion replaced it. It is null
        // when hostList still says what the file said, as with option 8 or a list without "~".
        const char *hostsText;
    } cases[] = {
        // hostD is no server, so no batch host.
        {"all ~hostB", 1, "hostA hostC ", "all ~hostB "},
        {"all ~hostB", 8, "all ~hostB ", nullptr},
        {"hostA hostC", 1, "hostA hostC ", nullptr},
    };
    for (const auto &c : cases) {
        queueConf *qc = read(section("q1", std::string("HOSTS = ") + c.hosts), c.options);
        const queueInfoEnt *q = find(qc, "q1");
        ASSERT_NE(q, nullptr) << c.hosts;
        EXPECT_STREQ(q->hostList, c.hostList) << c.hosts << " " << c.options;
        if (c.hostsText != nullptr)
            EXPECT_STREQ(q->hostsText, c.hostsText) << c.hosts;
        else
            EXPECT_EQ(q->hostsText, nullptr) << c.hosts;
    }
    // Excluding every host drops the queue unless CPU_REQ is given.
    EXPECT_EQ(one("HOSTS = all ~hostA ~hostB ~hostC ~hostD"), nullptr);
    EXPECT_EQ(logged("No valid hosts or host group specified in HOSTS for <q1>"), 1);
    // With CPU_REQ the same empty result is allowed, and the host list becomes the word "none"
    // instead of the queue being dropped.
    const queueInfoEnt *q = one("HOSTS = all ~hostA ~hostB ~hostC ~hostD\nCPU_REQ = 2");
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->hostList, "none");
}

// An exclusion pattern that does not convert refuses that queue's HOSTS with
// the file and line; the other queues are read.
TEST_F(QueuesFile, BadExclusionPatternRefusesOnlyItsQueue) {
    // The exclusion is converted as a regular expression through these hooks. The range 5-3 runs
    // backwards, which POSIX does not accept, so the conversion fails.
    installPosixRegexHooks();
    queueConf *qc = read(section("q1", "HOSTS = all ~host[5-3]") + section("q2", "HOSTS = all ~hostB"), 1);
    ASSERT_NE(qc, nullptr);
    EXPECT_EQ(find(qc, "q1"), nullptr);
    const queueInfoEnt *q2 = find(qc, "q2");
    ASSERT_NE(q2, nullptr);
    EXPECT_STREQ(q2->hostList, "hostA hostC ");
    EXPECT_EQ(
        logged("do_Queues: File " + dir_.file("vqb.queues") +
               " in section Queue ending at line 4: Invalid regular expression <all ~host[5-3]> in HOSTS"),
        1);
    EXPECT_EQ(logged("No valid hosts or host group specified in HOSTS for <q1>"), 1);
}

}  // namespace
