// The request record's tables and texts: supported actions per object kind,
// the texts of kinds and actions, the key lists with their value types, and
// copies of requests.
#include "batchconf/liveconf/live_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The cast lets a literal stand in a field that is not const. The request only borrows the text,
// so it must not be written to or passed to LiC_freeLiveConfReq.
liveConfRequest request(int action, int kind, const char *identity = "x") {
    return liveConfRequest{action, kind, const_cast<char *>(identity), nullptr, nullptr, 0};
}

// One string for each kind, one digit for each action: 0 addmember, 1 rmmember, 2 update, 3
// create, 4 delete. Kind 2, a host, reads "0011000": it can be updated and created, but not
// deleted.
TEST(LiveRequest, SupportedActionsFollowTheTableAndCode5ReadsDelete) {
    const char *rows[] = {"0010000", "1111100", "0011000", "1110000", "0000000",
                          "1110000", "1111100", "0000000", "0000000", "1110000",
                          "1111100", "0011100", "1111100", "1111100", "1111100"};
    for (int kind = 0; kind < LIVECONF_NUM_OBJECT_TYPES; kind++)
        for (int action = 0; action < 5; action++)
            EXPECT_EQ(LiC_getObjectActions(kind, action), rows[kind][action] - '0') << kind << "/" << action;
    for (int kind = 0; kind < LIVECONF_NUM_OBJECT_TYPES; kind++) {
        // Code 5 gives the answer of column 4, not of the row's own column 5, which is 0
        // throughout. Code 6 is supported for no kind.
        EXPECT_EQ(LiC_getObjectActions(kind, 5), LiC_getObjectActions(kind, 4)) << kind;
        EXPECT_EQ(LiC_getObjectActions(kind, 6), 0) << kind;
    }
}

// Kinds 2 and 14 share the text "host" but not the word for action 3, which is "add" for one and
// "create" for the other, so the action text needs the kind as well. Kinds run from 0 to 14, and a
// number on either side reads "unknown".
TEST(LiveRequest, TextsOfKindsAndActions) {
    EXPECT_STREQ(LiC_dumpObjectType(2), "host");
    EXPECT_STREQ(LiC_dumpObjectType(14), "host");
    EXPECT_STREQ(LiC_dumpObjectType(11), "advance reservation");
    EXPECT_STREQ(LiC_dumpObjectType(15), "unknown");
    EXPECT_STREQ(LiC_dumpObjectType(-1), "unknown");
    EXPECT_STREQ(LiC_dumpActions(3, 2), "add");
    EXPECT_STREQ(LiC_dumpActions(3, 14), "create");
    // Code 5 is accepted as delete but has no text of its own, so a refusal of it says "unknown".
    EXPECT_STREQ(LiC_dumpActions(5, 1), "unknown");
    EXPECT_STREQ(LiC_dumpActions(6, 0), "disable");
    EXPECT_STREQ(LiC_dumpActions(1, 0), "rmmember");
}

// Action 5 on kind 1 reads column 4 of "1111100" and passes; on kind 2 the same column is 0 and
// the refusal is written. Action 7 and kind 15 lie outside the table and get the general text,
// with no names in it.
TEST(LiveRequest, CheckObjectActionsAppendsTheRefusal) {
    struct Case {
        int action, kind, result;
        const char *text;
    } cases[] = {
        {5, 1, 1, ""},
        {5, 2, 0, "Live reconfiguration does not support <unknown> for the object <host> "},
        {6, 5, 0, "Live reconfiguration does not support <disable> for the object <queue> "},
        {3, 0, 0, "Live reconfiguration does not support <create> for the object <user> "},
        {7, 0, 0, "invalid Live Reconfig Request"},
        {0, 15, 0, "invalid Live Reconfig Request"},
    };
    for (const Case &c : cases) {
        char msg[4096] = "";
        liveConfRequest req = request(c.action, c.kind);
        EXPECT_EQ(LiC_checkObjectActions(&req, msg), c.result) << c.action << "/" << c.kind;
        EXPECT_STREQ(msg, c.text) << c.action << "/" << c.kind;
        // The message is optional, and leaving it out does not change the answer.
        EXPECT_EQ(LiC_checkObjectActions(&req, nullptr), c.result);
    }
    EXPECT_EQ(LiC_checkObjectActions(nullptr, nullptr), 0);
}

