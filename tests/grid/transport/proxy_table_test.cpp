// The proxy table: proxy.conf in RUK_CONFDIR, read once per process, so each
// case runs its look-ups in a child process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid/transport/proxy_table.h"
#include "tests/support/test_support.h"

namespace {

struct Lookup {
    const char *host;
    int port;
    int rc;
    const char *proxyHost;  // rc 0: expected proxy ("" for none); rc -1: the error text
    int proxyPort;
};

// The child's part: exits 0 when every answer was as expected, else 1 with
// the first difference.
[[noreturn]] void runLookups(const std::string &confDir, const std::vector<Lookup> &lookups) {
    setenv("RUK_CONFDIR", confDir.c_str(), 1);
    for (const Lookup &l : lookups) {
        char *host = nullptr, *err = nullptr;
        int port = -1;
        int rc = rukns_getProxy_(l.host, l.port, &host, &port, &err);
        std::string got = rc == 0 ? std::string(host) : std::string(err != nullptr ? err : "");
        if (rc != l.rc || got != l.proxyHost || (rc == 0 && port != l.proxyPort)) {
            fprintf(stderr, "%s:%d gave %d <%s> %d\n", l.host, l.port, rc, got.c_str(), port);
            exit(1);
        }
        free(err);
    }
    exit(0);
}

// Runs the look-ups in a child with the file (null: no file).
void expectLookups(const char *file, const std::vector<Lookup> &lookups) {
    vqtest::TempDir dir;
    if (file != nullptr) dir.write("proxy.conf", file);
    EXPECT_EXIT(runLookups(dir.path(), lookups), testing::ExitedWithCode(0), "")
        << (file != nullptr ? file : "(no file)");
}

}  // namespace

TEST(ProxyTableTest, Lookups) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    expectLookups(nullptr, {{"master", 7869, 0, "", 0}});
    expectLookups("# only a comment\n\n",
                  {{"master", 7869, -1,
                    "Cannot find proxy information for <master:7869>, check proxy.conf and try again", 0}});
    expectLookups(
        "px1:20000-20010 master.example:7870-7880\n"
        "px2:30000 master:7875 # never reached for 7875\n"
        "px3:1-2 \\\nother:5-6\n"
        "px4:65535 edge:65535\n",
        {{"master", 7875, 0, "px1", 20005},
         {"MASTER.example", 7870, 0, "px1", 20000},
         {"master", 7881, -1,
          "Cannot find proxy information for <master:7881>, check proxy.conf and try again", 0},
         {"mast", 7875, -1, "Cannot find proxy information for <mast:7875>, check proxy.conf and try again",
          0},
         {"other", 6, 0, "px3", 2},
         {"edge", 65535, 0, "px4", 65535}});
}

TEST(ProxyTableTest, BadLinesFailTheWholeTable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *bad[] = {
        "px:20000 master:7870-7880",  // single proxy port, destination range
        "px:20000-20010 master:7870",
        "px:020000 master:7870",
        "px:+20000 master:7870",
        "px:20000x master:7870",
        "px:0 master:0",
        "px:20010-20000 master:7880-7870",
        "px:20000-20010 master:7870-7875",
        "px:20000 master:7870 extra",
        "x",
        "px20000 master:7870",
        "gateway:85536 master:7870",  // past the last port
        "px:70000-70010 master:7870-7880",
        "px:7870 master:65536",
        "px:65530-65540 master:7870-7880",
    };
    for (const char *line : bad) {
        std::string file = std::string("good:1 master:7869\n") + line + "\n";
        std::string err =
            std::string("Bad syntax for line <") + line + "> in proxy.conf, correct it and try again";
        // A destination listed before the bad line is refused too.
        expectLookups(file.c_str(), {{"master", 7869, -1, err.c_str(), 0}});
    }
}
