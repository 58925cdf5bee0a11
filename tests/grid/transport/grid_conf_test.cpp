// The grid configuration reader (KEY=value lines of ruk.conf with the
// environment's override), the text helpers it uses, and the TLS parameter
// text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "grid/kernel/vem_errno.h"
#include "grid/transport/chan_tls.h"
#include "grid/transport/grid_conf.h"
#include "grid/transport/grid_util.h"
#include "grid/transport/text_scan.h"
#include "tests/support/child_output.h"
#include "tests/support/test_support.h"

// The configuration path is tested from a single line up to a whole table: _parseKeyValue_ splits
// one line, readrukconf fills a table from a file, and initrukenv adds the environment's values on
// top. A table is an array ended by a null name; its values must be null before a read, and
// _freeValues_ makes it ready for the next one. Because the environment takes part in the results,
// the tests that depend on it hold an EnvGuard and set or unset the names they use. The remaining
// tests cover the word and trimming helpers, put_env ownership and the TLS parameter text.
TEST(GridConfTest, LineSyntax) {
    struct Case {
        const char *line;
        int rc;
        const char *key = nullptr, *value = nullptr;
    } cases[] = {
        {"KEY=abc", 0, "KEY", "abc"},
        {"  KEY=abc  ", 0, "KEY", "abc"},
        {"KEY=\"two three\"", 0, "KEY", "two three"},
        {"KEY=\"open quote", 0, "KEY", "open quote"},
        {"KEY=", 0, "KEY", ""},
        {"KEY = abc", -1},
        {"KEY= abc", -1},
        {"KEY=abc def", -1},
        {"=abc", -1},
        {"Begin Section", -1},
        {"NOEQUALS", -1},
    };
    for (const Case &c : cases) {
        char key[64], value[64];
        // Cleared for each case, so that a 41 seen below was set by this very call.
        vemerrno = 0;
        EXPECT_EQ(_parseKeyValue_(c.line, key, value), c.rc) << c.line;
        if (c.rc == 0) {
            EXPECT_STREQ(key, c.key) << c.line;
            EXPECT_STREQ(value, c.value) << c.line;
        } else {
            EXPECT_EQ(vemerrno, 41) << c.line;
        }
    }
    char key[8];
    // A null line gives error 1, which keeps a bad argument apart from the 41 of a line with bad
    // syntax.
    EXPECT_EQ(_parseKeyValue_(nullptr, key, key), -1);
    EXPECT_EQ(vemerrno, 1);
}

TEST(GridConfTest, ReadsFileThenEnvironment) {
    vqtest::TempDir dir;
    vqtest::EnvGuard env;
    env.unset("KEY1");
    env.unset("KEY2");
    env.unset("KEY3");
    env.unset("key4");
    // The lines are chosen to interact: the second KEY1 replaces the first, the KEY2 line has
    // blanks around its equals sign and is passed over, and the backslash joins "cont" and "inued"
    // into one value.
    std::string path = dir.write("ruk.conf",
                                 "# comment line\n"
                                 "KEY1=one\n"
                                 "KEY1=\"two three\"\n"
                                 "KEY2 = bad\n"
                                 "KEY3=abc # trailing comment\n"
                                 "key4=lower\n"
                                 "Begin Section\n"
                                 "KEY4=\"has#hash\"\n"
                                 "KEY5=cont\\\n"
                                 "inued\n"
                                 "End Section\n");
    confParamEnt table[] = {{"KEY1", nullptr}, {"KEY2", nullptr}, {"KEY3", nullptr}, {"KEY4", nullptr},
                            {"KEY5", nullptr}, {"KEY1", nullptr}, {nullptr, nullptr}};
    // The result is 0 although the KEY2 line and the section lines are no valid pairs: such lines
    // do not fail the read.
    EXPECT_EQ(readrukconf(path.c_str(), table), 0);
    EXPECT_STREQ(table[0].paramValue, "two three");
    EXPECT_EQ(table[1].paramValue, nullptr);
    EXPECT_STREQ(table[2].paramValue, "abc");
    EXPECT_STREQ(table[3].paramValue, "has");  // the comment cuts the quoted value
    EXPECT_STREQ(table[4].paramValue, "continued");
    EXPECT_STREQ(table[5].paramValue, "two three");  // every entry of the name

    // A filled table is refused and left as it was.
    EXPECT_EQ(readrukconf(path.c_str(), table), -1);
    EXPECT_EQ(vemerrno, 1);
    EXPECT_STREQ(table[0].paramValue, "two three");
    // Freeing also sets the values back to null, without which the next read into this table would
    // be refused.
    _freeValues_(table);
    EXPECT_EQ(table[0].paramValue, nullptr);

    // The environment replaces values, also where no file could be read.
    env.set("KEY2", "z");
    env.unset("RUK_ENVDIR");
    env.unset("RUK_CONFDIR");
    // A missing file is no error here; the table then holds what the environment gives.
    EXPECT_EQ(initrukenv(dir.file("missing.conf").c_str(), table), 0);
    EXPECT_STREQ(table[1].paramValue, "z");
    _freeValues_(table);
}

