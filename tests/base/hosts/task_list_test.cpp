// Task eligibility lists and task files.
#include "base/hosts/task_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/peer_fixture.h"
#include "tests/support/test_support.h"

namespace {

class TaskFiles : public ::testing::Test {
protected:
    void SetUp() override {
        resetTaskLists_();
        h_initTab_(&lt_, 0);
        h_initTab_(&rt_, 0);
        h_initTab_(&lr_, 0);
        h_initTab_(&rr_, 0);
        env_.unset("VQD_TRS");
    }
    void TearDown() override {
        for (hashTable *t : {&lt_, &rt_, &lr_, &rr_}) h_delTab_(t);
        resetTaskLists_();
    }
    int read(const std::string &text, int keep = 0) {
        return readtaskfile_(dir_.write("t", text).c_str(), &lr_, &rr_, &lt_, &rt_, keep);
    }
    static const char *req(hashTable *t, const char *key) {
        hashEnt *e = h_getEnt_(t, key);
        return e ? (e->hData ? static_cast<char *>(e->hData) : "") : nullptr;
    }
    hashTable lt_{}, rt_{}, lr_{}, rr_{};
    vqtest::TempDir dir_;
    vqtest::EnvGuard env_;
};

TEST_F(TaskFiles, EntryForms) {
    ASSERT_EQ(read("BEGIN LocalTasks\n+ ls\n-ps\nvi more words\nEnd localtasks\n"
                   "begin RemoteTasks\n+ \"cc/type==any && mem>100\"\n+make\nls/swp>1\n"
                   "- gone\nend remotetasks\n",
                   1),
              0);
    EXPECT_STREQ(req(&lt_, "ls"), "");
    EXPECT_STREQ(req(&lt_, "vi"), "");
    EXPECT_EQ(req(&lt_, "ps"), nullptr);
    EXPECT_STREQ(req(&lr_, "ps"), "");  // kept removal
    EXPECT_STREQ(req(&rt_, "cc"), "type==any && mem>100");
    EXPECT_STREQ(req(&rt_, "make"), "");
    EXPECT_STREQ(req(&rt_, "ls"), "swp>1");
    EXPECT_STREQ(req(&rr_, "gone"), "");
    // Adding twice keeps one entry with the later requirement.
    inserttask_("cc", &rt_);
    EXPECT_STREQ(req(&rt_, "cc"), "");
    EXPECT_EQ(deletetask_("nosuch", &rt_), -1);
    EXPECT_EQ(vqerrno, 3);
}

TEST_F(TaskFiles, Faults) {
    struct {
        const char *text;
        int err;
        const char *kept;  // a local task read before the fault
    } cases[] = {
        {"Begin LocalTasks\n+ ls\nend remotetasks\n", 21, "ls"},
        {"Begin LocalTasks\n+ ls\nend\n", 21, "ls"},
        {"Begin LocalTasks\n+ ls\n+\n", 21, "ls"},
        {"Begin LocalTasks\n+ ls\n", 9, "ls"},
        {"ls\n", 9, nullptr},
        {"Begin Tasks\n", 9, nullptr},
        {"Begin RemoteTasks\n+ \"cc/x\nEnd RemoteTasks\n", 21, nullptr},
    };
    for (const auto &c : cases) {
        h_delTab_(&lt_);
        h_initTab_(&lt_, 0);
        vqerrno = 0;
        EXPECT_EQ(read(c.text), -1) << c.text;
        EXPECT_EQ(vqerrno, c.err) << c.text;
        if (c.kept) {
            EXPECT_NE(req(&lt_, c.kept), nullptr) << c.text;
        }
    }
    EXPECT_EQ(readtaskfile_(dir_.file("absent").c_str(), nullptr, nullptr, &lt_, &rt_, 0), -1);
    EXPECT_EQ(vqerrno, 69);
}

TEST_F(TaskFiles, WriteExactFormatAndReadBack) {
    inserttask_("ls", &lt_);
    inserttask_("cc/type==any", &rt_);
    std::string path = dir_.file("out.task");
    ASSERT_EQ(writetaskfile_(path.c_str(), nullptr, nullptr, &lt_, &rt_), 0);
    EXPECT_EQ(vqtest::readFile(path).value_or(""),
              "Begin LocalTasks\n+ ls\nEnd LocalTasks\n\nBegin RemoteTasks\n"
              "+ \"cc/type==any\"\nEnd RemoteTasks\n\n");
    inserttask_("b", &lt_);
    inserttask_("a", &lt_);
    inserttask_("old", &lr_);
    ASSERT_EQ(writetaskfile_(path.c_str(), &lr_, nullptr, &lt_, &rt_), 0);
    EXPECT_EQ(vqtest::readFile(path).value_or(""),
              "Begin LocalTasks\n+ a\n+ b\n+ ls\n- old\nEnd LocalTasks\n\n"
              "Begin RemoteTasks\n+ \"cc/type==any\"\nEnd RemoteTasks\n\n");
    hashTable l{}, r{};
    h_initTab_(&l, 0);
    h_initTab_(&r, 0);
    EXPECT_EQ(readtaskfile_(path.c_str(), nullptr, nullptr, &l, &r, 0), 0);
    EXPECT_EQ(l.numEnts, 3);
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(&r, "cc")->hData), "type==any");
    h_delTab_(&l);
    h_delTab_(&r);
    // A directory that cannot be written leaves no file and fails.
    EXPECT_EQ(writetaskfile_(dir_.file("no/such/dir").c_str(), nullptr, nullptr, &lt_, &rt_), -1);
    EXPECT_EQ(vqerrno, 69);
}

