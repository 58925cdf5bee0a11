// Error texts, vq_perror, placeholder expansion and the log-line writers.
#include "base/runtime/vq_errno.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/runtime/clock.h"
#include "base/hosts/kio_call.h"
#include "tests/support/test_support.h"

namespace {

struct ErrRow {
    int num;
    int catNum;
    bool sysCall;  // the text is followed by the system's text of errno
    const char *text;
};

// The error table as the system documents it.
const ErrRow kErrRows[] = {
    {0, 100, false, "Error 0"},
    {1, 101, false, "XDR operation error"},
    {2, 102, true, "Failed in sending/receiving a message"},
    {3, 103, false, "Bad arguments"},
    {4, 104, false, "Cannot locate master KIO now, try later"},
    {5, 105, false, "KIO is down; try later"},
    {6, 106, false, "KIO protocol error"},
    {7, 107, true, "A socket operation has failed"},
    {8, 108, true, "Failed in an accept system call"},
    {9, 109, false, "Bad VQD task configuration file format"},
    {10, 110, false, "Not enough host(s) currently eligible"},
    {11, 111, false, "No host is eligible"},
    {12, 112, false, "Communication time out"},
    {13, 113, false, "Tios has not been started"},
    {14, 114, false, "Operation permission denied by KIO"},
    {15, 115, false, "Operation ignored by KIO"},
    {16, 116, false, "Host name not recognizable by KIO"},
    {17, 117, false, "Host already locked"},
    {18, 118, false, "Host was not locked"},
    {19, 119, false, "Unknown host model"},
    {20, 120, true, "A signal related system call failed"},
    {21, 121, false, "Bad resource requirement syntax"},
    {22, 122, false, "No remote child"},
    {23, 123, false, "Memory allocation failed"},
    {24, 124, false, "Unable to open file vqd.conf"},
    {25, 125, false, "Bad configuration environment, something missing in vqd.conf?"},
    {26, 126, false, "Kio is not a registered service"},
    {27, 127, false, "Jex is not a registered service"},
    {28, 128, false, "JEX is serving too many connections"},
    {29, 129, false, "Bad user ID"},
    {30, 130, false, "Root user rejected"},
    {31, 131, false, "User permission denied"},
    {32, 132, false, "Bad operation code"},
    {33, 133, false, "Protocol error with JEX"},
    {34, 134, false, "JEX callback fails; see JEX error log for more details"},
    {35, 135, false, "JEX malloc fails"},
    {36, 136, false, "Fatal error in JEX; check JEX error log for more details"},
    {37, 137, false, "JEX cannot alloc pty"},
    {38, 138, false, "JEX cannot allocate socketpair as stdin/stdout/stderr for task"},
    {39, 139, false, "JEX fork fails"},
    {40, 140, false, "Running out of privileged socks"},
    {41, 141, false, "getwd failed"},
    {42, 142, false, "Connection is lost"},
    {43, 143, false, "No such remote child"},
    {44, 144, false, "Permission denied"},
    {45, 145, false, "Ptymode inconsistency on vq_rtask"},
    {46, 146, false, "Bad host name"},
    {47, 147, false, "TIOS protocol error"},
    {48, 148, true, "A wait system call failed"},
    {49, 149, false, "Bad parameters for setstdin"},
    {50, 150, false, "Insufficient list length for returned rpids"},
    {51, 151, false, "Invalid cluster name"},
    {52, 152, false, "Incompatible versions of tty params"},
    {53, 153, true, "Failed in a execv() system call"},
    {54, 154, false, "No such directory"},
    {55, 155, false, "Directory may not be accessible"},
    {56, 156, false, "Invalid service Id"},
    {57, 157, false, "Request from a non-VQD host rejected"},
    {58, 158, false, "Unknown resource name"},
    {59, 159, false, "Unknown resource value"},
    {60, 160, false, "Task already exists"},
    {61, 161, false, "Task does not exist"},
    {62, 162, false, "Task table is full"},
    {63, 163, true, "A resource limit system call failed"},
    {64, 164, false, "Bad index name list"},
    {65, 165, false, ""},
    {66, 166, false, "KIO malloc failed"},
    {67, 167, false, "TIO not initialized"},
    {68, 168, false, "Bad syntax in vqd.conf"},
    {69, 169, true, "File operation failed"},
    {70, 170, true, "A connect sys call failed"},
    {71, 171, true, "A select system call failed"},
    {72, 172, false, "End of file"},
    {73, 173, false, "Bad vqd accounting record format"},
    {74, 174, false, "Bad time specification"},
    {75, 175, false, "Unable to fork child"},
    {76, 176, true, "Failed to setup pipe"},
    {77, 177, true, "Unable to access esift/ewrap file"},
    {78, 178, false, "Failed to execute DCE task"},
    {79, 179, false, "External authentication failed"},
    {80, 180, false, "Cannot open file"},
    {81, 181, false, "Out of communication channels"},
    {82, 182, false, "Bad communication channel"},
    {83, 183, false, "Internal library error"},
    {84, 184, false, "Protocol error with server"},
    {85, 185, false, "A thread system call failed"},
    {86, 186, true, "A system call failed"},
    {87, 187, false, "Failed to logon user"},
    {88, 188, false, "Failed to get rusage"},
    {89, 189, false, "No shared resources"},
    {90, 190, false, "Bad resource name"},
    {91, 191, false, "Failed to contact JEX parent"},
    {92, 192, false, "Failed to get user password. Use the vqpasswd command to register user password"},
    {93, 193, false, "Unable to open vqd.sudoers"},
    {94, 194, false, "vqd.sudoers must only be readable by root"},
    {95, 195, false, "i18n setlocale failed"},
    {96, 196, false, "i18n catopen failed"},
    {97, 197, false, "i18n malloc failed"},
    {98, 198, false, "Cannot allocate memory"},
    {99, 199, true, "A registry system call failed"},
    {100, 200, false, "Close a NULL-FILE pointer"},
    {101, 201, false, "Slave KIO configuration is not ready yet"},
    {102, 202, false, "Master KIO is down; try later"},
    {103, 203, false, "Requested label is not valid"},
    {104, 204, false, "Requested label is above your allowed range"},
    {105, 205, false, "Request label rejected by /etc/rhost.conf"},
    {106, 206, false, "Request label doesn't dominate current label"},
    {107, 207, false, "The VQD file server cannot accept any new connections because there are no more CALs. We suggest that you license Windows NT Server on a \"per seat\" basis, instead of \"per server\""},
    {108, 208, false, "The network location cannot be reached. For information about network troubleshooting, see Windows Help"},
    {109, 209, false, "Failed to get configuration information from hosts specified by the VQD_SERVER_HOSTS parameter in vqd.conf"},
    {110, 210, false, "Failed to initialize terminal service session."},
    {111, 211, false, "Dynamic addHost denied."},
    {112, 212, false, ""},
    {113, 213, false, "Unable to open file ruk.conf"},
    {114, 214, false, "There is either a configuration error in ruk.conf or some mandatory parameters are missing in ruk.conf or in one or more environment variables."},
    {115, 215, false, "Bad syntax in ruk.conf"},
    {116, 216, false, "Failed to get configuration information from hosts specified by the RUK_MASTER_LIST parameter in ruk.conf"},
    {117, 217, false, "Failed to lookup hostname from Name server"},
    {118, 218, false, "User password incorrect."},
    {119, 219, false, "User name is not in password database."},
    {120, 220, false, "The host is not a Windows host."},
    {121, 221, false, "The host is not a master candidate host."},
    {122, 222, false, "Bad string syntax."},
    {123, 223, false, "Permission denied. This command must be issued from a master, master candidate or local host."},
    {124, 224, false, "RUK_DISABLE_UNRESOLVABLE_HOST is configured, master will ingore unresolvable host."},
    {125, 225, false, "Resource is not consumable."},
    {126, 226, false, "Host is in exiting loop for rejected by clusters."},
    {127, 227, false, "Fail to persist live reconfig in master KIO."},
    {128, 228, false, "Live reconfig operation is failed in KIO."},
    {129, 229, false, "The host type can not be recognized. Please check VQD_WINDOWS_HOST_TYPES, and assure the host types defined by VQD_WINDOWS_HOST_TYPES also be defined in vqd.shared."},
    {130, 230, false, ""},
    {131, 231, false, ""},
    {132, 232, false, "Miss error message for VQE_SLOTS_IN_RUSAGE"},
    {133, 233, false, "Miss error message for VQE_INVALID_EXCLAMATION_MARK"},
    {134, 234, false, "Miss error message for VQE_INVALID_MASTERHOSTS_NUMBER"},
    {135, 235, false, "Cannot remove Vireo cluster job container"},
    {136, 236, false, ""},
    {137, 237, false, ""},
    {138, 238, false, ""},
    {139, 239, false, "No space left on device."},
};

TEST(VqErrnoTable, EveryRowHasItsTextAndCatalogueNumber) {
    ASSERT_EQ(vq_nerr, 140);
    ASSERT_EQ(sizeof kErrRows / sizeof kErrRows[0], 140u);
    masterKioDown = 0;
    for (const ErrRow &row : kErrRows) {
        SCOPED_TRACE(row.num);
        EXPECT_STREQ(vq_errmsg[row.num].msgText, row.text);
        EXPECT_EQ(vq_errmsg[row.num].msgNum, row.catNum);
        vqerrno = row.num;
        errno = 0;
        std::string expected = row.text;
        if (row.sysCall)
            expected += ": unknown system error 0";
        EXPECT_EQ(std::string(vq_sysmsg()), expected);
    }
}

TEST(VqErrnoTable, NumbersOutsideTheTableGiveErrorN) {
    const struct {
        int num;
        const char *text;
    } cases[] = {{140, "Error 140"}, {-1, "Error -1"}, {1000, "Error 1000"}, {INT_MIN, "Error -2147483648"}};
    for (const auto &c : cases) {
        vqerrno = c.num;
        EXPECT_STREQ(vq_sysmsg(), c.text);
    }
    vqerrno = 139;
    EXPECT_STREQ(vq_sysmsg(), "No space left on device.");
}

TEST(VqErrnoTable, SystemCallRowsCarryTheSystemText) {
    const struct {
        int num;
        int err;
        const char *text;
    } cases[] = {
        {7, ECONNREFUSED, "A socket operation has failed: Connection refused"},
        {7, 0, "A socket operation has failed: unknown system error 0"},
        {7, -3, "A socket operation has failed: unknown system error -3"},
        {7, 99999, "A socket operation has failed: unknown system error 99999"},
        {69, ENOENT, "File operation failed: No such file or directory"},
        {99, EACCES, "A registry system call failed: Permission denied"},
        {3, ENOENT, "Bad arguments"},  // not a system-call row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        vqerrno = c.num;
        errno = c.err;
        EXPECT_STREQ(vq_sysmsg(), c.text);
        EXPECT_EQ(errno, c.err);
    }
}

TEST(VqErrnoTable, MasterKioDownSwapsRowFiveOnly) {
    vqerrno = 5;
    masterKioDown = 0;
    EXPECT_STREQ(vq_sysmsg(), "KIO is down; try later");
    masterKioDown = 1;
    EXPECT_STREQ(vq_sysmsg(), "Master KIO is down; try later");
    vqerrno = 4;
    EXPECT_STREQ(vq_sysmsg(), "Cannot locate master KIO now, try later");
    masterKioDown = 0;
}

TEST(VqErrnoPerror, WritesPrefixAndTextToStandardError) {
    vqtest::CaptureFd err(2);
    vqerrno = 46;
    vq_perror("qzctl");
    vq_perror(nullptr);
    vqerrno = 7;
    errno = ECONNREFUSED;
    vq_perror("");
    EXPECT_EQ(err.text(),
              "qzctl: Bad host name\n"
              "Bad host name\n"
              ": A socket operation has failed: Connection refused\n");
}

TEST(VqErrnoErrStr, ExpandsOnePlaceholderByPrecedence) {
    const struct {
        const char *fmt;
        int sysErr;
        const char *expanded;
    } cases[] = {
        {"x %M y", 0, "x Bad arguments y"},
        {"failed: %M", 0, "failed: Bad arguments"},
        {"%M and %m", ENOENT, "Bad arguments and %m"},
        {"%m then %M", ENOENT, "%m then Bad arguments"},
        {"a %m b %k", ENOENT, "a No such file or directory b %k"},
        {"%k then %m", EACCES, "%k then Permission denied"},
        {"a %k", EACCES, "a Permission denied"},
        {"%m", 99999, "error 99999"},
        {"%m", -2, "error -2"},
        {"%M%M", 0, "Bad arguments%M"},
    };
    char buf[4096];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fmt);
        vqerrno = 3;
        EXPECT_STREQ(err_str_(c.sysErr, c.fmt, buf), c.expanded);
    }
    const char *plain = "no placeholder %s %d";
    EXPECT_EQ(err_str_(ENOENT, plain, buf), plain);
}