// The search order is RUK_ENVDIR, then RUK_CONFDIR, then /etc. A directory counts only if it has a
// ruk.conf, which is why the files are created one after the other. The caller owns the returned
// path and must free it.
TEST(GridConfTest, DefaultFileLocation) {
    vqtest::TempDir envDir, confDir;
    vqtest::EnvGuard env;
    env.set("RUK_ENVDIR", envDir.path());
    env.set("RUK_CONFDIR", confDir.path());
    confDir.write("ruk.conf", "");
    char *p = _getRukConfFilePath();
    EXPECT_EQ(std::string(p), confDir.file("ruk.conf"));  // RUK_ENVDIR has no file
    free(p);
    envDir.write("ruk.conf", "");
    p = _getRukConfFilePath();
    // Now both directories hold the file, and RUK_ENVDIR wins.
    EXPECT_EQ(std::string(p), envDir.file("ruk.conf"));
    free(p);
    env.unset("RUK_ENVDIR");
    env.unset("RUK_CONFDIR");
    p = _getRukConfFilePath();
    EXPECT_STREQ(p, "/etc/ruk.conf");
    free(p);
    EXPECT_EQ(rukconf_secure(), 0);
}

TEST(GridConfTest, WordsAndTrimming) {
    char text[] = "  alpha\tbeta  gamma ";
    char *cursor = text;
    // As large as the whole text, so no word can be cut short. The position is kept in the
    // caller's cursor, which each call moves on.
    char word[sizeof(text)];
    std::string seen;
    while (_getNextWord_r(&cursor, word, sizeof(word)) != nullptr) seen += std::string("[") + word + "]";
    EXPECT_EQ(seen, "[alpha][beta][gamma]");

    struct {
        const char *in, *out;
    } trims[] = {{"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\t x\n", "x"}};
    for (auto &t : trims) {
        // The trimming works in place and needs a writable copy. The string's own size does not
        // change, so the result is compared as a C string.
        std::string buf = t.in;
        _stripSpaces_(buf.data());
        EXPECT_STREQ(buf.c_str(), t.out) << t.in;
    }
    _stripSpaces_(nullptr);
}

namespace {

// Every key the grid layer reads from ruk.conf or the environment.
const char *const kEveryGridKey[] = {
    "RUK_MASTER_LIST",      "RUK_KD_PORT",        "RUK_CONNECT_TIMEOUT",       "RUK_READ_TIMEOUT",
    "RUK_CLUSTER_ID",       "RUK_PREFERRED_IP_MASK", "RUK_DUALSTACK_PREFER_IPV6", "RUK_KD_TS_PORT",
    "RUK_TRANSPORT_SECURITY", "RUK_CLIENT_TS_PARAMS", "RUK_MASTER_LIST_PXM",     "RUK_SEC_PLUGIN",
    "RUK_SEC_CONF",         "RUK_LIBDIR",         "RUK_SC_HOST",               "RUK_SC_PORT",
    "RUK_ENVDIR",           "RUK_CONFDIR",        "RUK_LOG_MASK",              "SEC_PLUGIN_NAME",
    "SEC_PLUGIN_PARAM",     "RBAC_PLUGIN_NAME",   "TOPOLOGY_PLUGIN_NAME"};

// Reads the file into a table of every key in a child (with the real group
// id 65534 and effective id 0 when `privileged`, as a set-group-id program
// runs) and gives back "KEY=value;" for each key, "KEY!" where the accessor
// still hands out the environment's value.
std::string readEveryKeyInChild(const std::string &file, bool privileged) {
    // The group ids are changed in a child, so the test process keeps its own for the tests that
    // follow.
    return vqtest::childOutput([&]() -> std::string {
        // If the ids cannot be set, the returned text equals neither expected string and the
        // comparison fails.
        if (privileged && setresgid(65534, 0, 0) != 0) return "no other group";
        std::vector<confParamEnt> table;
        for (const char *k : kEveryGridKey) table.push_back({k, nullptr});
        // The reader is given no length, so this null name is what ends the table.
        table.push_back({nullptr, nullptr});
        initrukenv(file.c_str(), table.data());
        std::string out;
        for (const confParamEnt &e : table) {
            if (e.paramName == nullptr) break;
            out += std::string(e.paramName) + "=" + (e.paramValue ? e.paramValue : "(null)") + ";";
            // The accessor is asked apart from the table, since a key could be missing from one
            // and still come through the other. An ordinary run gives
            // "RUK_SC_HOST=evil.example;RUK_SC_HOST!", a privileged one "RUK_SC_HOST=(null);".
            if (rukconf_getenv(e.paramName) != nullptr) out += std::string(e.paramName) + "!";
        }
        return out;
    });
}

}  // namespace

