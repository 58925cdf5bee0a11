// Master candidates, the information daemon's port, the privileged-port
// decision, HPC extension keywords and the provisioning add-on's keys. Host
// names are address literals and "localhost", which resolve without DNS;
// ".invalid" names never resolve.
#include "base/conf/master_list.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <string>

#include "base/conf/env_file.h"
#include "base/conf/host_net_filter.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/proc_util.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/test_support.h"

namespace {

uid_t fakeUid;
uid_t uidSource() { return fakeUid; }

class MasterList : public testing::Test {
protected:
    void SetUp() override {
        resetMasterList_();
        cleanupConfParams4Base();
        rukEnabled = 0;
        env.set("VIRTUAL_HOSTNAME", "127.0.0.2");
    }
    void set(const char *key, const char *value) { ASSERT_EQ(setConfParam(key, value), 0); }
    const char *value(int pos) { return genParams_[pos].paramValue; }

    vqtest::EnvGuard env;
};

TEST_F(MasterList, SkipsLocalhostRepeatsAndUnresolvableNames) {
    set("VQD_MASTER_LIST", "\"127.0.0.2 LOCALHOST\" 127.0.0.2 nosuchhost.invalid");
    vqerrno = 0;
    EXPECT_EQ(initMasterList_(), 0);
    EXPECT_EQ(vqerrno, 15);
    EXPECT_STREQ(value(GP_VQD_MASTER_LIST), " 127.0.0.2 LOCALHOST  127.0.0.2 nosuchhost.invalid");
    ASSERT_EQ(getNumMasterCandidates_(), 1);
    EXPECT_STREQ(getMasterCandidateNameByNo_(0), "127.0.0.2");
    EXPECT_EQ(getMasterCandidateNameByNo_(1), nullptr);
    EXPECT_EQ(getMasterCandidateNameByNo_(-1), nullptr);
    EXPECT_EQ(getIsMasterCandidate_(), 1);
    EXPECT_EQ(isAMasterCandidate("127.0.0.2"), 1);
    EXPECT_EQ(isAMasterCandidate("127.0.0.3"), 0);
    EXPECT_EQ(isAMasterCandidate(nullptr), 0);
    EXPECT_EQ(getMasterCandidateNoByName_("127.0.0.2"), 0);
    EXPECT_EQ(getMasterCandidateNoByName_("127.0.0.3"), -1);
}

TEST_F(MasterList, OfficialNamesInListOrderAndThisHostOutside) {
    env.set("VIRTUAL_HOSTNAME", "127.0.0.9");
    set("VQD_MASTER_LIST", "127.0.0.3 Localhost.localdomain 127.0.0.2");
    vqerrno = 0;
    EXPECT_EQ(initMasterList_(), 0);
    ASSERT_EQ(getNumMasterCandidates_(), 2);
    EXPECT_STREQ(getMasterCandidateNameByNo_(0), "127.0.0.3");
    EXPECT_STREQ(getMasterCandidateNameByNo_(1), "127.0.0.2");
    EXPECT_EQ(getIsMasterCandidate_(), 0);
}

TEST_F(MasterList, GridLayerUsesRukList) {
    rukEnabled = 1;
    set("VQD_MASTER_LIST", "127.0.0.3");
    set("RUK_MASTER_LIST", "127.0.0.2");
    EXPECT_EQ(initMasterList_(), 0);
    ASSERT_EQ(getNumMasterCandidates_(), 1);
    EXPECT_STREQ(getMasterCandidateNameByNo_(0), "127.0.0.2");
}

TEST_F(MasterList, NoListMakesEveryHostACandidate) {
    EXPECT_EQ(initMasterList_(), 0);
    EXPECT_EQ(getNumMasterCandidates_(), 0);
    EXPECT_EQ(getIsMasterCandidate_(), 1);
    EXPECT_EQ(isAMasterCandidate("127.0.0.2"), 0);
}

TEST_F(MasterList, NoUsableCandidateFailsWith10) {
    for (const char *list : {"localhost nosuchhost.invalid", "  \"\" ", ""}) {
        SCOPED_TRACE(list);
        set("VQD_MASTER_LIST", list);
        vqerrno = 0;
        EXPECT_EQ(initMasterList_(), -1);
        EXPECT_EQ(vqerrno, 10);
        EXPECT_EQ(getNumMasterCandidates_(), 0);
    }
    // A failed build is retried by the next call.
    set("VQD_MASTER_LIST", "127.0.0.2");
    EXPECT_EQ(initMasterList_(), 0);
    EXPECT_EQ(getNumMasterCandidates_(), 1);
}

TEST_F(MasterList, BuiltOnceAndKept) {
    set("VQD_MASTER_LIST", "127.0.0.2");
    ASSERT_EQ(initMasterList_(), 0);
    set("VQD_MASTER_LIST", "127.0.0.3 127.0.0.4");
    EXPECT_EQ(initMasterList_(), 0);
    EXPECT_EQ(getNumMasterCandidates_(), 1);
    EXPECT_STREQ(getMasterCandidateNameByNo_(0), "127.0.0.2");
}

TEST_F(MasterList, FreedPlaceIsSkippedAndCountKept) {
    set("VQD_MASTER_LIST", "127.0.0.2 127.0.0.3");
    ASSERT_EQ(initMasterList_(), 0);
    EXPECT_EQ(freeupMasterCandidate_(0), 0);
    EXPECT_EQ(getNumMasterCandidates_(), 2);
    EXPECT_EQ(getMasterCandidateNameByNo_(0), nullptr);
    EXPECT_EQ(getMasterCandidateNoByName_("127.0.0.2"), -1);
    EXPECT_EQ(getMasterCandidateNoByName_("127.0.0.3"), 1);
    EXPECT_EQ(freeupMasterCandidate_(0), 0);  // already free
    EXPECT_EQ(freeupMasterCandidate_(5), 5);  // outside the list: ignored
}

TEST_F(MasterList, FirstMasterComparesTheFirstConfiguredName) {
    EXPECT_EQ(isFirstMaster("hostA"), 0);  // no list
    set("VQD_MASTER_LIST", "\"hostA.east.com hostB\"");
    EXPECT_EQ(isFirstMaster("HOSTA"), 1);
    EXPECT_EQ(isFirstMaster("hosta.east.com"), 1);
    EXPECT_EQ(isFirstMaster("hostB"), 0);
    EXPECT_EQ(isFirstMaster(nullptr), 0);
    EXPECT_STREQ(value(GP_VQD_MASTER_LIST), " hostA.east.com hostB ");
    rukEnabled = 1;
    EXPECT_EQ(isFirstMaster("hostA"), 0);  // RUK_MASTER_LIST unset
}

TEST_F(MasterList, KioPortPairAgreesAndPortIsCachedOnce) {
    rukEnabled = 1;
    set("VQD_KIO_PORT", "1234");
    set("RUK_KIO_PORT", "7869");
    EXPECT_EQ(getKioPort(), htons(7869));
    EXPECT_STREQ(value(GP_VQD_KIO_PORT), "7869");

    EXPECT_STREQ(setGenParamsKioPort("9999"), "9999");
    EXPECT_STREQ(value(GP_RUK_KIO_PORT), "9999");
    EXPECT_EQ(getKioPort(), htons(7869));
    EXPECT_EQ(setGenParamsKioPort(nullptr), nullptr);
    EXPECT_STREQ(value(GP_RUK_KIO_PORT), "9999");
}

TEST_F(MasterList, KioPortMainKeyWinsWithoutGridLayer) {
    set("VQD_KIO_PORT", "1234");
    set("RUK_KIO_PORT", "7869");
    EXPECT_EQ(getKioPort(), htons(1234));
    EXPECT_STREQ(value(GP_RUK_KIO_PORT), "1234");
}

TEST_F(MasterList, KioPortUnsetOrNoPortIsZero) {
    EXPECT_EQ(getKioPort(), 0);
    for (const char *bad : {"abc", "0", "-5", "70000"}) {
        SCOPED_TRACE(bad);
        set("VQD_KIO_PORT", bad);
        EXPECT_EQ(getKioPort(), 0);
    }
    set("VQD_KIO_PORT", "6879");
    EXPECT_EQ(getKioPort(), htons(6879));
}

TEST_F(MasterList, PrivilegedPortOverridesNeedRoot) {
    vq_setRealUidSource_(uidSource);
    fakeUid = 0;
    EXPECT_EQ(overrideNonPriPortsSetting(), 0);
    EXPECT_EQ(enforcePPort(), 0);
    setVqctlUsed();
    setEnforcePPort();
    EXPECT_EQ(vqctlCalled, 1);
    EXPECT_EQ(overrideNonPriPortsSetting(), 1);
    EXPECT_EQ(enforcePPort(), 1);
    fakeUid = 1000;
    EXPECT_EQ(overrideNonPriPortsSetting(), 0);
    EXPECT_EQ(enforcePPort(), 0);
}

TEST_F(MasterList, NonPrivilegedPortsDecision) {
    struct Row {
        const char *wem;
        const char *setting;
        int want;
    };
    const Row rows[] = {
        {"y", "N", 1}, {"Y", nullptr, 1}, {nullptr, "N", 0}, {"no", "n", 0},
        {nullptr, "y", 1}, {nullptr, "maybe", 1}, {nullptr, nullptr, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.wem ? r.wem : "-") + "/" + (r.setting ? r.setting : "-"));
        resetMasterList_();
        set("RUK_SIMPLIFIED_WEM", r.wem);
        set("VQD_NON_PRIVILEGED_PORTS", r.setting);
        EXPECT_EQ(nonPrivilegedPorts(), r.want);
    }
    // Decided once: later settings do not matter.
    set("VQD_NON_PRIVILEGED_PORTS", "N");
    EXPECT_EQ(nonPrivilegedPorts(), 1);
}