TEST(VqErrnoErrStr, LongExpansionIsCutInsideTheBuffer) {
    // The buffer sits between guard bytes that must stay untouched.
    struct {
        char buf[4096];
        char guard[64];
    } area;
    memset(area.guard, 'G', sizeof area.guard);
    vqerrno = 3;
    std::string fmt = "x%M" + std::string(5000, 'a');
    char *out = err_str_(0, fmt.c_str(), area.buf);
    ASSERT_EQ(out, area.buf);
    EXPECT_EQ(strlen(out), 4095u);
    EXPECT_EQ(std::string(out, 14), "xBad arguments");
    EXPECT_EQ(std::string(area.guard, sizeof area.guard), std::string(64, 'G'));

    // A cut through a conversion drops the unfinished conversion.
    fmt = "x%M" + std::string(4079, 'a') + "%-5d";
    out = err_str_(0, fmt.c_str(), area.buf);
    EXPECT_EQ(strlen(out), 4093u);
    EXPECT_EQ(std::string(out + 4090), "aaa");
}

// A settable clock for the writers.
time_t fakeNow = 0;
time_t fakeTime() { return fakeNow; }

// 2008-12-04 10:00:00 UTC (the test main fixes TZ=UTC).
constexpr time_t kT1 = 1228384800;

