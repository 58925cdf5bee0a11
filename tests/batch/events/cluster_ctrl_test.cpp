// Cluster control records: UNFULFILL and LOAD_INDEX read, the bounds of the
// fixed text fields, and the writers of the control records whose readers
// came first.
#include "batch/events/cluster_ctrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch/events/event_record.h"
#include "tests/batch/events/parsed_line.h"
#include "tests/support/log_record.h"

namespace {

TEST(ClusterCtrl, UnfulfillAndLoadIndex) {
    for (const char *ver : {"3.0", "3.01"}) {
        evtest::Parsed p(std::string("\"UNFULFILL\" \"") + ver + "\" 1 4321 1 2 3 4 -60 0 7");
        ASSERT_EQ(p.rc, 0) << p.ctx.errMsg;
        EXPECT_EQ(p.rec.eventLog.unfulfillLog.chkPeriod, -60);
        EXPECT_EQ(p.rec.eventLog.unfulfillLog.idx, ver[3] == '1' ? 7 : 0);
    }
    evtest::Parsed li("\"LOAD_INDEX\" \"9.11\" 1 0");
    ASSERT_EQ(li.rc, 0);
    EXPECT_EQ(li.rec.eventLog.loadIndexLog.nIdx, 0);
    EXPECT_EQ(li.rec.eventLog.loadIndexLog.name, nullptr);
}

TEST(ClusterCtrl, Refusals) {
    const std::string h255(255, 'h'), h256(256, 'h'), m511(511, 'm'), m512(512, 'm');
    evtest::expectRefusals({
        {"\"LOAD_INDEX\" \"9.11\" 9 2 \"r15s\"", 46, "LOAD_INDEX 9 offset[30:1]: name[i]"},
        {"\"LOAD_INDEX\" \"9.11\" 9 -1", 55, "LOAD_INDEX 9"},
        {"\"LOAD_INDEX\" \"9.11\" 9 x", 46, "LOAD_INDEX 9 offset[23:1]: nIdx"},
        {"\"UNFULFILL\" \"9.11\" 9 1 2 3 4 5 6", 46,
         "UNFULFILL 9 offset[22:7]: First 7 fields: jobId notSwitched sig sig1 sig1Flags chkPeriod notModified"},
        {"\"UNFULFILL\" \"9.11\" 9 1 2 3 4 5 6 7 x", 46, "UNFULFILL 9 offset[36:1]: idx"},
        {"\"HOST_CTRL\" \"9.11\" 9 1 \"" + h256 + "\"", 46, "HOST_CTRL 9 offset[24:1]: host"},
        {"\"HBD_DIE\" \"9.11\" 9", 46, "HBD_DIE 9 offset[19:1]: master"},
        {"\"HBD_DIE\" \"9.11\" 9 \"m\" 1 2 \"" + m512 + "\"", 46, "HBD_DIE 9 offset[28:1]: message"},
    });
    for (const std::string &line : std::vector<std::string>{"\"HOST_CTRL\" \"9.11\" 9 1 \"" + h255 + "\" 0 \"root\" \"" + m511 + "\"",
          "\"EVENT_HGHOST_CTRL\" \"2.0\" 9 1 \"\" \"\" 0", "\"QUEUE_CTRL\" \"5.0\" 9 1 \"q\" 0 \"root\""}) {
        evtest::Parsed p(line);
        EXPECT_EQ(p.rc, 0) << line << " " << p.ctx.errMsg;
    }
}

}  // namespace

