// The result set: requests recorded in order, copied whole, dropped one by
// one or all at once, and the done value derived from the final codes.
#include "batchconf/liveconf/result_set.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the list that records live reconfiguration requests and the codes that sum up their
// outcome. Requests are appended as copies, looked up from the front and removed singly or
// together. The list hangs on a global pointer, so the fixture creates it for each test and sets
// the pointer to null after destroying it; otherwise the next creation, which drops the entries of
// an existing list, would work on freed memory. The tests of done values and supported actions
// need no list.
class ResultSet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LiC_createResultList("resultSet"), 0); }
    void TearDown() override {
        listDestroy(LiC_Psis_ResultSet, LiC_freeResultSetEnt);
        LiC_Psis_ResultSet = nullptr;
    }
};

TEST_F(ResultSet, RecordCopiesTheRequestAndKeepsTheOrder) {
    char id[] = "g1", kv[] = "GROUP_MEMBER=u1";
    liveConfRequest req{LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, id, kv, nullptr, 42};
    resultSetEnt *a = LiC_recordReq(&req);
    ASSERT_NE(a, nullptr);
    id[0] = 'x';  // the entry holds its own copy
    EXPECT_STREQ(a->request.identity, "g1");
    EXPECT_STREQ(a->request.key_value, "GROUP_MEMBER=u1");
    // The null comment of the request becomes an empty string, so readers of an entry need no null
    // check.
    EXPECT_STREQ(a->request.comments, "");
    // The request's own number, 42, is not carried over.
    EXPECT_EQ(a->request.seq_number, 0);
    EXPECT_EQ(a->request.actions, LIVECONF_ACT_ADDMEMBER);
    EXPECT_EQ(a->request.object_type, LIVECONF_OBJ_USERGROUP);
    EXPECT_EQ(a->time, 0);
    EXPECT_EQ(a->user, nullptr);
    EXPECT_EQ(a->numResult, 0);

    liveConfRequest other{LIVECONF_ACT_DELETE, LIVECONF_OBJ_LIMIT, nullptr, nullptr, nullptr, 0};
    resultSetEnt *b = LiC_recordReq(&other);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->request.identity, "");
    // The front of the list is the oldest request; recording b did not change it.
    EXPECT_EQ(LiC_getEntFromResultSet(), a);
    // This drops b, the newest entry, and leaves a in place.
    LiC_rmLastReqFromResultSet();
    EXPECT_EQ(LiC_Psis_ResultSet->numEnts, 1);
    LiC_rmReqFromResultSet(a);
    EXPECT_EQ(LiC_getEntFromResultSet(), nullptr);
    LiC_rmLastReqFromResultSet();  // empty: nothing happens
    EXPECT_EQ(LiC_recordReq(nullptr), nullptr);
}

TEST_F(ResultSet, CreatingAgainDropsPendingEntries) {
    liveConfRequest req{LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, nullptr, nullptr, nullptr, 0};
    ASSERT_NE(LiC_recordReq(&req), nullptr);
    ASSERT_NE(LiC_recordReq(&req), nullptr);
    // Creating the list while two requests are pending discards them and takes the new name.
    ASSERT_EQ(LiC_createResultList("again"), 0);
    EXPECT_EQ(LiC_Psis_ResultSet->numEnts, 0);
    EXPECT_STREQ(LiC_Psis_ResultSet->name, "again");
}

TEST(DoneFlags, FinalCodesGiveTheDoneValue) {
    // Codes 1 and 4 give 1, codes 2 and 5 give 2, and 3 and -1 give -1. Code 0 adds nothing: {0,
    // 3} still gives -1.
    struct Case {
        int codes[2];
        int done;
    } cases[] = {
        {{1, 0}, 1},  {{4, 0}, 1},   {{2, 0}, 2}, {{5, 0}, 2},
        {{0, 3}, -1}, {{-1, 0}, -1}, {{1, 2}, 2},  // a failure outweighs a success
    };
    for (const Case &c : cases) {
        // Codes accumulate in the entry's flags, so each row starts with a zeroed one.
        resultSetEnt ent{};
        for (int code : c.codes) LiC_setQzliveDoneFlags(&ent, code);
        EXPECT_EQ(LiC_getQzliveDoneFlags(&ent), c.done) << c.codes[0] << "," << c.codes[1];
    }
    resultSetEnt ent{};
    LiC_setResultEntFail(&ent);
    EXPECT_EQ(ent.doneFlags, RESULT_FAILED);
    EXPECT_EQ(LiC_getQzliveDoneFlags(&ent), -1);
}

TEST(SupportedActions, FollowTheTable) {
    EXPECT_EQ(LiC_isObjectSupportAction(LIVECONF_OBJ_USERGROUP, LIVECONF_ACT_ADDMEMBER), 1);
    EXPECT_EQ(LiC_isObjectSupportAction(LIVECONF_OBJ_USER, LIVECONF_ACT_CREATE), 0);
    // Kinds end at 14, so 15 is out of range; it and the negative action are answered with 0, like
    // an unsupported action.
    EXPECT_EQ(LiC_isObjectSupportAction(15, 0), 0);
    EXPECT_EQ(LiC_isObjectSupportAction(0, -1), 0);
}

}  // namespace
