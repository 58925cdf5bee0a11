// Keyword values of the Parameters section, one table per family: what the
// field holds afterwards and the message a refused value logs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/hosts/cluster_info.h"
#include "batch/core/vqb_init.h"
#include "batchconf/usershosts/value_checkers.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "tests/batchconf/paramsqueues/params_fixture.h"

namespace {

using paramsfix::ParamsFile;
using Get = std::function<std::string(const parameterInfo &)>;

// One row is one read of a file holding a single Parameters section. The body may hold several
// lines, since some keywords only count together with another. Reading the field through a
// function that returns text lets integers, floats and strings share one table and one comparison.
struct Case {
    std::string lines;  // the section's body
    Get get;            // the field as text
    std::string want;
    std::string message;  // a text one log line must hold; "" for a silent read
};

// Taking long long lets integer fields of different widths use the same printer. A refused or
// missing number shows up in the tables as the field's unset value or default, often -1 or
// 2147483647.
std::string num(long long v) { return std::to_string(v); }
// %g keeps six significant digits, which hides the rounding of a float: 0.7 prints as 0.7, and the
// unset value 2147483647 prints as 2.14748e+09.
std::string flt(float v) {
    char buf[64];
    snprintf(buf, sizeof(buf), "%g", v);
    return buf;
}
// Strings are wrapped in quotes so that a null pointer, an empty string and a trailing blank can
// be told apart. The expected texts in the tables therefore carry quotes of their own.
std::string txt(const char *s) { return s != nullptr ? std::string("\"") + s + "\"" : "NULL"; }

#define I(field) [](const parameterInfo &p) { return num(p.field); }
#define Fl(field) [](const parameterInfo &p) { return flt(p.field); }
#define T(field) [](const parameterInfo &p) { return txt(p.field); }

class ParamKeywords : public ParamsFile {
protected:
    // Rows do not affect each other, because section() rewrites the file and clears the log for
    // each. vqberrno is not reset here, so a silent row after a refused one also shows that the
    // read itself clears the earlier 98.
    void check(const std::vector<Case> &cases) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.lines);
            // The reference points into the record of this read, so it is used up before the next
            // row reads again.
            const parameterInfo &p = section(c.lines);
            EXPECT_EQ(c.get(p), c.want);
            if (c.message.empty()) {
                // The text after << is evaluated only when the expectation fails, and then the log
                // has at least one line, so front() is not called on an empty list.
                EXPECT_TRUE(vqtest::syslogSent().empty()) << vqtest::syslogSent().front();
                EXPECT_EQ(vqberrno, 0);
            } else {
                // Exactly one line must hold the text; lines with other texts are not counted.
                // Here a failure can also mean that nothing was logged, hence the test before the
                // first line is taken.
                EXPECT_EQ(logged(c.message), 1)
                    << (vqtest::syslogSent().empty() ? "" : vqtest::syslogSent()[0]);
                EXPECT_EQ(vqberrno, 98);
            }
        }
    }
};

