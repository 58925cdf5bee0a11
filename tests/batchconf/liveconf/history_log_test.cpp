// History records: what a finished request hands to the daemon's writer,
// the history failure state and its texts.
#include "batchconf/liveconf/history_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/wire/auth_block.h"
#include "tests/batchconf/liveconf/engine_driver.h"

namespace {

using vqtest::EngineDriver;

const char kUsers[] =
    "Begin UserGroup\n"
    "GROUP_NAME GROUP_MEMBER USER_SHARES\n"
    "g1 (u1 u2) ()\n"
    "End UserGroup\n";
const char kQueues[] =
    "Begin Queue\n"
    "QUEUE_NAME = normal\n"
    "USERS = u1 u2 u3 \\\n"
    "        u4\n"
    "End Queue\n";

class History : public ::testing::Test {
protected:
    EngineDriver d;
    void SetUp() override { d.start({{"vqb.users", kUsers}, {"vqb.queues", kQueues}}); }
};

TEST_F(History, MemberActionIsRecordedAsUpdateWithTheValueNowInTheFile) {
    vqdAuth auth{};
    snprintf(auth.userName, sizeof(auth.userName), "%s", "admin");
    LiC_setCaller(&auth);
    LiC_setEffectiveTime(1700000000);
    ASSERT_EQ(d.request(LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u3"), 0);
    ASSERT_EQ(d.history.size(), 1u);
    const vqtest::HistRecord &r = d.history[0];
    EXPECT_EQ(r.actions, LIVECONF_ACT_ADDMEMBER);  // the request as sent
    EXPECT_EQ(r.identity, "g1");
    EXPECT_EQ(r.user, "admin");
    EXPECT_EQ(r.version, "10.1");
    EXPECT_EQ(r.time, 1700000000);
    EXPECT_EQ(r.done, 1);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0].object, LIVECONF_OBJ_USERGROUP);
    EXPECT_EQ(r.results[0].actions, LIVECONF_ACT_UPDATE);
    EXPECT_EQ(r.results[0].identity, "g1");
    EXPECT_EQ(r.results[0].keyValues, "GROUP_MEMBER=u1 u2 u3");
    EXPECT_EQ(r.results[0].impactedFile, "vqb.users");
    EXPECT_EQ(LiC_getEntFromResultSet(), nullptr);  // dropped once written
}

TEST_F(History, KeyValuesLeaveOutNameKeysAndMarkVanishedValues) {
    ASSERT_EQ(d.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_NAME=g1"), 0);
    ASSERT_EQ(d.request(LIVECONF_ACT_RMMEMBER, LIVECONF_OBJ_QUEUE, "normal", "USERS=u1 u2 u3 u4"), 0);
    ASSERT_EQ(d.history.size(), 2u);
    EXPECT_EQ(d.history[0].results[0].keyValues, "");
    EXPECT_EQ(d.history[1].results[0].keyValues, "USERS=-");
    EXPECT_EQ(d.history[1].results[0].impactedFile, "vqb.queues");
}

TEST_F(History, ContinuationsAreTakenOutOfRecordedValues) {
    char *v = LiC_queryItemAttrValue4Hist(LIVECONF_OBJ_QUEUE, "normal", "USERS");
    EXPECT_STREQ(v, "u1 u2 u3 u4");
    free(v);
    EXPECT_EQ(LiC_queryItemAttrValue4Hist(LIVECONF_OBJ_QUEUE, "normal", "HOSTS"), nullptr);
}

TEST_F(History, ResultsOfOneCommandShareAnEntry) {
    liveConfRequest req{
        LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USERGROUP, const_cast<char *>("g1"), nullptr, nullptr, 0};
    resultSetEnt *ent = LiC_recordReq(&req);
    ASSERT_NE(ent, nullptr);
    confKeyEnt none[1] = {{nullptr, nullptr, 0}};
    ASSERT_EQ(LiC_collectResults(nullptr, &req, none, 200, "first"), 0);
    ASSERT_EQ(LiC_collectResults(ent, &req, none, 100, "second"), 0);
    EXPECT_EQ(ent->time, 200);
    EXPECT_STREQ(ent->user, "first");
    EXPECT_EQ(ent->numResult, 2);
    EXPECT_EQ(LiC_logHistroy(), 0);
    ASSERT_EQ(d.history.size(), 1u);
    EXPECT_EQ(d.history[0].done, -1);  // never marked
    EXPECT_EQ(d.history[0].results.size(), 2u);
}

TEST_F(History, CreateOfAHostRecordsTheRequestedValues) {
    liveConfRequest req{
        LIVECONF_ACT_CREATE, LIVECONF_OBJ_HOST2, const_cast<char *>("h9"), nullptr, nullptr, 0};
    ASSERT_NE(LiC_recordReq(&req), nullptr);
    char empty[] = "", two[] = "2";
    confKeyEnt keys[] = {{"HOST_NAME", const_cast<char *>("h9"), 0},
                         {"MXJ", two, 0},
                         {"r1m", empty, 0},
                         {nullptr, nullptr, 0}};
    EXPECT_EQ(LiC_collectResults(nullptr, &req, keys, 0, nullptr), -1);  // no kind 14 registered
    resultSetEnt *ent = LiC_getEntFromResultSet();
    EXPECT_EQ(ent->results[0].keyValues, std::string("HOST_NAME=h9; MXJ=2; r1m=-"));
    EXPECT_TRUE(ent->doneFlags & RESULT_FAILED);
    EXPECT_EQ(LiC_checkPersistFail(), 1);
}

TEST_F(History, WriterFailureStaysUntilCleared) {
    d.writerResult = -1;
    EXPECT_EQ(d.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u1"), -1);
    EXPECT_EQ(LiC_checkHistFailed(), HIST_FAIL_WRITE);
    d.writerResult = 0;
    EXPECT_EQ(d.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u2"), -1);
    EXPECT_EQ(d.history.size(), 2u);  // still offered to the writer
    LiC_setHistFailed(HIST_FAIL_NONE);
    EXPECT_EQ(d.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=u3"), 0);
}

TEST(HistoryState, WithoutWriterTheEntryIsDropped) {
    LiC_resetHistoryState();
    ASSERT_EQ(LiC_createResultList("r"), 0);
    liveConfRequest req{LIVECONF_ACT_DELETE, LIVECONF_OBJ_LIMIT, nullptr, nullptr, nullptr, 0};
    ASSERT_NE(LiC_recordReq(&req), nullptr);
    EXPECT_EQ(LiC_logHistroy(), 0);
    EXPECT_EQ(LiC_getEntFromResultSet(), nullptr);
    EXPECT_EQ(LiC_logHistroy(), 0);  // empty result set
    LiC_resetHistoryState();
}

int okWriter(const liveConfRequest *, const char *, time_t, const char *, const liveConfResult *, int, int) {
    return 0;
}

TEST(HistoryState, SettingsAndTexts) {
    LiC_resetHistoryState();
    EXPECT_EQ(LiC_registerLogHistFunc(okWriter), 0);
    EXPECT_EQ(LiC_registerLogHistFunc(nullptr), -1);
    EXPECT_EQ(LiC_Psis_logHistRec, okWriter);
    EXPECT_EQ(LiC_setCaller(nullptr), -1);
    LiC_setHistVersion("1234567890123456");
    EXPECT_STREQ(LiC_Psis_logVersion, "12345678901");

    char buf[128] = "x";
    LiC_getHistFailedString(buf, sizeof(buf), "/h");
    EXPECT_STREQ(buf, "");
    LiC_setHistFailed(HIST_FAIL_WRITE);
    LiC_getHistFailedString(buf, 10, "/h");
    EXPECT_STREQ(buf, "Live reco");
    LiC_getHistFailedString(buf, sizeof(buf), "/h");
    EXPECT_STREQ(buf, "Live reconfiguration disabled because of history recording failure.");
    LiC_setHistFailed(HIST_FAIL_ACCESS);
    LiC_getHistFailedString(buf, sizeof(buf), "/var/h");
    EXPECT_STREQ(buf, "Live reconfiguration cannot access history file </var/h>");
    strcpy(buf, "kept");
    LiC_getHistFailedString(buf, 0, "/h");
    LiC_getHistFailedString(buf, sizeof(buf), nullptr);
    EXPECT_STREQ(buf, "kept");
    LiC_resetHistoryState();
}

TEST(HistoryState, HistoryFilePermission) {
    LiC_resetHistoryState();
    vqtest::TempDir dir;
    LiC_setHistFailed(HIST_FAIL_WRITE);
    LiC_checkHistFilePermission("");
    EXPECT_EQ(LiC_checkHistFailed(), HIST_FAIL_WRITE);  // nothing checked
    LiC_checkHistFilePermission(dir.file("absent").c_str());
    EXPECT_EQ(LiC_checkHistFailed(), HIST_FAIL_NONE);
    LiC_checkHistFilePermission(dir.path().c_str());  // exists, cannot be opened for writing
    EXPECT_EQ(LiC_checkHistFailed(), HIST_FAIL_ACCESS);
    LiC_checkHistFilePermission(dir.write("hist", "").c_str());
    EXPECT_EQ(LiC_checkHistFailed(), HIST_FAIL_NONE);
}

TEST(HistoryState, PairsAndBlanks) {
    char *text = nullptr;
    ASSERT_EQ(LiC_setKeyValues(&text, "A", "1"), 0);
    ASSERT_EQ(LiC_setKeyValues(&text, "B", "x y"), 0);
    EXPECT_STREQ(text, "A=1; B=x y");
    EXPECT_EQ(LiC_setKeyValues(&text, nullptr, "1"), -1);
    EXPECT_STREQ(text, "A=1; B=x y");
    free(text);
    for (char c : std::string(" \t\n\v\f\r")) EXPECT_EQ(LiC_isBadCharInValue4Hist(c), 1);
    for (char c : std::string("a\\-_\b")) EXPECT_EQ(LiC_isBadCharInValue4Hist(c), 0);
}

}  // namespace
