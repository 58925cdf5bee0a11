// The request-side checks per object kind: the dispatcher with its action
// rules, the numeric and name checks of users, groups, queues, pools, hosts
// and limits.
#include "batchconf/liveconf/request_checks.h"

#include <gtest/gtest.h>
#include <pwd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/core/batch_errno.h"
#include "batchconf/liveconf/host_limit_checks.h"

namespace {

// Checks how a live reconfiguration request is vetted before it is sent: by the dispatcher, which
// picks the rules for the object kind and action, and by the checkers for single kinds called
// directly. A request's key-value string becomes a key list whose slots have fixed positions, and
// the checkers read those slots and write their complaints into a message buffer. Most tests are
// tables of input and exact message. The slot numbers in them depend on the order of the key list
// of that kind.
struct Outcome {
    int result;
    std::string msg;
    int err;
};

// Runs one request through the dispatcher and gathers its three results: return code, message and
// error number. The request holds heap copies, as its fields are not const, and the key list is
// freed whether or not the check passed.
Outcome run(int action, int kind, const char *identity, const char *kv) {
    liveConfRequest req{action,  kind, identity ? strdup(identity) : nullptr, kv ? strdup(kv) : nullptr,
                        nullptr, 0};
    confKeyEnt *keys = nullptr;
    char msg[4096] = "";
    // The error number is global and would otherwise still hold the value of an earlier case.
    vqberrno = 0;
    int r = LiC_parseCheckKeyValues(&req, &keys, 1, msg);
    Outcome o{r, msg, vqberrno};
    LiC_freeKeyList(keys);
    free(req.identity);
    free(req.key_value);
    return o;
}

TEST(RequestChecks, PerKindAndAction) {
    const std::string h256(256, 'h'), h255(255, 'h');
    // Numbers stop one short of the largest int: 2147483646 passes and 2147483647 is out of range,
    // while 2147483648 doesn't fit an int and gets a different message. A "#" in the object name
    // is refused for action 3 but passes for action 2, so existing names can still be addressed.
    // Likewise "h*" as a host group member is refused for action 0 and accepted for action 2. When
    // two queue values are bad, both complaints appear, joined by "; ".
    struct Case {
        int action, kind;
        const char *identity, *kv;
        int result;
        const char *msg;
    } cases[] = {
        {2, 1, "ug1", "", 0, ""},
        {2, 3, "hg1", nullptr, 0, ""},
        {2, 5, "q1", "", -1, "Key-value string required."},
        {2, 0, "u1", "MAX_JOBS=2147483647", -1,
         "<2147483647> for keyword <MAX_JOBS> must be a valid value between 0 and 2147483646"},
        {2, 0, "u1", "MAX_JOBS=2147483646;MAX_PEND_JOBS=0", 0, ""},
        {2, 0, "u1", "MAX_JOBS=-1", -1, "<-1> is not valid value for the key <MAX_JOBS>"},
        {2, 0, "u1", "JL/P=x", -1, "<x> is not valid value for the key <JL/P>"},
        {2, 0, "u1", "JL/P=2147483648", -1, "<2147483648> is not a valid value for keyword <JL/P>"},
        {2, 0, "u1", "MAX_JOBS=1#", -1, "Key-value string contains special character \"#\" "},
        {3, 1, "g#1", "GROUP_MEMBER=u1", -1, "Cannot create or add an object with special character \"#\" "},
        {2, 1, "g#1", "GROUP_MEMBER=u1", 0, ""},
        {4, 6, "l1", nullptr, 0, ""},
        {5, 6, "l1", nullptr, 0, ""},
        {3, 6, "l1", "", 0, ""},
        {3, 2, h255.c_str(), nullptr, 0, ""},
        {3, 2, h256.c_str(), nullptr, -1, "Host name longer than the maximum allowed length 255"},
        {2, 3, "hg1", "GROUP_MEMBER=h1 h2 h1", -1, "<hg1> contains duplicate items <h1>"},
        {0, 3, "hg1", "GROUP_MEMBER=h*", -1,
         "Cannot specify a group member with special character \"[\", \"]\", \"*\" or \"@\""},
        {2, 3, "hg1", "GROUP_MEMBER=h*", 0, ""},
        {2, 3, "hg1", "GROUP_MEMBER=h@c", -1, "Cannot specify a group member with special character \"@\""},
        {2, 9, "p1", "DISTRIBUTION=[p1, 50%] [p2, 30]", 0, ""},
        {2, 9, "p1", "DISTRIBUTION=[p1, 150%]", -1, "<[p1, 150%]> in <DISTRIBUTION> cannot exceed 100%"},
        {2, 5, "q1", "UJOB_LIMIT=x;HJOB_LIMIT=2147483647", -1,
         "<x> is not valid value for the key <UJOB_LIMIT>; HJOB_LIMIT value <2147483647> is not a "
         "non-negative "
         "integer between 0 and 2147483646"},
        {2, 5, "q1", "PJOB_LIMIT=2147483648", -1,
         "PJOB_LIMIT value <2147483648> is not a non-negative float number between 0.00 and 2147483648.00"},
        {2, 5, "q1", "user_shares=1", -1, "Key-value string contains unknown keyword <user_shares>"},
        {2, 5, "q1", "FAIRSHARE=user_shares[[u1, 1]]", 0, ""},
        {2, 5, "q1", "USERS=u1", -1, "Live reconfiguration does not support <update> for the key <USERS>"},
        // Kinds without checks of their own go out unchecked.
        {2, 10, "sla1", "ACCESS_CONTROL=x", 0, ""},
    };
    for (const Case &c : cases) {
        Outcome o = run(c.action, c.kind, c.identity, c.kv);
        EXPECT_EQ(o.result, c.result) << c.kv;
        EXPECT_EQ(o.msg, c.msg) << c.kv;
        // Each rejection sets 431, and an accepted request must leave the error number at 0.
        EXPECT_EQ(o.err, c.result == 0 ? 0 : 431) << c.kv;
    }
}

// A bad value doesn't stop the parse: its slot is emptied, and the good value after it is kept
// although the call as a whole fails.
TEST(RequestChecks, RejectedValuesLeaveTheKeyList) {
    liveConfRequest req{2, 0, strdup("u1"), strdup("MAX_JOBS=x;MAX_PEND_JOBS=3"), nullptr, 0};
    confKeyEnt *keys = nullptr;
    char msg[4096] = "";
    EXPECT_EQ(LiC_parseCheckKeyValues(&req, &keys, 1, msg), -1);
    ASSERT_NE(keys, nullptr);
    // In the user list slot 1 is MAX_JOBS and slot 3 is MAX_PEND_JOBS.
    EXPECT_EQ(keys[1].val, nullptr);
    EXPECT_STREQ(keys[3].val, "3");
    LiC_freeKeyList(keys);
    free(req.identity);
    free(req.key_value);
}

TEST(RequestChecks, Identity) {
    char msg[4096] = "";
    // A lone "-" is refused as a name, while a dash inside a name, as in "u-1", is fine.
    liveConfRequest req{2, 0, const_cast<char *>("-"), nullptr, nullptr, 0};
    vqberrno = 0;
    EXPECT_EQ(LiC_checkIdentity(&req, msg), -1);
    EXPECT_EQ(vqberrno, 431);
    EXPECT_STREQ(msg, "<-> is not a vaild value for object <user>");
    req.identity = const_cast<char *>("u-1");
    EXPECT_EQ(LiC_checkIdentity(&req, msg), 0);
    req.identity = nullptr;
    // The first check left 431 here, so it must be cleared to show that a missing identity fails
    // without setting an error number.
    vqberrno = 0;
    EXPECT_EQ(LiC_checkIdentity(&req, msg), -1);
    EXPECT_EQ(vqberrno, 0);
}

TEST(RequestChecks, GuarPoolDistribution) {
    confKeyEnt *keys = LiC_init_guarpool_keylist();
    char msg[4096] = "";
    // The start value is neither a valid count nor the 0 of a failure, so the test notices if the
    // count isn't written.
    int n = -1;
    // Slot 1 holds DISTRIBUTION. Its value gives two entries: "50%" is stored as amount 50 with
    // kind 2, a percentage, and "30" gets kind 1, a plain amount.
    keys[1].val = strdup("[p1, 50%] [p2, 30]");
    LiC_guarDistEnt *d = LiC_checkGuarPoolDistribution(keys, msg, &n);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(d[0].name, "p1");
    EXPECT_EQ(d[0].amount, 50);
    EXPECT_EQ(d[0].kind, 2);
    EXPECT_STREQ(d[1].name, "p2");
    EXPECT_EQ(d[1].kind, 1);
    LiC_freeGuarDistribution(d, n);
    struct Case {
        const char *value, *msg;
    } bad[] = {
        {"[p1 50]", "<[p1 50]> in <DISTRIBUTION> is missing a comma"},
        {"[p1, x]", "<[p1, x]> is not a valid value for <DISTRIBUTION>"},
        {"p1, 5", "<p1, 5> in <DISTRIBUTION> has missing or mismatched square brackets"},
        {"", "Key-value string <DISTRIBUTION> cannot be empty"},
    };
    for (const Case &c : bad) {
        // The key list owns its values, so the old one is freed before it is replaced; the last
        // one goes with the list.
        free(keys[1].val);
        keys[1].val = strdup(c.value);
        // Clearing the buffer keeps the previous row's message from passing for this one's.
        msg[0] = '\0';
        EXPECT_EQ(LiC_checkGuarPoolDistribution(keys, msg, &n), nullptr) << c.value;
        // The count is 2 when the first row starts, so 0 shows that a failure resets it.
        EXPECT_EQ(n, 0);
        EXPECT_STREQ(msg, c.msg);
    }
    LiC_freeKeyList(keys);
}

TEST(RequestChecks, UserGroupNames) {
    struct Case {
        const char *name, *msg;
    } cases[] = {
        {"others", "Group name <others> conflicts with reserved word"},
        {"g1@", "User group name <g1@> is not valid"},
        {"g*", "User group name <g*> is not valid"},
        {"root", "Group name <root> conflicts with user login name"},
        {"no_such_group_here_x", ""},
    };
    for (const Case &c : cases) {
        char msg[4096] = "";
        // This check returns 1 for a usable name and 0 for a refused one, the reverse of the
        // checks that return 0 on success. The expected result is derived from whether the row has
        // a message.
        EXPECT_EQ(LiC_checkUGnameValid(c.name, msg), c.msg[0] == '\0' ? 1 : 0) << c.name;
        EXPECT_STREQ(msg, c.msg);
    }
    // A system group that is no user.
    if (getgrnam("users") != nullptr && getpwnam("users") == nullptr) {
        // This part depends on the machine: it runs only where a system group "users" exists and
        // no login has that name.
        char msg[4096] = "";
        EXPECT_EQ(LiC_checkUGnameValid("users", msg), 0);
        EXPECT_STREQ(msg, "Cannot modify UNIX user group <users>");
        // A trailing "/" doesn't prevent the system group from being recognised.
        EXPECT_NE(LiC_isANewUnixusergroup("users/"), nullptr);
    }
    // Both "root" and a null name yield null, the answer for a name that is no separate system
    // group.
    EXPECT_EQ(LiC_isANewUnixusergroup("root"), nullptr);
    EXPECT_EQ(LiC_isANewUnixusergroup(nullptr), nullptr);
}

// One host or limit check over a key list with the given values.
std::string hostCheck(int pos, const char *value, int (*fn)(confKeyEnt *, char *)) {
    confKeyEnt *keys = LiC_init_host_keylist();
    keys[pos].val = strdup(value);
    char msg[4096] = "";
    // The return value is dropped; callers judge by the message alone, and an empty one means that
    // the value was accepted.
    fn(keys, msg);
    LiC_freeKeyList(keys);
    return msg;
}

TEST(HostChecks, LengthsNumbersAndThresholds) {
    const std::string t39(39, 't'), t40(40, 't');
    // Slot 10 is the r1m threshold and slot 14 is ut. A threshold is "loadSched/loadStop" with the
    // second part optional, so "abc" is blamed on loadSched and "3/x" on loadStop. The upper bound
    // of ut is excluded: 0.5 passes, 1 and 1.0 do not. The "!" is accepted in slot 1 but refused
    // in slot 2.
    struct Case {
        int pos;
        std::string value;
        const char *msg;
    } cases[] = {
        {17, t39, ""},
        {17, t40, "Host type longer than the maximum allowed length 39"},
        {16, t40, "Host model longer than the maximum allowed length 39"},
        {10, "3.5/4.0", ""},
        {10, "abc", "Value <abc> of loadSched <r1m> is not a float number between 0.0 and 2147483648.0"},
        {10, "3/x", "Value <3/x> of loadStop <r1m> is not a float number between 0.0 and 2147483648.0"},
        {14, "0.5", ""},
        {14, "0", ""},
        {14, "1.0", "Value <1.0> of loadSched <ut> is not a float number between 0.0 and 1.0"},
        {14, "1", "Value <1> of loadSched <ut> is not a float number between 0.0 and 1.0"},
        {3, "0", "<0> is not a valid value for the key <EXIT_RATE>"},
        {3, "0.1", ""},
        {1, "!", ""},
        {2, "!", "<!> is not a valid value for the key <JL/U>"},
        {1, "2147483647", "<2147483647> is not a valid value for the key <MXJ>"},
    };
    for (const Case &c : cases) {
        // Running both checkers spares each row from saying which one handles its key. The lambda
        // captures nothing, so it converts to the plain function pointer that the helper takes.
        auto both = [](confKeyEnt *k, char *m) {
            return LiC_checkHostBaseParams(k, m) + LiC_checkHostBatchParams(k, m);
        };
        EXPECT_EQ(hostCheck(c.pos, c.value.c_str(), both), c.msg) << c.value;
    }
    // Blanks inside a threshold pair: the checker alone sees them (the value
    // grammar refuses such a value first).
    confKeyEnt *keys = LiC_init_host_keylist();
    keys[10].val = strdup("3.5 / 4.0");
    char msg[4096] = "";
    // This checker returns 1 on a bad value, unlike the request checks, which return -1.
    EXPECT_EQ(LiC_checkLoadThreshold(keys, 10, msg, 0.0f, 2147483648.0f), 1);
    EXPECT_STREQ(msg, "You must specify \"loadSched[/loadStop]\" for load threshold");
    LiC_freeKeyList(keys);
    // A null key list counts as nothing to check and passes.
    EXPECT_EQ(LiC_checkHostBaseParams(nullptr, msg), 0);
    EXPECT_EQ(LiC_checkHostBatchParams(nullptr, msg), 0);
}

TEST(LimitChecks, NumbersPercentagesAndDroppedEmptyValues) {
    // MEM takes either a whole number or a percentage of at most 100, so "50%" and "2048" pass
    // while "150%" and "1.5" fail. The "!" is accepted for SLOTS_PER_PROCESSOR but not for SLOTS.
    struct Case {
        int action;
        const char *kv, *msg;
    } cases[] = {
        {2, "MEM=50%", ""},
        {2, "MEM=2048", ""},
        {2, "MEM=150%", "MEM value <150%> exceeds 100%"},
        {2, "MEM=1.5", "MEM value <1.5> is not an integer between 0 and 2147483646"},
        {2, "SLOTS=!", "<!> is not a valid value for the keyword <SLOTS> in limit Live Reconfig"},
        {2, "JOBS=x", "JOBS value <x> is not a integer between 0 and 2147483646"},
        {2, "SLOTS_PER_PROCESSOR=0.5", ""},
        {2, "SLOTS_PER_PROCESSOR=!", ""},
        {2, "SLOTS_PER_PROCESSOR=y",
         "SLOTS_PER_PROCESSOR value <y> is not a float between 0.00 and 2147483647.00"},
        {2, "MEM_PERCENTAGE=101", "<MEM_PERCENTAGE> value exceeds 100%"},
        {2, "SLOTS=-", ""},
    };
    for (const Case &c : cases) {
        confKeyEnt *keys = LiC_init_limit_keylist();
        char msg[4096] = "";
        std::string kv = c.kv;
        // The split is at the first "=", giving the key name and the value to store under it.
        size_t eq = kv.find('=');
        putValue(keys, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str());
        liveConfRequest req{c.action, 6, const_cast<char *>("L1"), nullptr, nullptr, 0};
        EXPECT_EQ(LiC_parseCheckKeyValues4Limit(&req, keys, msg, 1), c.msg[0] ? -1 : 0) << c.kv;
        EXPECT_STREQ(msg, c.msg);
        // Slot 0 is the limit's name, filled from the request's identity even when a value is
        // refused.
        EXPECT_STREQ(keys[0].val, "L1");
        LiC_freeKeyList(keys);
    }
    // An empty value is dropped except on update.
    for (int action : {2, 3}) {
        confKeyEnt *keys = LiC_init_limit_keylist();
        // A value of "-" means empty. On update, action 2, slot 13 (SLOTS) keeps it as an empty
        // string; for action 3 the slot becomes null, as if the key had not been given.
        putValue(keys, "SLOTS", "-");
        liveConfRequest req{action, 6, const_cast<char *>("L1"), nullptr, nullptr, 0};
        char msg[4096] = "";
        LiC_parseCheckKeyValues4Limit(&req, keys, msg, 1);
        if (action == 2)
            EXPECT_STREQ(keys[13].val, "");
        else
            EXPECT_EQ(keys[13].val, nullptr);
        LiC_freeKeyList(keys);
    }
}

}  // namespace