TEST_F(MasterList, NonPrivilegedPortsMessages) {
    struct Row {
        const char *wem;
        const char *setting;
        const char *classes;
        const char *line;  // expected text, or null for no line
    };
    const Row rows[] = {
        {nullptr, "maybe", "", "nonPrivilegedPorts(): VQD_NON_PRIVILEGED_PORTS has invalid value."},
        {nullptr, "N", "LC_COMM", "nonPrivilegedPorts(): VQD will use privileged ports to communicate"},
        {nullptr, "N", "LC_TRACE", nullptr},
        {nullptr, "Y", "LC_COMM", "nonPrivilegedPorts(): VQD will use non-privileged ports to communicate"},
        {"Y", nullptr, "LC_TRACE", "nonPrivilegedPorts(): VQD will use non-privileged ports to communicate"},
        {"Y", nullptr, "LC_COMM", nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.classes);
        resetMasterList_();
        set("RUK_SIMPLIFIED_WEM", r.wem);
        set("VQD_NON_PRIVILEGED_PORTS", r.setting);
        getLogClass_(r.classes, nullptr);
        verrlogReset_();  // rows repeat a line; no folding across rows
        vqtest::CaptureFd err(2);
        _vq_openlog("mltest", nullptr, 1, "LOG_DEBUG");
        nonPrivilegedPorts();
        std::string text = err.text();
        if (r.line != nullptr)
            EXPECT_NE(text.find(r.line), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("ports"), std::string::npos) << text;
    }
}