// Values are tidied before they are stored: parentheses and blanks around a path go, so does the
// slash at its end, and ENABLE_DIAGNOSE is put in lower case. The two long names sit on either
// side of the limit, 59 characters being accepted and 60 refused.
TEST_F(ParamKeywords, DefaultsAndDirectories) {
    const std::string p59(59, 'p'), p60(60, 'p');
    // A missing directory is not treated alike everywhere: JOB_ATTA_DIR is dropped, whereas
    // SWRUN_ACCT_DIR is kept with a message as long as the path is absolute. In DB_SELECT_LOAD a
    // leading number says how many load indices to take, so "2 r15s ut mem" keeps the first two;
    // each stored name is followed by a blank. DIAGNOSE_LOGDIR has no effect unless
    // ENABLE_DIAGNOSE is set as well.
    check({
        {"DEFAULT_PROJECT = " + p59, T(defaultProject), txt(p59.c_str()), ""},
        {"DEFAULT_PROJECT = " + p60, T(defaultProject), "NULL",
         "project name <" + p60 + "> in DEFAULT_PROJECT is too long"},
        {"DEFAULT_JOBGROUP = /", T(defaultJobgroup), "\"/\"", ""},
        {"DEFAULT_JOBGROUP = /a//c", T(defaultJobgroup), "NULL",
         "DEFAULT_JOBGROUP value </a//c> is bad Job Group name"},
        {"JOB_SPOOL_DIR = (  /tmp)", T(jobSpoolDir), "\"/tmp\"", ""},
        {"JOB_SPOOL_DIR = spool", T(jobSpoolDir), "NULL", "do_Param: Invalid JOB_SPOOL_DIR!"},
        {"JOB_ATTA_DIR = /tmp/", T(jobAttaDir), "\"/tmp\"", ""},
        {"JOB_ATTA_DIR = /nonexistent/atta", T(jobAttaDir), "NULL", "do_Param: Invalid JOB_ATTA_DIR!."},
        {"SWRUN_ACCT_DIR = /nonexistent/acct", T(swrunAcctDir), "\"/nonexistent/acct\"",
         "must be an absolute directory path to an existing directory"},
        {"SWRUN_ACCT_DIR = acct", T(swrunAcctDir), "NULL",
         "Value <acct> of SWRUN_ACCT_DIR not valid; ignored"},
        {"DEFAULT_JOB_OUTDIR = \"/tmp/out\"", T(defaultJobOutdir), "\"/tmp/out\"", ""},
        {"ENABLE_DIAGNOSE = \"QUERY\"", T(enableDiagnose), "\"query\"", ""},
        {"DIAGNOSE_LOGDIR = /tmp", T(diagnoseLogdir), "NULL",
         "DIAGNOSE_LOGDIR should always be used with ENABLE_DIAGNOSE parameter; ignored"},
        {"DB_SELECT_LOAD = 2 r15s ut mem", T(dbSelectLoad), "\"r15s ut \"",
         "Value <2 r15s ut mem> of DB_SELECT_LOAD has more than <2> load indices; the first <2> <r15s ut > "
         "is used"},
        {"DB_SELECT_LOAD = r1m", T(dbSelectLoad), "\"r1m \"", ""},
    });
}