// A new list carries each key's value type in the position field and has no values yet. Order
// matters as well as content, since other code reaches keys by index, such as 1 for MAX_JOBS in
// the user list.
TEST(LiveRequest, KeyListsHaveTheirKeysTypesAndNoValues) {
    struct Case {
        confKeyEnt *(*init)(void);
        std::vector<std::pair<const char *, int>> keys;
    } cases[] = {
        {LiC_init_user_keylist,
         {{"USER_NAME", 0}, {"MAX_JOBS", 0x10}, {"JL/P", 0x10}, {"MAX_PEND_JOBS", 0x10}}},
        {LiC_init_queue_keylist,
         {{"QUEUE_NAME", 0},
          {"UJOB_LIMIT", 0x10},
          {"PJOB_LIMIT", 0x10},
          {"QJOB_LIMIT", 0x10},
          {"HJOB_LIMIT", 0x10},
          {"FAIRSHARE", 0x95},
          {"USERS", 0},
          {"ADMINISTRATORS", 0}}},
        {LiC_init_usergroup_keylist,
         {{"USER_NAME", 0},
          {"MAX_JOBS", 0x10},
          {"JL/P", 0x10},
          {"MAX_PEND_JOBS", 0x10},
          {"GROUP_NAME", 0},
          {"GROUP_MEMBER", 0},
          {"USER_SHARES", 0x96},
          {"GROUP_ADMIN", 0x8050}}},
        {LiC_init_hostgroup_keylist,
         {{"GROUP_NAME", 0},
          {"GROUP_MEMBER", 0},
          {"CONDENSE", 0},
          {"GROUP_TYPE", 0},
          {"GROUP_ADMIN", 0x8040}}},
        {LiC_init_guarpool_keylist, {{"NAME", 0}, {"DISTRIBUTION", 0x1e}}},
        {LiC_init_sla_keylist, {{"NAME", 0}, {"ACCESS_CONTROL", 0}, {"AUTO_ATTACH", 0}, {"USER_GROUP", 0}}},
        {LiC_init_AdvRsv_keylist, {{"NAME", 0}, {"-g", 0}}},
        {LiC_init_ARPolicy_keylist, {{"NAME", 0}, {"USERS", 0}, {"HOSTS", 0}, {"TIME_WINDOW", 0}}},
        {LiC_init_hp_keylist, {{"HPART_NAME", 0}, {"USER_SHARES", 0x5}}},
        {LiC_init_computeunit_keylist,
         {{"GROUP_NAME", 0}, {"GROUP_MEMBER", 0}, {"CONDENSE", 0}, {"GROUP_TYPE", 0}, {"ADMIN", 0x40}}},
    };
    for (const Case &c : cases) {
        confKeyEnt *list = c.init();
        ASSERT_NE(list, nullptr);
        size_t i = 0;
        // The list carries no count: an entry with a null key ends it.
        for (; list[i].key != nullptr; i++) {
            // Stops the test before the expected keys are read past their end when a list is
            // longer than they are. A list that is too short is caught by the count after the
            // loop.
            ASSERT_LT(i, c.keys.size()) << c.keys[0].first;
            EXPECT_STREQ(list[i].key, c.keys[i].first);
            EXPECT_EQ(list[i].position, c.keys[i].second) << list[i].key;
            EXPECT_EQ(list[i].val, nullptr);
        }
        EXPECT_EQ(i, c.keys.size()) << c.keys[0].first;
        LiC_freeKeyList(list);
    }
}

