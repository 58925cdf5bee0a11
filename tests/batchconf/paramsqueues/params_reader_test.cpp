// The parameters file as a whole: sections, line rules, the keyword order,
// the keywords that end a section, and the result's life cycle.
#include "batchconf/paramsqueues/params_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "batchconf/paramsqueues/param_record.h"
#include "tests/batchconf/paramsqueues/params_fixture.h"

namespace {

using paramsfix::ParamsFile;

TEST_F(ParamsFile, FileWithoutParametersGivesPureDefaults) {
    paramConf *pc = read("# nothing\nBegin Queue\nQUEUE_NAME = q\nEnd Queue\n");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(logged("vqb_readparam: File " + file() +
                     " at line 2: Invalid section name <Queue>; ignoring section"),
              1);
    EXPECT_EQ(logged("vqb_readparam:File " + file() + " at line 4: No valid parameters are read"), 1);
    EXPECT_EQ(vqberrno, 98);
    const parameterInfo &p = *pc->param;
    EXPECT_EQ(p.hbdSleepTime, 2147483647);
    EXPECT_EQ(p.histHours, 2147483648.0f);
    EXPECT_EQ(p.maxUserPriority, -1);
    EXPECT_EQ(p.dbDefaultIntval, 5);
    EXPECT_EQ(p.hbdRefreshTime, 5);
    EXPECT_EQ(p.minHbdRefreshTime, 10);
    EXPECT_EQ(p.dbLoadIntval, 60);
    EXPECT_EQ(p.schedMetricSamplePeriod, 60);
    EXPECT_EQ(p.advrsvUserLimit, 100);
    EXPECT_EQ(p.vcVmjobMemReq, 1024);
    EXPECT_EQ(p.vcVmMemsizeStep, 512);
    EXPECT_EQ(p.vcTimeoutWaitingNbdStart, 1800);
    EXPECT_EQ(p.spareFactor, 1000000.0f);
    EXPECT_EQ(p.autoadjustAtPercent, -1.0f);
    EXPECT_EQ(p.committedRunTimeFactor, 0.0f);
    EXPECT_EQ(p.exceptReplayPeriod, 2147483647);
    EXPECT_EQ(p.noPreemptRunTimePercent, -1);
    EXPECT_EQ(p.jobPriorityOverTimeInterval, -1);
    EXPECT_EQ(p.maxEventStreamFileNumber, 10);
    EXPECT_EQ(p.maxEventStreamSize, 0);
    for (int v : {p.jobPriorityMappingRounding, p.useSuspSlots, p.logRuntimeEstExceeded, p.syncHostStatKio,
                  p.stopAskingLicensesToVq, p.rukSlotbasedVelocitySla})
        EXPECT_EQ(v, 1);
    EXPECT_STREQ(p.defaultResreqOrder, "r15s:pg");
    EXPECT_EQ(p.defaultQueue, nullptr);
    EXPECT_EQ(p.dbHjobCountIntval, 2147483647);
    EXPECT_EQ(p.ignoreHostnameCheck, 0);
}

TEST_F(ParamsFile, ReleasingAFreshRecordLeavesNoText) {
    parameterInfo p;
    initParamRecord(&p);
    freeParamRecord(&p);
    EXPECT_EQ(p.defaultResreqOrder, nullptr);
    EXPECT_EQ(p.hbdRefreshTime, 5);
    freeParamRecord(nullptr);
}

TEST_F(ParamsFile, SectionFramesThatAreNotRead) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"Begin Parameters\nEnd Parameters\n", "do_Param: File %f at line 2: Empty parameters section"},
        {"Begin Parameters\n", "do_Param: File %f at line 1, premature EOF"},
        {"Begin Parameters\nMAX_JOB_NUM = 3\n", "do_Param: File %f at line 2: Incorrect section; ignored"},
        {"Begin\nMAX_JOB_NUM = 3\nEnd\n",
         "vqb_readparam: File %f at line 1: Section name expected after Begin; ignoring section"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        paramConf *pc = read(c.text);
        ASSERT_NE(pc, nullptr);
        std::string msg = c.message;
        msg.replace(msg.find("%f"), 2, file());
        EXPECT_EQ(logged(msg), 1);
        EXPECT_EQ(logged("No valid parameters are read"), 1);
        EXPECT_EQ(pc->param->maxJobNum, 2147483647);
        EXPECT_EQ(vqberrno, 98);
    }
}

