// The virtual-machine add-on hooks: absent add-on, the two parameters and
// their hook codes, jobvm hosts refused as group members and added as batch
// hosts.
#include <climits>

#include "batchconf/usershosts/group_members.h"
#include "tests/batchconf/usershosts/hosts_fixture.h"

namespace {

using hostsfix::HostsFile;

int g_code = 0;
int g_store = 0;
int scripted(const char *, int *out) {
    *out = g_store;
    return g_code;
}
int enabled() { return 1; }
const char *xmlPath() { return "/conf/vc.xml"; }

TEST_F(HostsFile, AbsentAddOnAcceptsEverythingAndAddsNothing) {
    int out = 77, line = 4;
    EXPECT_EQ(setMemsizeRoundupUnit("abc", "p", &line, "VC_VM_MEMSIZE_STEP", &out), 0);
    EXPECT_EQ(setVmJobDefaultMemsize("abc", "p", &line, "VC_VMJOB_MEM_REQ", &out), 0);
    EXPECT_EQ(out, 77);
    EXPECT_EQ(isVmAddOnEnabled(), 0);
    EXPECT_EQ(init_jobvmHostsTab(&cc_), 0);
    EXPECT_EQ(isJobvmHost("hostC"), 0);
}

TEST_F(HostsFile, ValueHookCodesBecomeMessages) {
    setVxVmJobDefaultMemSizeFunc(scripted);
    setVxMemSizeRoundupUnitFunc(scripted);
    setVxConfClusterXmlPathFunc(xmlPath);
    struct Case {
        bool roundup;
        int code, stored, rc, error;
        const char *message;
    } cases[] = {
        {false, 0, 1024, 0, 0, nullptr},
        {false, -6, 512, -1, 98,
         "setVmJobDefaultMemsize: File p in section Parameters ending at line 4: Value <100> of "
         "VC_VMJOB_MEM_REQ is "
         "less than minimum value (512), setting to 512."},
        {false, -5, 4096, -1, 98,
         "greater than the largest memory size 4096 in VC_VM_MEMSIZE_DEFINED configured in "
         "/conf/vc.xml; setting to the largest value 4096."},
        {false, -2, 0, -1, 55, "setVmJobDefaultMemsize: malloc() failed."},
        {false, -4, 0, -1, 98, nullptr},
        {true, -3, 0, -1, 98,
         "isn't a positive integer between 1 and 2147483646; use the default value 512."},
        {true, -4, 0, -1, 98,
         "VC_VM_MEMSIZE_STEP cannot be configured when VC_VM_MEMSIZE_DEFINED is configured in /conf/vc.xml; "
         "Ignored."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        g_code = c.code;
        g_store = c.stored;
        vqberrno = 0;
        vqtest::syslogSent().clear();
        int out = 0, line = 4;
        int rc = c.roundup ? setMemsizeRoundupUnit("100", "p", &line, "VC_VM_MEMSIZE_STEP", &out)
                           : setVmJobDefaultMemsize("100", "p", &line, "VC_VMJOB_MEM_REQ", &out);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(vqberrno, c.error);
        EXPECT_EQ(out, c.stored);
        if (c.message) {
            EXPECT_EQ(logged(c.message), 1);
        } else {
            EXPECT_TRUE(vqtest::syslogSent().empty());
        }
    }
}

TEST_F(HostsFile, JobvmHostsAreRefusedAsMembersAndAddedAsBatchHosts) {
    setVxConfEnabledFunc(enabled);
    char jobvm[] = "jobvm", other[] = "fs";
    char *resC[] = {other, jobvm};
    char *resB[] = {jobvm};
    hosts_[2].nRes = 2;
    hosts_[2].resources = resC;
    hosts_[1].nRes = 1;
    hosts_[1].resources = resB;
    hosts_[1].cpuFactor = 3.0f;
    hostConf *hc = read(
        "Begin Host\nHOST_NAME MXJ\nhostA 2\nhostC 5\nEnd Host\n"
        "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\ng1 (hostA hostB)\nEnd HostGroup\n",
        1);
    ASSERT_NE(hc, nullptr);
    const std::string f = dir_.file("vqb.hosts");
    EXPECT_EQ(logged("do_Hosts: File " + f + " at line 4: jobvm <hostC> cannot be specified. Ignoring line."),
              1);
    EXPECT_EQ(
        logged("check_if_member_is_a_jobvm: File " + f + " at line 8: jobvm <hostB> cannot be specified."),
        1);
    EXPECT_STREQ(group(hc, "g1")->memberList, "hostA");
    // Both jobvm hosts were added, one slot per processor.
    ASSERT_EQ(hc->numHosts, 3);
    EXPECT_EQ(host(hc, "hostB")->maxJobs, -1);
    EXPECT_FLOAT_EQ(host(hc, "hostB")->cpuFactor, 3.0f);
    EXPECT_EQ(host(hc, "hostC")->maxJobs, -1);
    EXPECT_EQ(host(hc, "hostB")->numLoadIndices, 2);

    // A jobvm host the Host section names is not added again; the default
    // line leaves jobvm hosts out.
    setVxConfEnabledFunc(nullptr);
    init_jobvmHostsTab(&cc_);
    hc = read("Begin Host\nHOST_NAME MXJ\ndefault 1\nhostB 4\nEnd Host\n", 1);
    EXPECT_EQ(host(hc, "hostB")->maxJobs, 4);
    setVxConfEnabledFunc(enabled);
    hc = read("Begin Host\nHOST_NAME MXJ\ndefault 1\nEnd Host\n", 1);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(host(hc, "hostA")->maxJobs, 1);
    EXPECT_EQ(host(hc, "hostB")->maxJobs, -1);
    EXPECT_EQ(host(hc, "hostC")->maxJobs, -1);
}

}  // namespace
