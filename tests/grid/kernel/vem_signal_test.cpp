// Portable signal numbers: the table's fixed positions against the local
// numbers, the fall-backs at the edges, and the names this system lacks.
#include <gtest/gtest.h>

#include <csignal>

#include "grid/kernel/vem_signal.h"

TEST(VemSignalTest, EncodeDecodeRoundTrip) {
    struct {
        int local;
        int portable;
    } known[] = {{SIGHUP, 1}, {SIGKILL, 9}, {SIGTERM, 15}, {SIGSTOP, 16}, {SIGCHLD, 19},
                 {SIGIO, 22}, {SIGPWR, 28}, {SIGURG, 30},  {SIGUSR1, 31}, {SIGUSR2, 32}};
    for (auto &k : known) {
        EXPECT_EQ(vem_encodesig(k.local), k.portable) << k.local;
        EXPECT_EQ(vem_decodesig(k.portable), k.local) << k.portable;
    }
    // Every local number below 33 encodes to a position whose entry holds it
    // (never to the stand-ins of missing names), or to 0.
    for (int n = 1; n < 33; n++) {
        int p = vem_encodesig(n);
        EXPECT_NE(p, 7) << n;
        EXPECT_NE(p, 29) << n;
        if (p != 0) {
            EXPECT_EQ(vem_decodesig(p), n) << n;
        }
    }
}

TEST(VemSignalTest, EdgesAndMissingNames) {
    struct {
        int in;
        int encoded;
        int decoded;
    } cases[] = {{-3, -3, -3}, {40, 40, 40}, {48, 48, 48}, {49, 49, 0}, {0, 0, 0}};
    for (auto &c : cases) {
        EXPECT_EQ(vem_encodesig(c.in), c.encoded) << c.in;
        EXPECT_EQ(vem_decodesig(c.in), c.decoded) << c.in;
    }
    // SIGEMT and SIGLOST do not exist here: their positions decode to 0.
    EXPECT_EQ(vem_decodesig(7), 0);
    EXPECT_EQ(vem_decodesig(29), 0);
}

TEST(VemSignalTest, NamesAndTexts) {
    struct {
        const char *text;
        int local;
    } cases[] = {{"TERM", SIGTERM}, {"SIGTERM", SIGTERM}, {"USR1", SIGUSR1},  {"term", -1}, {"15", 15},
                 {" 15", 15},       {"-4", -4},           {"15x", -1},        {"", -1},     {nullptr, -1},
                 {"EMT", -1},       {"SIGLOST", -1},      {"99999999999", -1}};
    for (auto &c : cases) {
        EXPECT_EQ(vem_getsignal(c.text), c.local) << (c.text ? c.text : "(null)");
    }
    EXPECT_STREQ(vem_getsigname(9), "SIGKILL");
    EXPECT_STREQ(vem_getsigname(0), "");
    EXPECT_STREQ(vem_getsigname(33), "UNKNOWN");
    EXPECT_STREQ(vem_getsigname(-1), "UNKNOWN");
}