TEST_F(ParamsFile, VerticalSectionIsSkippedAndLaterSectionsRead) {
    paramConf *pc = read(
        "Begin Parameters\nMAX_JOB_NUM CLEAN_PERIOD\n3 4\nEnd Parameters\n"
        "Begin Parameters\nCLEAN_PERIOD = 7\nEnd Parameters\n");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(logged("Vertical parameters section is not implemented yet"), 1);
    EXPECT_EQ(pc->param->maxJobNum, 2147483647);
    EXPECT_EQ(pc->param->cleanPeriod, 7);
    EXPECT_EQ(logged("No valid parameters"), 0);
    EXPECT_EQ(vqberrno, 98);
}

TEST_F(ParamsFile, CleanReadLeavesNoError) {
    const parameterInfo &p = section("MAX_JOB_NUM = 10\nDEFAULT_QUEUE = (normal  short)");
    EXPECT_EQ(vqberrno, 0);
    EXPECT_EQ(p.maxJobNum, 10);
    EXPECT_STREQ(p.defaultQueue, "normal  short");
    EXPECT_TRUE(vqtest::syslogSent().empty());
}

TEST_F(ParamsFile, BadLinesAreLoggedAndTheSectionStillRead) {
    const parameterInfo &p = section(
        "MAX_JOB_NUM =\nCLEAN_PERIOD 5\nMAX_JOB_NUMBER = 3\nMAX_RETRY = 1\nmax_retry = 2\nVQB_MANAGER = "
        "admin\n"
        "HBD_SLEEP_TIME = -");
    const std::string f = file();
    EXPECT_EQ(logged("readHvalues_conf: " + f +
                     "(2): null value after keyword MAX_JOB_NUM, section parameters ignoring the line"),
              1);
    EXPECT_EQ(logged("readHvalues_conf: " + f +
                     "(3): missing '=' after keyword CLEAN_PERIOD, section parameters ignoring the line"),
              1);
    EXPECT_EQ(logged("readHvalues_conf: " + f +
                     "(4): bad keyword MAX_JOB_NUMBER in section parameters, ignoring the line"),
              1);
    EXPECT_EQ(
        logged("do_Param: Ignore VQB_MANAGER value <admin>; use MANAGERS  defined in cluster file instead"),
        1);
    EXPECT_EQ(p.maxRetry, 2);  // the later line wins, once
    EXPECT_EQ(logged("HBD_SLEEP_TIME"), 0);
    EXPECT_EQ(p.hbdSleepTime, 2147483647);
    EXPECT_EQ(vqberrno, 98);
}

TEST_F(ParamsFile, OverlongRunIsCutWithOneMessage) {
    const std::string run(5000, 'q');
    const parameterInfo &p = section("DEFAULT_QUEUE = a " + run + " " + run + " b");
    EXPECT_EQ(
        logged("the seriate characters of DEFAULT_QUEUE is too long, the number of seriate characters must "
               "be less than or equal to 4094"),
        1);
    EXPECT_EQ(std::string(p.defaultQueue), "a " + std::string(4094, 'q'));
}