class VqErrnoLogLine : public ::testing::Test {
protected:
    void SetUp() override {
        vq_setTimeSource_(fakeTime);
        verrlogReset_();
        LOG_VERSION = "V1";
        pid_ = std::to_string(getpid());
        path_ = dir_.file("log");
        fp_ = fopen(path_.c_str(), "w+");
        ASSERT_NE(fp_, nullptr);
    }
    void TearDown() override {
        if (fp_ != nullptr)
            fclose(fp_);
        vq_setTimeSource_(nullptr);
    }
    void log(time_t when, int level, const char *fmt, ...) {
        fakeNow = when;
        va_list ap;
        va_start(ap, fmt);
        verrlog_(level, fp_, fmt, ap);
        va_end(ap);
    }
    std::vector<std::string> lines() { return vqtest::splitLines(vqtest::readFile(path_).value_or("")); }

    vqtest::TempDir dir_;
    std::string path_;
    FILE *fp_ = nullptr;
    std::string pid_;
};

TEST_F(VqErrnoLogLine, FoldsRepeatsWithinTenMinutes) {
    log(kT1, 3, "disk %s", "x");
    log(kT1 + 10, 3, "disk %s", "x");
    log(kT1 + 20, 3, "disk x");
    log(kT1 + 30, 3, "other");
    const std::vector<std::string> expected = {
        "Dec  4 10:00:00 2008 " + pid_ + " 3 V1 disk x",
        "Dec  4 10:00:20 2008 " + pid_ + " Last message repeated 2 time(s).",
        "Dec  4 10:00:30 2008 " + pid_ + " 3 V1 other",
    };
    EXPECT_EQ(lines(), expected);
}