// These two lists are compared by index with their names, then a few types are sampled: 15 is MEM
// and 24 is RESOURCE.
TEST(LiveRequest, LongKeyListsKeepTheirPositions) {
    const char *limit[] = {
        "NAME",           "QUEUES",   "PER_QUEUE",           "USERS",        "PER_USER",        "HOSTS",
        "PER_HOST",       "PROJECTS", "PER_PROJECT",         "LIC_PROJECTS", "PER_LIC_PROJECT", "CLUSTERS",
        "PER_CLUSTER",    "SLOTS",    "SLOTS_PER_PROCESSOR", "MEM",          "MEM_PERCENTAGE",  "TMP",
        "TMP_PERCENTAGE", "SWP",      "SWP_PERCENTAGE",      "JOBS",         "FWD_SLOTS",       "LICENSE",
        "RESOURCE"};
    const char *host[] = {"HOST_NAME", "MXJ",      "JL/U",  "EXIT_RATE", "io",     "it",       "ls",
                          "mem",       "pg",       "r15s",  "r1m",       "r15m",   "swp",      "tmp",
                          "ut",        "hostname", "model", "type",      "server", "RESOURCES"};
    confKeyEnt *l = LiC_init_limit_keylist();
    confKeyEnt *h = LiC_init_host_keylist();
    for (int i = 0; i < 25; i++) EXPECT_STREQ(l[i].key, limit[i]);
    // The end mark has to follow the last key directly, or a walk over the list would not stop
    // there.
    EXPECT_EQ(l[25].key, nullptr);
    EXPECT_EQ(l[15].position, 0x30);
    EXPECT_EQ(l[24].position, 0x6);
    for (int i = 0; i < 20; i++) EXPECT_STREQ(h[i].key, host[i]);
    EXPECT_EQ(h[20].key, nullptr);
    int n = 0;
    // The action table has one row for each key, in the order of the key list, so row 13 is SLOTS
    // because key 13 is. A key added to or moved in one has to be changed in the other too.
    const liveKeyActions *ka = LiC_getLimitKeyActions(&n);
    EXPECT_EQ(n, 25);
    EXPECT_EQ(ka[0][4], 1);  // NAME: delete only
    EXPECT_EQ(ka[0][2], 0);
    EXPECT_EQ(ka[13][0], 0);  // SLOTS: no addmember
    EXPECT_EQ(ka[24][0], 1);  // RESOURCE: addmember
    LiC_getHostKeyActions(&n);
    EXPECT_EQ(n, 20);
    LiC_freeKeyList(l);
    LiC_freeKeyList(h);
}

// The copy owns its texts. A null text becomes an empty one, so readers of a copy need no null
// check, and the sequence number 9 is not carried over but starts again at 0.
TEST(LiveRequest, CopyKeepsKindAndActionAndTurnsNullIntoEmpty) {
    char id[] = "q1";
    liveConfRequest req{2, 5, id, nullptr, nullptr, 9};
    liveConfRequest *copy = LiC_copyLiveConfReq(&req);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->actions, 2);
    EXPECT_EQ(copy->object_type, 5);
    EXPECT_STREQ(copy->identity, "q1");
    // Compares the addresses, not the texts: the copy must not share the caller's array, which was
    // never allocated and cannot be freed.
    EXPECT_NE(copy->identity, id);
    EXPECT_STREQ(copy->key_value, "");
    EXPECT_STREQ(copy->comments, "");
    EXPECT_EQ(copy->seq_number, 0);
    LiC_freeLiveConfReq(copy);
    EXPECT_EQ(LiC_copyLiveConfReq(nullptr), nullptr);

    confKeyEnt list[] = {{"A", const_cast<char *>("1"), 4}, {"B", nullptr, 0}, {nullptr, nullptr, 0}};
    // The count leaves out the end mark, yet the copy has one at index 2. Unlike in a request, a
    // null value stays null here, because it means that the key is not set.
    confKeyEnt *k = LiC_copyKeyList(list, 2);
    EXPECT_STREQ(k[0].val, "1");
    EXPECT_EQ(k[0].position, 4);
    EXPECT_EQ(k[1].val, nullptr);
    EXPECT_EQ(k[2].key, nullptr);
    LiC_freeKeyList(k);
}

}  // namespace