// The rows that begin with ENABLE_EVENT_STREAM = y set keywords of the event stream, so that
// switch is put in the same section ahead of them.
TEST_F(ParamKeywords, ArchiveAndEventStream) {
    // Archive times are padded to hh:mm, so "3" is stored as "03:00" and "23:5" as "23:05". The
    // stream size is given in units of 1048576 bytes: 2047 gives 2146435072, while 2048 would be
    // 2147483648, one more than an int can hold, and is refused. The accepted interval for
    // RUNTIME_LOG_INTERVAL includes 5 and ends at 60. /etc/hostname stands for a path that exists
    // without being a directory.
    check({
        {"ACCT_ARCHIVE_TIME = 3", T(acctArchiveTime), "\"03:00\"", ""},
        {"ACCT_ARCHIVE_TIME = 23:5", T(acctArchiveTime), "\"23:05\"", ""},
        {"MAX_ACCT_ARCHIVE_FILE = 0", I(maxAcctArchiveFile), "-1",
         "Value <0> of MAX_ACCT_ARCHIVE_FILE is not a positive integer between 1 and 2147483646; ignored"},
        {"EVENT_UPDATE_INTERVAL = 1", I(eventUpdateInterval), "-1", ""},
        {"MAX_EVENT_STREAM_SIZE = 2047", I(maxEventStreamSize), "2146435072", ""},
        {"MAX_EVENT_STREAM_SIZE = 2048", I(maxEventStreamSize), "2147483647",
         "MAX_EVENT_STREAM_SIZE value must be an integer greater than 0 and less than 2048."},
        {"MAX_EVENT_STREAM_FILE_NUMBER = 0", I(maxEventStreamFileNumber), "10",
         "Value <0> of MAX_EVENT_STREAM_FILE_NUMBER is not a positive integer between 1 and 2147483646; use "
         "the "
         "default value 10."},
        {"ENFORCE_UG_TREE = maybe", I(enforceUgTree), "0",
         "incorrect value <maybe> for the keyword ENFORCE_UG_TREE"},
        {"LOG_RUNTIME_EST_EXCEEDED = maybe", I(logRuntimeEstExceeded), "1",
         "<maybe> for the keyword LOG_RUNTIME"},
        {"ENABLE_EVENT_STREAM = y\nALLOW_EVENT_TYPE = bogus", T(allowEventType), "NULL",
         "Value <bogus> of <ALLOW_EVENT_TYPE> contains unrecognized event <bogus>. Ignored."},
        {"ENABLE_EVENT_STREAM = y\nGROUP_PEND_JOBS_BY = " + std::string(1024, 'g'), T(groupPendJobsBy),
         "NULL", "length greater than 1023 characters"},
        {"ENABLE_EVENT_STREAM = y\nINCLUDE_DETAIL_REASONS = maybe", I(includeDetailReasons), "1",
         "INCLUDE_DETAIL_REASONS value <maybe> unrecognizable; ignored"},
        {"ENABLE_EVENT_STREAM = y\nINCLUDE_DETAIL_REASONS = n", I(includeDetailReasons), "0", ""},
        {"ENABLE_EVENT_STREAM = y\nRUNTIME_LOG_INTERVAL = 61", I(runtimeLogInterval), "-1",
         "isn't a positive integer between 5 and 60"},
        {"ENABLE_EVENT_STREAM = y\nRUNTIME_LOG_INTERVAL = 5", I(runtimeLogInterval), "5", ""},
        {"ENABLE_EVENT_STREAM = y\nPENDING_REASONS_TMP_DIR = /etc/hostname", T(pendingReasonsTmpDir), "NULL",
         "Value </etc/hostname> of PENDING_REASONS_TMP_DIR is not a directory"},
    });
    // Both texts for a value that is no number.
    section("ENABLE_EVENT_STREAM = y\nRUNTIME_LOG_INTERVAL = x");
    // A value that is no number is reported twice with this text, so it cannot be a row of the
    // table, where exactly one matching line is required.
    EXPECT_EQ(logged("isn't a positive integer between"), 2);
}

