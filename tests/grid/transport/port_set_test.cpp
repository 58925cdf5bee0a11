// The bit set of client ports and the small grid utilities: environment
// setting, retried rename, lower-casing, address look-up with a port.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "grid/transport/grid_log.h"
#include "grid/transport/grid_util.h"
#include "grid/transport/port_set.h"
#include "tests/support/test_support.h"

// Checks a growable bit set and a few small helpers, mostly through return values and, for
// renames, through the captured log as well. The set stores its members as bits in 32-bit words,
// grows when a number beyond its end is added, and keeps its member count apart from the bits.
TEST(PortSetTest, GrowsAndCounts) {
    set_t *s = newset(0);
    // Size 0 selects the default of 8 words, so 8 * 32 = 256 bits; the size 3 at the end is taken
    // as given.
    EXPECT_EQ(s->nwords, 8u);
    EXPECT_EQ(s->nbits, 256);
    // Testing or removing a number past the last bit is allowed and leaves the count alone.
    EXPECT_EQ(testset(s, 1000), 0);
    rmset(s, 1000);
    EXPECT_EQ(s->nmembers, 0);
    EXPECT_EQ(addset(s, 1000), 0);
    // Number 1000 lies in word 31 (1000 / 32), so 32 words are the least that can hold it.
    EXPECT_EQ(s->nwords, 32u);
    EXPECT_NE(testset(s, 1000), 0);
    EXPECT_EQ(testset(s, 999), 0);

    addset(s, 5);
    addset(s, 5);
    rmset(s, 5);
    EXPECT_EQ(testset(s, 5), 0);
    // The count follows the calls, not the distinct bits: 1000 makes 1, adding 5 twice makes 3,
    // and one removal makes 2.
    EXPECT_EQ(s->nmembers, 2);

    set_t *d = dupset(s);
    addset(d, 7);
    // The copy has its own words, so 7 appears only in d, while the count carries over and goes
    // from 2 to 3.
    EXPECT_EQ(testset(s, 7), 0);
    EXPECT_NE(testset(d, 1000), 0);
    EXPECT_EQ(d->nmembers, 3);
    delset(d);
    delset(s);
    set_t *three = newset(3);
    EXPECT_EQ(three->nwords, 3u);
    delset(three);
}

TEST(GridUtilTest, PutEnvReplacesByName) {
    vqtest::EnvGuard env;
    env.unset("VQ_GRID_FOO");
    // One name is the beginning of the other, so a match on the prefix alone would replace the
    // wrong variable.
    env.unset("VQ_GRID_FOOBAR");
    EXPECT_EQ(put_env("VQ_GRID_FOO", "1"), 0);
    EXPECT_EQ(put_env("VQ_GRID_FOOBAR", "x"), 0);
    EXPECT_EQ(put_env("VQ_GRID_FOO", "2"), 0);
    EXPECT_STREQ(getenv("VQ_GRID_FOO"), "2");
    EXPECT_STREQ(getenv("VQ_GRID_FOOBAR"), "x");
}

TEST(GridUtilTest, StrLwr) {
    char text[] = "MiXeD.Host-1";
    // The text is changed in place and the same pointer comes back.
    EXPECT_EQ(strlwr(text), text);
    EXPECT_STREQ(text, "mixed.host-1");
    EXPECT_EQ(strlwr(nullptr), nullptr);
}

// A return of 0 does not prove that the target exists, since a missing source gives 0 too.
TEST(GridUtilTest, SafeRename) {
    vqtest::TempDir dir;
    vqtest::CaptureFd err(2);
    vem_openlog("test", nullptr, 1, "LOG_DEBUG");
    std::string from = dir.write("a", "x");
    EXPECT_EQ(saferename(from.c_str(), dir.file("b").c_str()), 0);
    EXPECT_EQ(vqtest::readFile(dir.file("b")).value_or(""), "x");
    // A missing source ends at once, silently.
    EXPECT_EQ(saferename(dir.file("gone").c_str(), dir.file("c").c_str()), 0);
    EXPECT_EQ(err.text(), "");
    // A target that cannot be made fails 50 times; the log folds the 49
    // repeats of the same line.
    from = dir.write("d", "y");
    std::string to = dir.file("no/such/dir/e");
    EXPECT_EQ(saferename(from.c_str(), to.c_str()), -1);
    std::string text = err.text();
    std::string line =
        "saferename: failed to rename file " + from + " to " + to + " (No such file or directory)";
    int count = 0;
    for (const std::string &l : vqtest::splitLines(text))
        if (l.find(line) != std::string::npos) count++;
    EXPECT_EQ(count, 1);
    EXPECT_NE(text.find("Last message repeated 49 time(s)."), std::string::npos);
    EXPECT_NE(text.find("saferename: rename() failed after 50 attempts (No such file or directory)"),
              std::string::npos);
    vem_closelog();
}

TEST(GridUtilTest, AddrinfoWithPort) {
    struct addrinfo *res = nullptr;
    ASSERT_EQ(my_getaddrinfoex_("127.0.0.1", 6881, AI_NUMERICHOST, AF_INET, SOCK_STREAM, &res, nullptr, 0),
              0);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(ntohs(reinterpret_cast<struct sockaddr_in *>(res->ai_addr)->sin_port), 6881);
    freeaddrinfo(res);
    res = nullptr;
    // Port -1 means that none is given, and the port field of the result stays 0.
    ASSERT_EQ(my_getaddrinfoex_("127.0.0.1", -1, AI_NUMERICHOST, AF_INET, SOCK_STREAM, &res, nullptr, 0), 0);
    EXPECT_EQ(ntohs(reinterpret_cast<struct sockaddr_in *>(res->ai_addr)->sin_port), 0);
    freeaddrinfo(res);
}