TEST_F(VqErrnoLogLine, RepeatAfterTenMinutesIsWrittenAgain) {
    log(kT1, 6, "same");
    log(kT1 + 599, 6, "same");        // folded: 599 s after the written line
    log(kT1 + 600, 6, "same");        // written again after the notice
    log(kT1 + 1200, 6, "same");       // 600 s after the second written line
    log(kT1 + 1201, 6, "same");       // folded, never followed: no notice
    const std::vector<std::string> expected = {
        "Dec  4 10:00:00 2008 " + pid_ + " 6 V1 same",
        "Dec  4 10:09:59 2008 " + pid_ + " Last message repeated 1 time(s).",
        "Dec  4 10:10:00 2008 " + pid_ + " 6 V1 same",
        "Dec  4 10:20:00 2008 " + pid_ + " 6 V1 same",
    };
    EXPECT_EQ(lines(), expected);
}

TEST_F(VqErrnoLogLine, RepeatMemoryIsSharedByAllStreams) {
    std::string otherPath = dir_.file("other");
    FILE *other = fopen(otherPath.c_str(), "w+");
    ASSERT_NE(other, nullptr);
    fakeNow = kT1;
    vq_errlog(fp_, "m");
    fakeNow = kT1 + 1;
    vq_errlog(other, "m");  // folded although written to another stream
    fakeNow = kT1 + 2;
    vq_errlog(other, "n");
    fclose(other);
    EXPECT_EQ(lines(), std::vector<std::string>{"Dec  4 10:00:00 2008 " + pid_ + " V1 m"});
    const std::vector<std::string> expected = {
        "Dec  4 10:00:01 2008 " + pid_ + " Last message repeated 1 time(s).",
        "Dec  4 10:00:02 2008 " + pid_ + " V1 n",
    };
    EXPECT_EQ(vqtest::splitLines(vqtest::readFile(otherPath).value_or("")), expected);
}