// Keywords that take several words combine them into a bit set. In PREEMPT_FOR an unknown word is
// logged and skipped while the others still count, giving 9 for the first row. When two words
// exclude each other, only one bit remains, here 64.
TEST_F(ParamKeywords, SchedulingAndPreemption) {
    // JOB_SCHEDULING_INTERVAL is stored in milliseconds: a bare 5 means seconds and becomes 5000,
    // 500 with "ms" stays 500, and 2147484 seconds would be 2147484000, past the int range. The
    // NO_PREEMPT times have a second field for percentages, which must lie between 1 and 99.
    // JOB_PRIORITY_OVER_TIME needs MAX_USER_PRIORITY, but that may stand on a later line, so the
    // dependency cannot be judged while its own line is read. A refused FWD_PEND_JOB_FACTOR ends
    // up with the value of RUN_JOB_FACTOR.
    check({
        {"PREEMPT_FOR = GROUP_MAX bogus HOST_JLU", I(preemptFor), "9",
         "PREEMPT_FOR value <bogus> unrecognizable"},
        {"PREEMPT_FOR = mini_job OPTIMAL_MINI_JOB", I(preemptFor), "64",
         "MINI_JOB and OPTIMAL_MINI_JOB cannot be defined at the same time"},
        {"NO_PREEMPT_RUN_TIME = 60", I(noPreemptRunTime), "60", ""},
        {"NO_PREEMPT_RUN_TIME = 50%", I(noPreemptRunTimePercent), "50", ""},
        {"NO_PREEMPT_FINISH_TIME = 100%", I(noPreemptFinishTimePercent), "-1",
         "or a percentage between 1% and 99%; ignored"},
        {"JOB_SCHEDULING_INTERVAL = 5", I(jobSchedulingInterval), "5000", ""},
        {"JOB_SCHEDULING_INTERVAL = 500 ms", I(jobSchedulingInterval), "500", ""},
        {"JOB_SCHEDULING_INTERVAL = 500ms", I(jobSchedulingInterval), "500", ""},
        // Seconds whose milliseconds do not fit the field are refused.
        {"JOB_SCHEDULING_INTERVAL = 2147484", I(jobSchedulingInterval), "2147483647",
         "job scheduling interval value <2147484> is not an integer between 0 and 2147483646"},
        {"HIST_HOURS = 2.5", Fl(histHours), "2.14748e+09",
         "Value <2.5> of HIST_HOURS is not a positive integer"},
        {"HIST_HOURS = 0", Fl(histHours), "0", ""},
        {"RUN_TIME_FACTOR = 0.7", Fl(runTimeFactor), "0.7", ""},
        {"PREEMPTION_WAIT_TIME = 299", I(preemptionWaitTime), "300",
         "Value <299> of PREEMPTION_WAIT_TIME is not a positive integer between 300 and 2147483646; use the "
         "default value 300 "},
        {"THRESHOLD_JOBS_DISPATCHED_PER_SESSION = 101", I(thresholdJobsDispatchedPerSession), "2147483647",
         "Valid values are between 1 and 100."},
        {"MAX_TOTAL_TIME_PREEMPT = 0", I(maxTotalTimePreempt), "-1",
         "MAX_TOTAL_TIME_PREEMPT must be a positive"},
        {"NO_PREEMPT_INTERVAL = 0", I(noPreemptInterval), "0", ""},
        {"USE_SUSP_SLOTS = maybe", I(useSuspSlots), "1", "<maybe> for the keyword USE_SUSP_SLOTS; ignored"},
        {"PRIVILEGED_USER_FORCE_QZCANCEL = n", I(privilegedUserForceQzcancel), "0", ""},
        {"JOB_PRIORITY_OVER_TIME = 5/10\nMAX_USER_PRIORITY = 100", I(jobPriorityOverTimeInterval), "10", ""},
        {"JOB_PRIORITY_OVER_TIME = 5/10", I(jobPriorityOverTimeValue), "-1",
         "MAX_USER_PRIORITY should be defined first so that JOB_PRIORITY_OVER_TIME can be used"},
        {"JOB_PRIORITY_OVER_TIME = 5", I(jobPriorityOverTimeValue), "-1", "is not in format value/time"},
        {"ENABLE_AUTOADJUST = y", I(enableAutoadjust), "0",
         "ENABLE_AUTOADJUST is obsolete. This parameter will be ignored."},
        {"PREEMPT_JOBTYPE = backfill affinity", I(preemptJobtype), "6", ""},
        {"PREEMPT_JOBTYPE = EXCLUSIVEX", I(preemptJobtype), "0",
         "the value <EXCLUSIVEX> for keyword <PREEMPT_JOBTYPE> is not valid.  Value ignored."},
        {"PREEMPT_DELAY = -1", I(preemptDelay), "-1",
         "must be a non-negative integer between 0 and 2147483646"},
        {"FWD_PEND_JOB_FACTOR = x\nRUN_JOB_FACTOR = 2", Fl(fwdPendJobFactor), "2", "not a positive number"},
    });
}

