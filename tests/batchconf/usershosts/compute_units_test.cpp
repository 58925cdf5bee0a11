// Compute units: the type list, a queue's EXCLUSIVE value, the membership
// rules of ComputeUnit sections and their member patterns.
#include <cstdlib>

#include "base/conf/section_reader.h"
#include "base/runtime/hash_table.h"
#include "batch/objmsg/queue_info_ent.h"
#include "batchconf/usershosts/cu_membership.h"
#include "batchconf/usershosts/group_members.h"
#include "batchconf/usershosts/host_exclusions.h"
#include "tests/batchconf/usershosts/hosts_fixture.h"

namespace {

using hostsfix::HostsFile;

TEST_F(HostsFile, ComputeUnitTypeLists) {
    std::string long59(59, 't'), long60(60, 't');
    struct Case {
        std::string list;
        int rc, numTypes, defaultType;
        const char *refused;
    } cases[] = {
        {"level1 level2! level3", 0, 3, 2, ""},
        {"level1 level2", 0, 2, 1, ""},
        {"t1! t2!", -5, 0, 0, "t2!"},
        {"t1!t2", -5, 0, 0, "t1!t2"},
        {"rack-1", -3, 0, 0, "rack-1"},
        {long60, -4, 0, 0, long60.c_str()},
        {long59, 0, 1, 1, ""},
        {"t1 t2 t1", -2, 0, 0, "t1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        char refused[512] = "";
        EXPECT_EQ(checkCU_param_types(c.list.c_str(), refused), c.rc);
        EXPECT_EQ(getCUNumTypes(), c.numTypes);
        EXPECT_STREQ(refused, c.refused);
        if (c.rc == 0) {
            EXPECT_EQ(getCUTypeDefault(), c.defaultType);
        } else {
            EXPECT_EQ(getCUtypesTab(), nullptr);
        }
    }
    EXPECT_EQ(checkCU_param_types(nullptr, nullptr), -28);
    ASSERT_EQ(checkCU_param_types("level1 level2! level3", nullptr), 0);
    EXPECT_STREQ(getCUTypeName_(3), "level3");
    int level = 0, line = 1;
    EXPECT_EQ(checkCU_type("  level3 ", "f", &line, 0, &level), 1);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(checkCU_type("level9", "f", &line, 0, &level), 0);
}

TEST_F(HostsFile, ExclusiveValuesOfQueues) {
    struct Case {
        const char *value;
        bool types;
        int rc, attributes, level;
        const char *typeName;
        const char *message;
    } cases[] = {
        {"CU", true, 0, 1, 2, "", nullptr},
        {"cu[ level3 ]", true, 0, 1, 3, "level3", nullptr},
        {"CU[level9]", true, -1, 0, 0, nullptr, "The type <level9> is not defined in COMPUTE_UNIT_TYPES"},
        {"CU[level1] x", true, -1, 0, 0, nullptr,
         "Error near \"x\", no value expected after ']'. Ignoring line."},
        {"CU level1", true, -1, 0, 0, nullptr, "Error near \"level1\", Expected \"[compute unit type]\"."},
        {"CU", false, -1, 0, 0, nullptr, "You cannot set a queue to EXCLUSIVE=CU until you have specified"},
        {"Yes", true, 0, 1, 0, nullptr, nullptr},
        {"n", true, 0, 0, 0, nullptr, nullptr},
        {"maybe", true, -30, 0, 0, nullptr, "EXCLUSIVE value <maybe> is not valid; line ignored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        if (c.types)
            ASSERT_EQ(checkCU_param_types("level1 level2! level3", nullptr), 0);
        else
            resetCU_info();
        vqtest::syslogSent().clear();
        vqberrno = 0;
        queueInfoEnt q{};
        q.attributes = Q_ATTRIB_EXCLUSIVE;  // a refusal clears it
        confKeyEnt key{"EXCLUSIVE", const_cast<char *>(c.value), 0};
        int line = 9;
        EXPECT_EQ(checkCU_exclusive("qf", &line, &q, &key, Q_ATTRIB_EXCLUSIVE, "EXCLUSIVE"), c.rc);
        EXPECT_EQ(q.attributes, c.attributes);
        EXPECT_EQ(q.exclusiveCuType, c.level);
        if (c.typeName) {
            EXPECT_STREQ(q.exclusiveCuName, c.typeName);
        }
        if (c.message) {
            EXPECT_EQ(logged(c.message), 1);
        }
        EXPECT_EQ(vqberrno, c.rc ? 98 : 0);
        free(q.exclusiveCuName);
    }
    queueInfoEnt nqs{};
    nqs.attributes = Q_ATTRIB_NQS;
    confKeyEnt key{"EXCLUSIVE", const_cast<char *>("y"), 0};
    int line = 3;
    EXPECT_EQ(checkCU_exclusive("qf", &line, &nqs, &key, Q_ATTRIB_EXCLUSIVE, "EXCLUSIVE"), -1);
    EXPECT_EQ(logged("EXCLUSIVE cannot be specified for an NQS queue; ignored"), 1);
}

const char *kHosts =
    "Begin Host\nHOST_NAME\nhostA\nhostB\nhostC\nEnd Host\n"
    "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\ngAB (hostA hostB)\ngAll (all)\nEnd HostGroup\n";

TEST_F(HostsFile, ComputeUnitLevelRules) {
    ASSERT_EQ(checkCU_param_types("level1 level2 level3", nullptr), 0);
    hostConf *hc = read(std::string(kHosts) +
                            "Begin ComputeUnit\nNAME MEMBER TYPE\n"
                            "u1 (hostA) level1\n"
                            "u2 (hostA hostC) level1\n"
                            "u3 (gAB) level1\n"
                            "u4 (all) level1\n"
                            "u5 (gAll) level1\n"
                            "u6 (u1) level1\n"
                            "r1 (hostB) level2\n"
                            "r2 (u1 u2) level2\n"
                            "r3 (r2) level2\n"
                            "s1 (r2) level3\n"
                            "End ComputeUnit\n",
                        1);
    ASSERT_NE(hc, nullptr);
    const std::string at = "checkCU_member: File " + dir_.file("vqb.hosts") + " at line ";
    for (const std::string &m : std::vector<std::string>{
             at + "15: <hostA> appears in more than one compute unit of type <level1> in vqb.hosts. Ignored "
                  "after "
                  "first entry.",
             at + "16: Host group <gAB> contains a member <hostA> already specified in a compute unit. Host "
                  "group "
                  "entry ignored.",
             at + "17: The keyword \"all\" cannot be a member of a compute unit. It will be ignored.",
             at + "18: <gAll> contains the member \"all\".",
             at + "19: The compute unit cannot contain compute unit <u1> as a member.",
             at + "20: The compute unit cannot contain host or host group <hostB> as a member. This compute "
                  "unit can "
                  "only contain <level1> type.",
             at + "22: The compute unit cannot contain compute unit <r2> as a member. This compute unit can "
                  "only "
                  "contain <level1> type.",
         })
        EXPECT_EQ(logged(m), 1) << m;
    ASSERT_NE(group(hc, "u2"), nullptr);
    EXPECT_STREQ(group(hc, "u2")->memberList, "hostC");
    EXPECT_STREQ(group(hc, "r2")->memberList, "u1 u2");
    EXPECT_STREQ(group(hc, "s1")->memberList, "r2");
    EXPECT_EQ(group(hc, "u3"), nullptr);  // no valid member left
    // hostA stays with the first unit.
    hashEnt *owner = h_getEnt_(getCUmembersTab(), "hostA");
    ASSERT_NE(owner, nullptr);
    EXPECT_STREQ(static_cast<char *>(owner->hData), "u1");

    // The run-time checks of the daemons.
    char *offender = nullptr;
    EXPECT_EQ(checkCU_dupMember("nosuch", "hostB", &offender), -1);
    groupInfoEnt *u1 = findHostGroup("u1");
    EXPECT_EQ(checkCU_dynMember(u1, "hostC"), 390);
    EXPECT_EQ(checkCU_dynMember(u1, "hostB"), 0);
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(getCUmembersTab(), "hostB")->hData), "u1");
    EXPECT_EQ(removeCU_aHost("hostB"), 0);
    EXPECT_EQ(h_getEnt_(getCUmembersTab(), "hostB"), nullptr);
}

TEST_F(HostsFile, ComputeUnitMemberPatterns) {
    ASSERT_EQ(checkCU_param_types("level1 level2", nullptr), 0);
    hostConf *hc = read(std::string(kHosts) +
                            "Begin ComputeUnit\nNAME MEMBER TYPE\n"
                            "u1 (host* ~hostB) level1\n"
                            "u2 (*) level1\n"
                            "u3 (hostC ~*) level1\n"
                            "u4 (hostC) level1\n"
                            "r1 (u*) level2\n"
                            "End ComputeUnit\n",
                        1);
    ASSERT_NE(hc, nullptr);
    const std::string at = "checkCU_memberRegExp: File " + dir_.file("vqb.hosts") + " at line ";
    EXPECT_EQ(
        logged(at +
               "15: <*> includes the member \"all\" and cannot be a member of any compute unit. Ignoring "
               "line."),
        1);
    EXPECT_EQ(logged(at + "16: <hostC ~*> contains \"~*\" which removes all compute unit members"), 1);
    ASSERT_NE(group(hc, "u1"), nullptr);
    EXPECT_STREQ(group(hc, "u1")->memberList, "hostA hostC");
    EXPECT_EQ(group(hc, "u2"), nullptr);
    EXPECT_EQ(group(hc, "u3"), nullptr);
    // hostC is already in u1: the plain member is refused and u4 has none left.
    EXPECT_EQ(group(hc, "u4"), nullptr);
    ASSERT_NE(group(hc, "r1"), nullptr);
    EXPECT_STREQ(group(hc, "r1")->memberList, "u1");
}

TEST_F(HostsFile, ComputeUnitSectionNeedsTypes) {
    hostConf *hc = read(
        std::string(kHosts) + "Begin ComputeUnit\nNAME MEMBER TYPE\nu1 (hostA) level1\nEnd ComputeUnit\n", 1);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(
        logged(
            "You must define COMPUTE_UNIT_TYPES in vqb.params before you can specify a ComputeUnit section"),
        1);
    EXPECT_EQ(group(hc, "u1"), nullptr);
}

}  // namespace

namespace {

// With option word 0 a host group may name itself; walks over it end.
TEST_F(HostsFile, SelfNamingGroupsEndEveryWalk) {
    ASSERT_EQ(checkCU_param_types("level1", nullptr), 0);
    hostConf *hc = read(
        "Begin Host\nHOST_NAME\nhostA\nhostB\nEnd Host\n"
        "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\ng1 (g1 hostA)\nEnd HostGroup\n"
        "Begin ComputeUnit\nNAME MEMBER TYPE\nu1 (g1) level1\nEnd ComputeUnit\n",
        0);
    ASSERT_NE(hc, nullptr);
    ASSERT_NE(group(hc, "u1"), nullptr);
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(getCUmembersTab(), "hostA")->hData), "u1");
    char *out = nullptr;
    EXPECT_EQ(resolveBatchNegHosts("all ~g1", &out, 0, nullptr, 0), 1);
    EXPECT_STREQ(out, "hostB");
    free(out);
    EXPECT_GE(logged("is reached again through its own members"), 1);
}

}  // namespace