TEST_F(ParamsFile, KeywordsApplyInTableOrder) {
    // EXPIRED_TIME (147) sees HIST_HOURS (13) and ENABLE_HIST_RUN_TIME (69)
    // from anywhere in the section.
    EXPECT_EQ(section("EXPIRED_TIME = 30\nHIST_HOURS = 0\nENABLE_HIST_RUN_TIME = y").expiredTime, 30);
    EXPECT_EQ(logged("EXPIRED_TIME"), 0);
    EXPECT_EQ(section("EXPIRED_TIME = 30").expiredTime, -1);
    EXPECT_EQ(logged("when ENABLE_HIST_RUN_TIME=n or HIST_HOURS!=0, EXPIRED_TIME is ignored."), 1);
    EXPECT_EQ(section("REMOTE_MAX_PREEXEC_RETRY = 7\nMAX_PREEXEC_RETRY = 3").maxPreexecRetry, 7);
    EXPECT_EQ(section("HBD_USE_RUK_MXJ = yes\nENABLE_DEFAULT_RUK_SLA = sc1").hbdUseRukMxj, 1);
    EXPECT_EQ(section("HBD_USE_RUK_MXJ = yes").hbdUseRukMxj, 0);
    EXPECT_EQ(logged("ENABLE_DEFAULT_RUK_SLA is not defined, HBD_USE_RUK_MXJ setting yes ignored"), 1);
    EXPECT_EQ(section("RUNTIME_LOG_INTERVAL = 10\nENABLE_EVENT_STREAM = y").runtimeLogInterval, 10);
    EXPECT_EQ(section("RUNTIME_LOG_INTERVAL = 10\nENABLE_EVENT_STREAM = n").runtimeLogInterval, -1);
    EXPECT_EQ(
        logged("Value of RUNTIME_LOG_INTERVAL will not take effect until ENABLE_EVENT_STREAM is enabled."),
        1);
    EXPECT_EQ(section("DIAGNOSE_LOGDIR = /tmp\nENABLE_DIAGNOSE = query").diagnoseLogdir, std::string("/tmp"));
    const parameterInfo &both = section("RESOURCE_RESERVE_PER_SLOT = N\nSLOT_RESOURCE_RESERVE = Y");
    EXPECT_EQ(both.resourceReservePerSlot, 0);
    EXPECT_EQ(logged("SLOT_RESOURCE_RESERVE and RESOURCE_RESERVE_PER_SLOT are both set"), 1);
    EXPECT_EQ(section("SLOT_RESOURCE_RESERVE = Y").resourceReservePerSlot, 1);
}

TEST_F(ParamsFile, SectionEndingValuesLeaveLaterKeywordsUnapplied) {
    paramConf *pc = read(
        "Begin Parameters\nMAX_EVENT_STREAM_SIZE = 10\nACCT_ARCHIVE_TIME = 25:00\nMAX_JOB_NUM = 4\n"
        "End Parameters\n");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->param->maxJobNum, 4);           // keyword 10, before 89
    EXPECT_EQ(pc->param->maxEventStreamSize, 0);  // keyword 111, after 89
    EXPECT_EQ(pc->param->acctArchiveTime, nullptr);
    EXPECT_EQ(logged("Value <25:00> of ACCT_ARCHIVE_TIME is illegal and ignored. ACCT_ARCHIVE_TIME should be "
                     "changed to hh:mm"),
              1);
    EXPECT_EQ(logged("No valid parameters are read"), 1);

    pc = read(
        "Begin Parameters\nENABLE_DEFAULT_RUK_SLA = x/y\nSLA_TIMER = 5\nMAX_JOB_NUM = 4\nEnd Parameters\n");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->param->maxJobNum, 4);
    EXPECT_EQ(pc->param->slaTimer, -1);
    EXPECT_EQ(pc->param->enableDefaultRukSla, nullptr);
    EXPECT_EQ(logged("ENABLE_DEFAULT_RUK_SLA contains illegal character '/', default SLA is not set."), 1);
    EXPECT_EQ(vqberrno, 98);
}

TEST_F(ParamsFile, ArchiveTimeWarningLeavesItsOwnNumber) {
    const parameterInfo &p = section("ACCT_ARCHIVE_TIME = 1:30:45");
    EXPECT_STREQ(p.acctArchiveTime, "01:30");
    EXPECT_EQ(vqberrno, 36);
    EXPECT_EQ(
        logged("ACCT_ARCHIVE_TIME should be changed to hh:mm <hh is between 0 and 23 ; mm is between 0 and "
               "59> format. 45 in ACCT_ARCHIVE_TIME is ignored."),
        1);
}