TEST_F(ParamKeywords, MasterLimitsServiceClassesAndAddOns) {
    // Zero is judged keyword by keyword: VC_JOB_DISPATCH_RETRY_NUM accepts it, while SLA_TIMER
    // falls back to 10. SWRUN_MAX_RUNLIMIT writes the same field as SWRUN_MAX_RUNTIME, so 200
    // replaces 100, but a refused -5 leaves the 100. In FL_PLUGIN_SCHEDULE_ENHANCE,
    // HIGH_QUEUE_PRIORITY brings in COUNT_PREEMPTABLE and gives 6, and one bad word voids the
    // whole line, unlike in PREEMPT_FOR. HBD_QUERY_CPUS keeps a list naming CPU 0 despite the
    // message, yet drops a list with a word that is no number.
    check({
        {"MAX_JOBID = 500000", I(maxJobId), "999999",
         "do_Param: File" + file() +
             " in section Parameters ending at line 3: maxJobId value 500000 not in "
             "[999999, 2147483646], use default value 999999;"},
        {"MAX_JOBID = 999999", I(maxJobId), "999999", ""},
        {"HBD_QUERY_CPUS = 1,2;3 4", T(hbdQueryCpus), "\"1,2;3 4\"", ""},
        {"HBD_QUERY_CPUS = 0 1", T(hbdQueryCpus), "\"0 1\"", "you should not include CPU #0 in the CPU list"},
        {"HBD_QUERY_CPUS = 1 x 2", T(hbdQueryCpus), "NULL",
         "must be a list of positive integers between 0 and"},
        {"CONDENSE_PENDING_REASONS = partial", I(condensePendingReasons), "2", ""},
        {"CONDENSE_PENDING_REASONS = all", I(condensePendingReasons), "1", ""},
        {"QZLIST_RES_REQ_DISPLAY = \"FULL\"", T(qzlistResReqDisplay), "\"full\"", ""},
        {"QZLIST_RES_REQ_DISPLAY = verbose", T(qzlistResReqDisplay), "\"brief\"",
         "Value for QZLIST_RES_REQ_DISPLAY <verbose> is not valid. Default value <brief> used instead"},
        {"SCHEDULER_THREADS = 4", I(schedulerThreads), "0", "SCHEDULER_THREADS is not supported"},
        {"SLA_TIMER = 0", I(slaTimer), "10", "invalid value of SLA_TIMER 0, using default 10s"},
        {"DEFAULT_SLA_VELOCITY = 0", I(defaultSlaVelocity), "1", "\tdo_Param: File"},
        {"SWRUN_MAX_RUNTIME = 100\nSWRUN_MAX_RUNLIMIT = 200", I(swrunMaxRuntime), "200", ""},
        {"SWRUN_MAX_RUNTIME = 100\nSWRUN_MAX_RUNLIMIT = -5", I(swrunMaxRuntime), "100",
         "Value <-5> of SWRUN_MAX_RUNLIMIT must be an integer greater than or equal to 0 and less than "
         "2147483647"},
        {"VC_JOB_DISPATCH_RETRY_NUM = 0", I(vcJobDispatchRetryNum), "0", ""},
        {"VC_JOB_DISPATCH_RETRY_NUM = -1", I(vcJobDispatchRetryNum), "5",
         "setting to the default value (5)."},
        {"FL_PLUGIN_SCHEDULE_ENHANCE = HIGH_QUEUE_PRIORITY", I(flPluginScheduleEnhance), "6",
         "COUNT_PREEMPTABLE is automatically set."},
        {"FL_PLUGIN_SCHEDULE_ENHANCE = RESOURCE_ONLY COUNT_PREEMPTABLE", I(flPluginScheduleEnhance), "0",
         "RESOURCE_ONLY cannot be used with other FL_PLUGIN_SCHEDULE_ENHANCE settings. Line ignored."},
        {"FL_PLUGIN_SCHEDULE_ENHANCE = COUNT_PREEMPTABLE bogus", I(flPluginScheduleEnhance), "0",
         "FL_PLUGIN_SCHEDULE_ENHANCE value <bogus> is not valid; Line ignored"},
        {"FL_PLUGIN_UPDATE_INTERVAL = -1", I(flPluginUpdateInterval), "0",
         "do_Param: File " + file() +
             " ending at line 3: Value <-1> of FL_PLUGIN_UPDATE_INTERVAL is not zero"},
        {"IGNORE_HOSTNAME_CHECK = yes", I(ignoreHostnameCheck), "1", ""},
        {"MAX_CONCURRENT_JOB_QUERY = 101", I(maxConcurrentJobQuery), "2147483647",
         "between 1 and 100; ignored"},
        {"SUB_TRY_INTERVAL = 0", I(subTryInterval), "60", "Value <0> of SUB_TRY_INTERVAL is not a positive"},
    });
}