class TaskLists : public TaskFiles {
protected:
    void SetUp() override {
        TaskFiles::SetUp();
        for (const confParamEnt *e = genParams_; e->paramName; e++) env_.unset(e->paramName);
        vqSysConfDir_ = conf_.path().c_str();
        env_.set("VQD_ENVDIR", conf_.path());
        for (const char *k : {"VQD_SERVER_HOSTS", "VQD_MASTER_LIST", "RUK_KIO_PORT", "RUK_ENVDIR"})
            env_.unset(k);
        env_.set("VQD_API_RECVTIMEOUT", "2");
        env_.set("VQD_API_CONNTIMEOUT", "2");
        env_.set("VIRTUAL_HOSTNAME", "hA");
        int port = vqtest::reservedPort();
        ASSERT_GT(port, 0);
        env_.set("VQD_KIO_PORT", std::to_string(port));
        // The local information daemon names the cluster "clA" (asked once
        // per process).
        vqtest::PeerOptions o;
        o.udp = true;
        o.port = port;
        ASSERT_TRUE(
            peer_.start("request udp op 4\nreply 00 01 req:2:2 1a 00 00 00 00 00 00 08 00 00 00 00 "
                        "00 00 00 03 63 6c 41 00\n",
                        o));
        env_.set("HOME", home_.path());
        conf_.write("vqd.conf", "VQD_CONFDIR=" + conf_.path() + "\nVQD_SERVERDIR=/srv\nVQD_ENABLE_RUK=N\n");
        conf_.write("vqd.task",
                    "Begin RemoteTasks\n+ \"cc/type==any && mem>100\"\n+ ld\nEnd RemoteTasks\n"
                    "Begin LocalTasks\nvi\nld\nEnd LocalTasks\n");
        conf_.write("vqd.task.clA", "Begin LocalTasks\nclonly\nEnd LocalTasks\n");
    }
    // The start-up reads the configuration once per process, so every case
    // shares one configuration directory.
    static void SetUpTestSuite() { confDir_ = new vqtest::TempDir; }
    static void TearDownTestSuite() { delete confDir_; }
    static vqtest::TempDir *confDir_;
    vqtest::TempDir &conf_ = *confDir_;
    vqtest::TempDir home_;
    vqtest::TestPeer peer_;
};

vqtest::TempDir *TaskLists::confDir_ = nullptr;

TEST_F(TaskLists, EligibilityFromClusterAndUserFiles) {
    char buf[512];
    EXPECT_EQ(vq_eligible("/usr/bin/cc", buf, 1), 1);
    EXPECT_STREQ(buf, "type==any && mem>100");
    EXPECT_EQ(vq_eligible("/usr/bin/cc", buf, 2), 1);
    EXPECT_EQ(vq_eligible("unlisted", buf, 1), 0);
    EXPECT_EQ(vq_eligible("unlisted", buf, 2), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(vq_eligible("ld", buf, 2), 0);  // listed in both
    EXPECT_STREQ(vq_resreq("ld"), "");
    EXPECT_EQ(vq_resreq("vi"), nullptr);
    EXPECT_EQ(vq_eligible("clonly", buf, 2), 0);  // from the cluster's own file

    home_.write(".vqdtask", "Begin RemoteTasks\n-cc\nEnd RemoteTasks\n");
    resetTaskLists_();
    EXPECT_EQ(vq_eligible("/usr/bin/cc", buf, 1), 0);

    env_.set("VQD_TRS", ":");
    home_.write(".vqdtask", "Begin RemoteTasks\n+ /opt/cc:swp>1\nEnd RemoteTasks\n");
    resetTaskLists_();
    EXPECT_EQ(vq_eligible("/opt/cc", buf, 1), 1);
    EXPECT_STREQ(buf, "swp>1");
}

TEST_F(TaskLists, ListAddRemove) {
    char **list = nullptr;
    ASSERT_EQ(vq_listrtask(&list, 1), 2);
    EXPECT_STREQ(list[0], "cc/type==any && mem>100");
    EXPECT_STREQ(list[1], "ld");
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(vq_insertltask("emacs"), 0);
    EXPECT_EQ(vq_deleteltask("vi"), 0);
    EXPECT_EQ(vq_deleteltask("vi"), -1);
    EXPECT_EQ(vqerrno, 3);
    ASSERT_EQ(vq_listltask(&list, 1), 3);
    EXPECT_STREQ(list[0], "clonly");
    EXPECT_STREQ(list[1], "emacs");
    for (const char *t : {"emacs", "ld", "clonly"}) EXPECT_EQ(vq_deleteltask(t), 0);
    char **untouched = reinterpret_cast<char **>(0x1);
    EXPECT_EQ(vq_listltask(&untouched, 0), 0);
    EXPECT_EQ(untouched, reinterpret_cast<char **>(0x1));
}

TEST_F(TaskLists, NoReadableFile) {
    ::unlink(conf_.file("vqd.task").c_str());
    ::unlink(conf_.file("vqd.task.clA").c_str());
    char buf[512] = "x";
    EXPECT_EQ(vq_eligible("cc", buf, 2), 0);
    EXPECT_EQ(vqerrno, 9);
    char **list;
    EXPECT_EQ(vq_listrtask(&list, 0), -1);
}

}  // namespace