TEST(GridConfTest, PrivilegedRunTakesEveryKeyFromTheFileAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child with another real group id";
    vqtest::TempDir dir;
    std::string file = dir.write("ruk.conf",
                                 "RUK_MASTER_LIST=\"master1 master2\"\nRUK_KD_PORT=7870\n"
                                 "RUK_CLIENT_TS_PARAMS=SSL[SERVER_AUTH=HOST]\n");
    vqtest::EnvGuard env;
    // Every key gets the same value, one that the file does not contain, so the output shows where
    // each value came from.
    for (const char *k : kEveryGridKey) env.set(k, "evil.example");
    std::string fileOnly, fromEnv;
    for (const char *k : kEveryGridKey) {
        std::string name = k;
        // Three of the 23 keys are in the file; the other 20 must stay null in the privileged run.
        // The order follows kEveryGridKey, as the child's table does, because the texts are
        // compared whole.
        std::string value = name == "RUK_MASTER_LIST"        ? "master1 master2"
                            : name == "RUK_KD_PORT"          ? "7870"
                            : name == "RUK_CLIENT_TS_PARAMS" ? "SSL[SERVER_AUTH=HOST]"
                                                             : "(null)";
        fileOnly += name + "=" + value + ";";
        fromEnv += name + "=evil.example;" + name + "!";
    }
    EXPECT_EQ(readEveryKeyInChild(file, true), fileOnly);
    EXPECT_EQ(readEveryKeyInChild(file, false), fromEnv);  // an ordinary run still takes them
}

TEST(GridConfTest, PutEnvOwnership) {
    vqtest::EnvGuard env;
    env.unset("GRID_CONF_TEST_KEY");
    EXPECT_EQ(put_env_owns("GRID_CONF_TEST_KEY"), 0);
    ASSERT_EQ(put_env("GRID_CONF_TEST_KEY", "v1"), 0);
    // Ownership ends once something else replaces the variable, even though the name is still set.
    EXPECT_EQ(put_env_owns("GRID_CONF_TEST_KEY"), 1);
    setenv("GRID_CONF_TEST_KEY", "other", 1);  // no longer the one put_env set
    EXPECT_EQ(put_env_owns("GRID_CONF_TEST_KEY"), 0);
}

TEST(GridConfTest, TlsParameterText) {
    // The prefix may be in lower case, but another prefix or a missing bracket is refused. An
    // unknown name fails the whole text even when a different key is asked for, while a known key
    // that is absent gives 0 and an empty value.
    struct Case {
        const char *params, *key;
        int rc;
        const char *value;
    } cases[] = {
        {nullptr, "CIPHER", 0, ""},
        {"SSL[CIPHER=HIGH,CAFILE=/x/ca.pem]", "CAFILE", 0, "/x/ca.pem"},
        {"ssl[SERVER_AUTH=HOST]", "SERVER_AUTH", 0, "HOST"},
        {"SSL[CIPHER=HIGH]", "CAPATH", 0, ""},
        {"SSL[BOGUS=1]", "CIPHER", -1, ""},
        {"TLS[CIPHER=HIGH]", "CIPHER", -1, ""},
        {"SSL[CIPHER=HIGH", "CIPHER", -1, ""},
    };
    for (const Case &c : cases) {
        char v[1024];
        EXPECT_EQ(chanSSLParam(c.params, c.key, v), c.rc) << (c.params ? c.params : "null");
        // The buffer is compared only on success; the empty values listed with the failing cases
        // are not checked.
        if (c.rc == 0) {
            EXPECT_STREQ(v, c.value);
        }
    }
    // A client context from the defaults; a bad parameter text is error 85.
    SSL_CTX *ctx = chanSSLinit(nullptr, 0);
    ASSERT_NE(ctx, nullptr);
    chan_SSL_CTX_free(ctx);
    EXPECT_EQ(chanSSLinit("SSL[BOGUS=1]", 0), nullptr);
    EXPECT_EQ(vemerrno, 85);
    EXPECT_EQ(chanSSLinit("SSL[SERVER_AUTH={unclosed]", 0), nullptr);
    EXPECT_EQ(vemerrno, 85);
    // This text is well formed, but its CA file does not exist. The error is again 85, so the
    // number alone does not tell bad syntax from a file that cannot be loaded.
    EXPECT_EQ(chanSSLinit("SSL[CAFILE=/nonexistent/ca.pem]", 0), nullptr);
    EXPECT_EQ(vemerrno, 85);
}