// A message and a changed field do not always go together. PEND_REASON_UPDATEALL_INTERVAL = x and
// VQB_STOP_ASKING_LICENSES_TO_VQ = maybe pass without a log line, so an empty message in a row
// means a silent read and not necessarily a valid value.
TEST_F(ParamKeywords, ExitRatesPrioritiesAndMetrics) {
    // EXIT_RATE_TYPE is case sensitive: "jobexit" matches nothing and yields the default, which
    // has no trailing blank, while recognised types are stored with one each. A repeated type is
    // dropped silently, but JOBEXIT next to JOBEXIT_NONVQD is dropped with a message. JOB_CWD_TTL
    // accepts 2147483647 itself, whereas limits such as MAX_JOB_NUM stop one lower, that number
    // being their unset value. A repeated name in COMPUTE_UNIT_TYPES loses the whole list, and the
    // "!" after a name is stored with it.
    check({
        {"EXIT_RATE_TYPE = JOBINIT JOBEXIT_NONVQD JOBEXIT", T(exitRateType), "\"JOBINIT JOBEXIT_NONVQD \"",
         "Both <JOBEXIT> and <JOBEXIT_NONVQD> are defined for the keyword EXIT_RATE_TYPE ; ignoring "
         "<JOBEXIT>."},
        {"EXIT_RATE_TYPE = JOBEXIT JOBEXIT", T(exitRateType), "\"JOBEXIT \"", ""},
        {"EXIT_RATE_TYPE = jobexit", T(exitRateType), "\"JOBEXIT_NONVQD\"",
         "No valid exit rate type defined. Using the default type <JOBEXIT_NONVQD>"},
        {"SCHED_METRIC_SAMPLE_PERIOD = 59", I(schedMetricSamplePeriod), "60", ":  Value <59> of"},
        {"SCHED_METRIC_SAMPLE_PERIOD = -5", I(schedMetricSamplePeriod), "60", "invalid value <-5>"},
        {"PEND_REASON_UPDATEALL_INTERVAL = x", I(pendReasonUpdateallInterval), "0", ""},
        {"PEND_REASON_MAX_JOBS = 0", I(pendReasonMaxJobs), "2147483647",
         "job number per user per queue value <0>"},
        {"FL_PENDING_REASON_UPDATE_INTERVAL = 0", I(flPendingReasonUpdateInterval), "0", ""},
        {"GLOBAL_EXIT_RATE = 0", Fl(globalExitRate), "2.14748e+09",
         "Invalid value <0> for key <GLOBAL_EXIT_RATE>"},
        {"GLOBAL_EXIT_RATE = 0.5", Fl(globalExitRate), "0.5", ""},
        {"JOB_PRIORITY_MAPPING_ROUNDING = maybe", I(jobPriorityMappingRounding), "1",
         "JOB_PRIORITY_MAPPING_ROUNDING; not to use symbolic priority"},
        {"REMOVE_HUNG_JOBS_FOR = bogus", T(removeHungJobsForStr), "NULL",
         "Incorrect syntax for REMOVE_HUNG_JOBS_FOR value <bogus>"},
        {"ADVRSV_USER_LIMIT = 10001", I(advrsvUserLimit), "100", "Default value 100 will be used."},
        {"MAX_CONCURRENT_QUERY = 101", I(maxConcurrentQuery), "2147483647",
         std::string(39, ' ') + "do_Param: File"},
        {"MAX_INFO_DIRS = 1025", I(maxInfoDirs), "0", "between 1 and 1024"},
        {"JOB_CWD_TTL = 2147483647", I(jobCwdTtl), "2147483647", ""},
        {"JOB_CWD_TTL = -1", I(jobCwdTtl), "-1",
         "JOB_CWD_TTL must be a non-negative integer between 0 and 2147483647"},
        {"JOB_DISTRIBUTE_ON_HOST = BALANCE", I(jobDistributeOnHost), "2", ""},
        {"JOB_DISTRIBUTE_ON_HOST = spread", I(jobDistributeOnHost), "1", "Default value \"any\" is used"},
        {"VQB_STOP_ASKING_LICENSES_TO_VQ = maybe", I(stopAskingLicensesToVq), "1", ""},
        {"RELEASE_MEM_FOR_SUSP_JOBS = maybe", I(releaseMemForSuspJobs), "0",
         "RELEASE_MEM_FOR_SUSP_JOBS is ignored."},
        {"COMPUTE_UNIT_TYPES = rack rack", T(computeUnitTypes), "NULL",
         "You specified a compute unit type name <rack> more than once for the parameter COMPUTE_UNIT_TYPES"},
        {"COMPUTE_UNIT_TYPES = enclosure rack! cluster", T(computeUnitTypes), "\"enclosure rack! cluster\"",
         ""},
        {"PREEXEC_EXCLUDE_EXIT_VALUES = 1 2\nPREEXEC_EXCLUDE_HOST_EXIT_VALUES = 3",
         T(preexecExcludeHostExitValues), "\"3\"", ""},
    });
}