TEST_F(ParamsFile, LaterSectionsOverwriteAndCallsReplaceTheRecord) {
    paramConf *pc = read(
        "Begin Parameters\nMAX_JOB_NUM = 1\nPREEMPT_FOR = GROUP_MAX\nSWRUN_MAX_RUNTIME = 100\nEnd "
        "Parameters\n"
        "Begin Parameters\nMAX_JOB_NUM = 2\nPREEMPT_FOR = USER_JLP\nSWRUN_MAX_RUNTIME = 300\nEnd "
        "Parameters\n");
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->param->maxJobNum, 2);
    EXPECT_EQ(pc->param->preemptFor, 1 | 4);
    EXPECT_EQ(pc->param->swrunMaxRuntime, 100);  // an earlier section's value stands
    EXPECT_EQ(vqberrno, 0);
    paramConf *again = read("Begin Parameters\nDEFAULT_QUEUE = q2\nEnd Parameters\n");
    EXPECT_EQ(again, pc);  // the same holder, a new record
    EXPECT_EQ(again->param->maxJobNum, 2147483647);
    EXPECT_STREQ(again->param->defaultQueue, "q2");
    EXPECT_EQ(getSchMetricsSamplePeriod(), 60);
}

TEST_F(ParamsFile, NoHandleGivesNull) {
    EXPECT_EQ(vqb_readparam(nullptr), nullptr);
    EXPECT_EQ(vqberrno, 97);
    EXPECT_EQ(logged("vqb_readparam: conf is Null"), 1);
}

TEST_F(ParamsFile, RefreshFlagClearsOnlyOnAValidMinimum) {
    section("HBD_REFRESH_TIME = 10 400");
    EXPECT_EQ(isDefMinHbdRefreshTime(), 1);
    section("HBD_REFRESH_TIME = 10 20");
    EXPECT_EQ(isDefMinHbdRefreshTime(), 0);
    section("HBD_REFRESH_TIME = 10");
    EXPECT_EQ(isDefMinHbdRefreshTime(), 0);
}

TEST_F(ParamsFile, ProcessWideSettingsOutliveTheRead) {
    section("DEFAULT_RESREQ_ORDER = (  r1m:ut  )\nVQB_CLEAN_PDONE_TIMEOUT = 719\nVQB_SYNC_HOST_STAT_KIO = n");
    EXPECT_STREQ(config_resreq_order, "r1m:ut");
    EXPECT_EQ(cleanTimeoutJobWait4PDone, 719);
    EXPECT_EQ(appendSyncHostStatMsgForTarvo, 1);
    const parameterInfo &p = section("MAX_JOB_NUM = 3");
    EXPECT_STREQ(config_resreq_order, "r1m:ut");
    EXPECT_EQ(cleanTimeoutJobWait4PDone, 719);
    EXPECT_STREQ(p.defaultResreqOrder, "r15s:pg");
    section("DEFAULT_RESREQ_ORDER = (   )\nVQB_CLEAN_PDONE_TIMEOUT = 720\nCLEAN_PERIOD_DONE = 9");
    EXPECT_EQ(config_resreq_order, nullptr);
    EXPECT_EQ(cleanTimeoutJobWait4PDone, 0);
    EXPECT_EQ(logged("do_Param defined in vqb.params should be larger than 0 and less than 720"), 1);
}

}  // namespace

namespace {

TEST(StripMsUnit, CutsAtTheUnit) {
    struct Case {
        const char *text;
        int result;
        const char *after;
    } cases[] = {
        {"500ms", 1, "500"}, {"500 ms", 1, "500"}, {"30", 2, "30"}, {"5 ms 7", 1, "5"}, {"ms", 1, ""},
    };
    for (const Case &c : cases) {
        std::string v = c.text;
        EXPECT_EQ(stripMsUnit(v.data()), c.result) << c.text;
        EXPECT_STREQ(v.c_str(), c.after);
    }
    EXPECT_EQ(stripMsUnit(nullptr), -1);
}

}  // namespace
