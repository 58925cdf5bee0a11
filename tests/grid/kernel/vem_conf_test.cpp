// The kernel client's configuration read from ruk.conf fixtures and the
// environment, and the single-key reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "grid/kernel/vem_conf.h"
#include "grid/kernel/vem_errno.h"
#include "tests/support/test_support.h"

namespace {

const char *const kKeys[] = {"RUK_MASTER_LIST",      "RUK_KD_PORT",         "RUK_CONNECT_TIMEOUT",
                             "RUK_READ_TIMEOUT",     "RUK_KD_TS_PORT",      "RUK_TRANSPORT_SECURITY",
                             "RUK_CLIENT_TS_PARAMS", "RUK_MASTER_LIST_PXM", "RUK_ENVDIR",
                             "RUK_CONFDIR",          "RUK_CLUSTER_ID"};

// A clean environment: no grid key set, RUK_ENVDIR naming the directory.
struct ConfEnv {
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    ConfEnv() {
        for (const char *k : kKeys) env.unset(k);
        env.set("RUK_ENVDIR", dir.path());
    }
};

// Reads the configuration (path or the default search) and checks its master
// list and port.
void expectMasterAndPort(const char *path, const char *master, int port) {
    vem_libconf_t *conf = vem_libconf(path);
    ASSERT_NE(conf, nullptr) << vem_strerror(vemerrno);
    EXPECT_STREQ(conf->masterList, master);
    EXPECT_EQ(conf->port, port);
    vem_free_libconf(conf);
}

}  // namespace

TEST(VemConfTest, RecordFromFile) {
    struct Case {
        const char *file;
        int err = 0;  // 0: a record is expected
        const char *master = nullptr;
        int port = 0, conn = 0, read = 0, tls = 0;
        const char *params = nullptr;
    } cases[] = {
        {"RUK_MASTER_LIST=\"alpha beta\"\nRUK_KD_PORT=7869\n", 0, "alpha beta", 7869, 5, 60, 0, nullptr},
        {"RUK_MASTER_LIST_PXM=pxm1\nRUK_KD_PORT=7869\n", 0, "pxm1", 7869, 5, 60, 0, nullptr},
        {"RUK_MASTER_LIST=\"  m1  \"\nRUK_MASTER_LIST_PXM=pxm1\nRUK_KD_PORT=1\n", 0, "m1", 1, 5, 60, 0,
         nullptr},
        {"RUK_MASTER_LIST=\"   \"\nRUK_KD_PORT=7869\n", 42},
        {"RUK_KD_PORT=7869\n", 42},
        {"RUK_MASTER_LIST=m\n", 42},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=x12\n", 42},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=-3\n", 42},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=12\nRUK_CONNECT_TIMEOUT=0\nRUK_READ_TIMEOUT=-4\n", 0, "m", 12, 0, 60,
         0, nullptr},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=12\nRUK_CONNECT_TIMEOUT=-1\nRUK_READ_TIMEOUT=9\n", 0, "m", 12, 5, 9,
         0, nullptr},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=12\nRUK_TRANSPORT_SECURITY=ssl\nRUK_KD_TS_PORT=7870\n"
         "RUK_CLIENT_TS_PARAMS=SSL[CIPHER=x]\n",
         0, "m", 7870, 5, 60, 1, "SSL[CIPHER=x]"},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=12\nRUK_READ_TIMEOUT=99999999999\n", 0, "m", 12, 5, 2147483647, 0,
         nullptr},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=12\nRUK_CLIENT_TS_PARAMS=p\n", 0, "m", 12, 5, 60, 0, "p"},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=12\nRUK_TRANSPORT_SECURITY=TLS\nRUK_KD_TS_PORT=7870\n", 42},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=12\nRUK_TRANSPORT_SECURITY=SSL\n", 42},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=12\nRUK_TRANSPORT_SECURITY=SSL\nRUK_KD_TS_PORT=0\n", 42},
        {"RUK_MASTER_LIST=m\nRUK_KD_PORT=0\nRUK_TRANSPORT_SECURITY=SSL\nRUK_KD_TS_PORT=7870\n", 42},
    };
    for (const Case &c : cases) {
        ConfEnv ce;
        ce.dir.write("ruk.conf", c.file);
        vemerrno = 0;
        vem_libconf_t *conf = vem_libconf(nullptr);
        if (c.err != 0) {
            EXPECT_EQ(conf, nullptr) << c.file;
            EXPECT_EQ(vemerrno, c.err) << c.file;
            vem_free_libconf(conf);
            continue;
        }
        ASSERT_NE(conf, nullptr) << c.file << vemerrno;
        EXPECT_STREQ(conf->masterList, c.master) << c.file;
        EXPECT_EQ(conf->port, c.port) << c.file;
        EXPECT_EQ(conf->connTimeout, c.conn) << c.file;
        EXPECT_EQ(conf->readTimeout, c.read) << c.file;
        EXPECT_EQ(conf->transportSec, c.tls) << c.file;
        if (c.params == nullptr)
            EXPECT_EQ(conf->tsParams, nullptr) << c.file;
        else
            EXPECT_STREQ(conf->tsParams, c.params) << c.file;
        vem_free_libconf(conf);
    }
}

TEST(VemConfTest, EnvironmentOverridesTheFile) {
    ConfEnv ce;
    ce.dir.write("ruk.conf", "RUK_MASTER_LIST=filehost\nRUK_KD_PORT=100\n");
    ce.env.set("RUK_KD_PORT", "200");
    expectMasterAndPort(nullptr, "filehost", 200);

    char *v = vem_getconfparam("RUK_KD_PORT", nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "200");
    vem_free_string(&v);
    EXPECT_EQ(v, nullptr);

    // An explicit path is read as given.
    std::string other = ce.dir.write("other.conf", "RUK_MASTER_LIST=otherhost\nRUK_KD_PORT=300\n");
    ce.env.unset("RUK_KD_PORT");
    expectMasterAndPort(other.c_str(), "otherhost", 300);
}

TEST(VemConfTest, EnvironmentAloneWithoutAFile) {
    ConfEnv ce;  // RUK_ENVDIR names a directory without ruk.conf
    ce.env.set("RUK_CONFDIR", ce.dir.path());
    ce.env.set("RUK_MASTER_LIST", "envhost");
    ce.env.set("RUK_KD_PORT", "7869");
    expectMasterAndPort(nullptr, "envhost", 7869);
}

TEST(VemConfTest, SingleKey) {
    ConfEnv ce;
    ce.dir.write("ruk.conf", "RUK_SEC_PLUGIN=sec_x\nRUK_CLUSTER_ID=c1\n");
    char *v = vem_getconfparam("RUK_SEC_PLUGIN", nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "sec_x");
    free(v);

    vemerrno = 0;
    EXPECT_EQ(vem_getconfparam("RUK_ABSENT_KEY", nullptr), nullptr);
    EXPECT_EQ(vemerrno, 48);
    EXPECT_STREQ(vem_strerror(vemerrno), "No such parameter");
    EXPECT_EQ(vem_getconfparam(nullptr, nullptr), nullptr);
    EXPECT_EQ(vemerrno, 1);

    // A key only in the environment is found too.
    ce.env.set("RUK_ONLY_ENV", "e");
    v = vem_getconfparam("RUK_ONLY_ENV", nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "e");
    free(v);

    // Time-outs in milliseconds never wrap.
    EXPECT_EQ(vem_timeoutMs(5), 5000);
    EXPECT_EQ(vem_timeoutMs(2147483647), 2147483647);

    vem_free_string(nullptr);
    vem_free_double(nullptr);
    vem_free_libconf(nullptr);
}