// The last three rows are about the message or its absence. They read maxJobNum merely as a field
// these keywords do not touch, so it must still hold its unset value.
TEST_F(ParamKeywords, IntegerGroup) {
    // Months are stored from 0, so FY_START = 12 becomes 11. CHUNK_JOB_DURATION is given in
    // minutes and stored in seconds: 35791393 * 60 = 2147483580, and from 35791394 on the field is
    // capped at 2147483646 without a message. A DB_LOAD_INTVAL that is too small is raised to 15
    // and not dropped. The second number of HBD_REFRESH_TIME is the minimum: 400 is cut to 300,
    // and -1 gives 10. For the first number, 301 becomes 300 and a word becomes 5.
    check({
        {"MAX_JOB_MSG_NUM = 0", I(maxJobMsgNum), "0", ""},
        {"MAX_JOB_NUM = 0", I(maxJobNum), "2147483647",
         "Value <0> of MAX_JOB_NUM is not a positive integer between 1 and 2147483646; ignored"},
        {"MAX_JOB_NUM = 99999999999", I(maxJobNum), "2147483647", "Value <99999999999> of MAX_JOB_NUM"},
        {"FY_START = 1", I(fyStart), "0", ""},
        {"FY_START = 12", I(fyStart), "11", ""},
        {"FY_START = 13", I(fyStart), "2147483647", "Value <13> of FY_START is out of bound (1-12); ignored"},
        {"DB_LOAD_INTVAL = 14", I(dbLoadIntval), "15", "is less than 15 minutes; 15 minutes is used"},
        {"CHUNK_JOB_DURATION = 35791393", I(chunkJobDuration), "2147483580", ""},
        {"CHUNK_JOB_DURATION = 35791394", I(chunkJobDuration), "2147483646", ""},
        {"EXCEPT_REPLAY_PERIOD = 30", I(exceptReplayPeriod), "30", ""},
        {"HBD_REFRESH_TIME = 10 400", I(minHbdRefreshTime), "300",
         "minimum HBD_REFRESH_TIME value 400 is not valid. Specify an integer between 0 and 300"},
        {"HBD_REFRESH_TIME = 10 -1", I(minHbdRefreshTime), "10", "minimum HBD_REFRESH_TIME value -1"},
        {"HBD_REFRESH_TIME = 301", I(hbdRefreshTime), "300",
         "HBD_REFRESH_TIME value 301 is not valid. Specify an integer between 5 and 300. Using value 300."},
        {"HBD_REFRESH_TIME = fast", I(hbdRefreshTime), "5", "HBD_REFRESH_TIME value fast is not valid."},
        {"NQS_UPDATE_INTERVAL = 30", I(maxJobNum), "2147483647",
         "do_Param: File" + file() + " in section Parameters ending at line 3: Impossible cases <90>."},
        {"VQB_ENABLE_PJS = 1", I(maxJobNum), "2147483647", ""},
        {"VQB_ENABLE_PJS = 0", I(maxJobNum), "2147483647", "Value <0> of VQB_ENABLE_PJS"},
    });
}