TEST_F(VqErrnoLogLine, PlaceholdersSeeTheCallersErrno) {
    vqerrno = 3;
    errno = EACCES;
    log(kT1, 4, "%M: %m");
    errno = ENOENT;
    log(kT1 + 1, 4, "open %s: %m", "/x");
    const std::vector<std::string> expected = {
        "Dec  4 10:00:00 2008 " + pid_ + " 4 V1 Bad arguments: Permission denied",
        "Dec  4 10:00:01 2008 " + pid_ + " 4 V1 open /x: No such file or directory",
    };
    EXPECT_EQ(lines(), expected);
}

TEST_F(VqErrnoLogLine, LongMessageIsCut) {
    std::string big(20000, 'a');
    log(kT1, -1, "%s", big.c_str());
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 1u);
    std::string head = "Dec  4 10:00:00 2008 " + pid_ + " ";
    ASSERT_EQ(got[0].substr(0, head.size()), head);
    // The line after the time and process ID is cut to 16383 characters.
    EXPECT_EQ(got[0].substr(head.size()), "V1 " + std::string(16380, 'a'));
}

TEST_F(VqErrnoLogLine, QueryLinesHaveNoPidLevelOrFolding) {
    fakeNow = kT1;
    auto query = [this](const char *fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        verrlogQuery_(fp_, fmt, ap);
        va_end(ap);
    };
    query("job %d", 7);
    query("job %d", 7);
    const std::vector<std::string> expected = {
        "Dec  4 10:00:00 2008 job 7 ",
        "Dec  4 10:00:00 2008 job 7 ",
    };
    EXPECT_EQ(lines(), expected);
}

// A value with line breaks cannot pose as log lines of its own: inside a
// message they become blanks; a line end the format puts last stays.
TEST_F(VqErrnoLogLine, ValuesNeverBreakTheLine) {
    log(kT1, 3, "host <%s> unknown", "x\nDec  4 10:00:00 2008 1 3 V1 forged\r\nmore");
    log(kT1 + 1, 3, "%s", "tail\n");
    fakeNow = kT1 + 2;
    auto query = [this](const char *fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        verrlogQuery_(fp_, fmt, ap);
        va_end(ap);
    };
    query("job <%s>", "a\nb");
    const std::vector<std::string> expected = {
        "Dec  4 10:00:00 2008 " + pid_ + " 3 V1 host <x Dec  4 10:00:00 2008 1 3 V1 forged  more> unknown",
        "Dec  4 10:00:01 2008 " + pid_ + " 3 V1 tail",
        "",
        "Dec  4 10:00:02 2008 job <a b> ",
    };
    EXPECT_EQ(lines(), expected);
}

TEST(VqErrnoClock, NullRestoresTheSystemClock) {
    vq_setTimeSource_(fakeTime);
    fakeNow = 42;
    EXPECT_EQ(vq_time_(), 42);
    vq_setTimeSource_(nullptr);
    time_t before = time(nullptr);
    time_t now = vq_time_();
    EXPECT_GE(now, before);
    EXPECT_LE(now, time(nullptr));
}

}  // namespace