namespace {

// The control bodies read through their own readers, from the body's first
// field under the module's version, as the reader dispatch calls them.
struct VersionGuard {
    float saved = version;
    explicit VersionGuard(float v) { version = v; }
    ~VersionGuard() { version = saved; }
};

TEST(ClusterCtrl, NamedReaders) {
    {
        VersionGuard v(9.11f);
        queueCtrlLog q{};
        ASSERT_EQ(readQueueCtrl(" 2 \"normal\" 501 \"alice\" \"closed for \"\"repair\"\"\"", &q), 0) << vqbEventErrMsg;
        EXPECT_EQ(q.opCode, 2);
        EXPECT_STREQ(q.queue, "normal");
        EXPECT_EQ(q.userId, 501);
        EXPECT_STREQ(q.userName, "alice");
        EXPECT_STREQ(q.message, "closed for \"repair\"");
        hostCtrlLog h{};
        ASSERT_EQ(readHostCtrl(" 5 \"\" 0 \"root\" \"\"", &h), 0) << vqbEventErrMsg;
        EXPECT_EQ(h.opCode, 5);
        EXPECT_STREQ(h.host, "");
        EXPECT_STREQ(h.userName, "root");
        hgHostCtrlLog g{};
        ASSERT_EQ(readHgHostCtrl(" 1 \"hostA\" \"grp1\" 7 \"bob\" \"m\"", &g), 0) << vqbEventErrMsg;
        EXPECT_STREQ(g.host, "hostA");
        EXPECT_STREQ(g.grpname, "grp1");
        EXPECT_EQ(g.userId, 7);
        EXPECT_STREQ(g.message, "m");
        hbdDieLog d{};
        ASSERT_EQ(readHbdDie(" \"master1\" 3 202 \"reconfig\"", &d), 0) << vqbEventErrMsg;
        EXPECT_STREQ(d.master, "master1");
        EXPECT_EQ(d.numRemoveJobs, 3);
        EXPECT_EQ(d.exitCode, 202);
        EXPECT_STREQ(d.message, "reconfig");
    }
    {
        // Before 2.2 no user id (-1), before 6.0 no message; the name comes
        // from the user id up to 4.0.
        VersionGuard v(2.0f);
        queueCtrlLog q{};
        const int rc = readQueueCtrl(" 1 \"q\"", &q);
        EXPECT_EQ(q.userId, -1);
        EXPECT_TRUE(rc == 0 || rc == 53) << rc;
        VersionGuard v2(5.0f);
        hostCtrlLog h{};
        strcpy(h.message, "stale");
        ASSERT_EQ(readHostCtrl(" 1 \"h\" 0 \"root\" \"not read\"", &h), 0) << vqbEventErrMsg;
        EXPECT_STREQ(h.message, "");
        hbdDieLog d{};
        ASSERT_EQ(readHbdDie(" \"m\" 0 15 \"not read\"", &d), 0);
        EXPECT_STREQ(d.message, "");
    }
}

// A record too old to carry the user name, whose user id has none: 53, logged
// under the reader's name (EVENT_HGHOST_CTRL under the host reader's). The
// log folds unbroken repeats of a text, so the two host cases are apart.
TEST(ClusterCtrl, NamedReadersUnknownUser) {
    VersionGuard v(4.0f);
    vqtest::SyslogRecorder log;
    hgHostCtrlLog g{};
    EXPECT_EQ(readHgHostCtrl(" 1 \"h\" \"g\" 2147483000", &g), 53);
    EXPECT_TRUE(log.has("readHostCtrl: getVQDUserByUid_() failed.")) << "host group";
    log.clear();
    queueCtrlLog q{};
    EXPECT_EQ(readQueueCtrl(" 1 \"q\" 2147483000", &q), 53);
    EXPECT_TRUE(log.has("readQueueCtrl: getVQDUserByUid_() failed.")) << "queue";
    log.clear();
    hostCtrlLog h{};
    EXPECT_EQ(readHostCtrl(" 1 \"h\" 2147483000", &h), 53);
    EXPECT_TRUE(log.has("readHostCtrl: getVQDUserByUid_() failed.")) << "host";
}

TEST(ClusterCtrl, NamedReadersRefusals) {
    VersionGuard v(9.11f);
    queueCtrlLog q{};
    vqbEventErrMsg[0] = '\0';
    EXPECT_EQ(readQueueCtrl(" 1 \"\" 0 \"root\" \"\"", &q), 46);  // a queue name holds 1 to 59 characters
    EXPECT_NE(strstr(vqbEventErrMsg, "queue"), nullptr) << vqbEventErrMsg;
    hbdDieLog d{};
    vqbEventErrMsg[0] = '\0';
    EXPECT_EQ(readHbdDie(" \"m\" 1 x", &d), 46);
    EXPECT_NE(strstr(vqbEventErrMsg, "numRemoveJobs exitCode"), nullptr) << vqbEventErrMsg;
    hgHostCtrlLog g{};
    vqbEventErrMsg[0] = '\0';
    EXPECT_EQ(readHgHostCtrl(" 1 \"h\"", &g), 46);
    EXPECT_NE(strstr(vqbEventErrMsg, "grpname"), nullptr) << vqbEventErrMsg;
}

}  // namespace