TEST_F(ParamKeywords, GridBrokerModeRefusesSomeKeywords) {
    // The flag belongs to the whole process, so it has to be set back below or later tests would
    // read their sections in this mode. The checks in between do not leave the test on a failure,
    // so the reset is reached.
    setMeshgateExecutionFlag4Lib(1);
    // The keywords refused here leave their fields unset even when the value itself is good, as
    // with 5000000 for MAX_JOBID. For a value that is no number the same keyword says nothing at
    // all.
    check({
        {"MAX_JOBID = 5000000", I(maxJobId), "2147483647",
         "MAX_JOBID is ignored in VQD/ZQ execution cluster"},
        {"MAX_JOBID = abc", I(maxJobId), "2147483647", ""},
        {"RESIZABLE_JOBS = Y", I(resizableJobs), "0", "Ignoring RESIZABLE_JOBS in the Parameters section"},
        {"ENABLE_HOST_INTERSECTION = Y", I(enableHostIntersection), "0",
         "ENABLE_HOST_INTERSECTION is ignored"},
        {"DEFAULT_JOBGROUP = /g", T(defaultJobgroup), "NULL", "Cannot define the job group in the VQD/ZQ"},
    });
    setMeshgateExecutionFlag4Lib(0);
    // RESIZABLE_JOBS works again as soon as the flag is cleared, which shows that the flag is
    // consulted at each read and not remembered from an earlier one.
    check({{"RESIZABLE_JOBS = y", I(resizableJobs), "1", ""}});
}

// The stream file is tested only when the process runs as the first
// administrator.
TEST_F(ParamKeywords, EventStreamFileOfTheAdministrator) {
    const std::string d = dir_.path();
    // No administrator has been set yet, so even a directory is stored as the stream file without
    // complaint. The same line is refused further down, once the process counts as the first
    // administrator.
    check({{"EVENT_STREAM_FILE = " + d, T(eventStreamFile), txt(d.c_str()), ""}});
    clusterInfo ci{};
    // Taking the user id of the running process makes the test independent of the account it runs
    // under.
    int ids[] = {static_cast<int>(getuid())};
    ci.nAdmins = 1;
    ci.adminIds = ids;
    ASSERT_EQ(setAdminIds(&ci), 0);
    // The stream file need not exist, only the directory it is to be created in. For the last row
    // the message names that directory, slash included, not the file.
    check({
        {"EVENT_STREAM_FILE = " + d + "/stream", T(eventStreamFile), txt((d + "/stream").c_str()), ""},
        {"EVENT_STREAM_FILE = " + d, T(eventStreamFile), "NULL",
         "EVENT_STREAM_FILE <" + d + "> is a directory"},
        {"EVENT_STREAM_FILE = /nonexistent/dir/stream", T(eventStreamFile), "NULL",
         "the path </nonexistent/dir/> to EVENT_STREAM_FILE does not exist or has no write permission"},
    });
    // The ids came from local variables of this test, and other tests expect no administrator to
    // be set, so the setting is withdrawn before returning.
    setAdminIds(nullptr);
}

}  // namespace