TEST_F(MasterList, HpcExtensionKeywords) {
    struct Row {
        const char *text;
        int mask;
    };
    const Row rows[] = {
        {nullptr, 0x8000},
        {"", 0x8000},
        {"short_pidlist NO_HOST_RUSAGE", 0x1},
        {"junk TASK_MEMLIMIT\tSHORT_EVENTFILE", 0x8402},
        {"SHORT_PIDLIST SHORT_EVENTFILE TV_SGIPJM CUMULATIVE_RUSAGE DISP_RES_USAGE_LIMITS "
         "RESERVE_BY_STARTTIME QZFORCE_WITH_TOPOLOGY VQB_TQE_AUTHENTICATION VQB_TQE_ALLOCATION "
         "TASK_SWAPLIMIT TASK_MEMLIMIT SCH_SERIAL_JOB_SAME VQB_HCLOSE_BY_JEX PJM_REQUEUE_SELECT_TIMEOUT "
         "PJM_JEX_PING_ENH",
         0xffff},
        {"SHORT_PIDLISTX pjm_jex_ping_enh", 0xc000},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(null)");
        EXPECT_EQ(getVQDHPCExtensions_(r.text), r.mask);
    }
}

TEST_F(MasterList, StrictCheckAndProvisioningKeys) {
    resetGenParamsStrictCheck("ENHANCED");
    EXPECT_STREQ(value(GP_VQD_STRICT_CHECKING), "ENHANCED");
    resetGenParamsStrictCheck(nullptr);
    EXPECT_STREQ(value(GP_VQD_STRICT_CHECKING), "ENHANCED");

    EXPECT_EQ(isVXEnabled(), 0);
    EXPECT_EQ(getVXConfDir(), nullptr);
    set("VQD_HVMGR_INSTALL_DIR", "/opt/hv");
    EXPECT_EQ(isVXEnabled(), 1);
    EXPECT_STREQ(getVX_ivzTopDir(), "/opt/hv");
    set("VQD_HVMGR_INSTALL_DIR", nullptr);
    set("VQD_VC_CONFDIR", "/etc/vc");
    EXPECT_EQ(isVXEnabled(), 1);
    EXPECT_STREQ(getVXConfDir(), "/etc/vc");

    struct Row {
        const char *text;
        int timeout;
    };
    const Row rows[] = {{nullptr, 5}, {"-3", 5}, {"abc", 5}, {"0", 0}, {"12", 12}, {"7x", 5}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(null)");
        set("VQD_VC_TIMEOUT", r.text);
        EXPECT_EQ(get_VX_timeout(), r.timeout);
    }
}

}  // namespace

TEST_F(MasterList, BadHostNetFilterComponentsAreReported) {
    verrlogReset_();
    vqtest::CaptureFd err(2);
    _vq_openlog("mltest", nullptr, 1, "LOG_DEBUG");

    // Nothing fills the filter: no bad components, no line.
    EXPECT_EQ(logBadVqdHostNetFIlters("init", "filter trouble"), 0);
    EXPECT_EQ(err.text().find("VQD_HOST_NET_FILTER"), std::string::npos);

    char bad[] = "10.0.0.300";
    char *components[] = {bad, nullptr};
    vqdHostNetFilter_.numBadComponents = 2;
    vqdHostNetFilter_.badComponents = components;
    EXPECT_EQ(logBadVqdHostNetFIlters(nullptr, "filter trouble"), 2);
    vqdHostNetFilter_.numBadComponents = 0;
    vqdHostNetFilter_.badComponents = nullptr;

    std::string text = err.text();
    EXPECT_NE(text.find("logBadVqdHostNetFIlters: filter trouble"), std::string::npos) << text;
    EXPECT_NE(text.find("logBadVqdHostNetFIlters: a component of VQD_HOST_NET_FILTER has an incorrect format, "
                        "<10.0.0.300>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("has an incorrect format, <NULL>"), std::string::npos) << text;
}
