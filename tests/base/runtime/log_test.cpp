/*
 * Tests the logging module through files it writes in a temporary directory, with the clock, the
 * system log and, in one test, the write call replaced by fakes. A test opens a log, sends lines,
 * moves g_now by hand and then compares the whole file, or the calls recorded in g_sys, with the
 * expected text. The module keeps global state, so the fixture resets it before a test and takes
 * the clock and system log fakes out afterwards. The cases cover folding of repeats, rotation,
 * file modes and owners, the fall-back to the system log or the temporary directory, and several
 * processes writing at once.
 */
#include "base/runtime/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/runtime/clock.h"
#include "base/conf/env_file.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/syslog_seam.h"
#include "base/runtime/vq_errno.h"
#include "tests/support/child_output.h"
#include "tests/support/test_support.h"

namespace {

// What the module asked of the system log.
struct SysCall {
    std::string op;  // "open", "send", "close", "mask"
    std::string ident;
    int a = 0;  // option, priority or mask
    int b = 0;  // facility
    std::string text;
};
// Calls in the order they were made. Tests clear it before the step they watch, so that the
// indexes count from that step.
std::vector<SysCall> g_sys;

void recOpen(const char *ident, int option, int facility) {
    // A null ident is recorded as a marker, because building a std::string from a null pointer is
    // undefined.
    g_sys.push_back({"open", ident ? ident : "(null)", option, facility, ""});
}
void recSend(int priority, const char *text) { g_sys.push_back({"send", "", priority, 0, text}); }
void recClose(void) { g_sys.push_back({"close", "", 0, 0, ""}); }
int recMask(int mask) {
    g_sys.push_back({"mask", "", mask, 0, ""});
    return 0;
}

// Reduces the record to the delivered lines as "priority text", for instance "3 same" for LOG_ERR,
// leaving out the open, mask and close calls around them.
std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const SysCall &c : g_sys)
        if (c.op == "send")
            out.push_back(std::to_string(c.a) + " " + c.text);
    return out;
}

// A file's contents, or a marker that cannot match a log line.
std::string contents(const std::string &path) {
    // The marker keeps a comparison failing with a readable path when the file cannot be read,
    // instead of dereferencing an empty result.
    auto text = vqtest::readFile(path);
    return text ? *text : "<missing " + path + ">";
}

// The time the module sees. It stands still until a test moves it, which makes stamps and the
// once-per-second rotation check exact.
time_t g_now = 0;
time_t fixedNow(void) { return g_now; }

// A file system with g_room bytes left: a write takes what still fits, and
// one that finds no room fails with ENOSPC.
size_t g_room = 0;
ssize_t fullDisk(int fd, const void *buf, size_t len) {
    if (g_room == 0) {
        errno = ENOSPC;
        return -1;
    }
    size_t n = std::min(len, g_room);
    // Room is used up and not given back when the module later shortens the file. Once it reaches
    // 0, writes fail until a test raises it.
    g_room -= n;
    return write(fd, buf, n);
}

// Thu Dec  4 10:00:00 2008 UTC
constexpr time_t kT0 = 1228384800;
const char *const kVersion = "VQ 10.1 build 7";

// Fixture for the tests here: it gives each a directory of its own, a frozen clock, a recorded
// system log and freshly reset module state.
class Log : public ::testing::Test {
protected:
    void SetUp() override {
        // The host name becomes the last part of the log file names, as in abcdefghij.log.hosta,
        // so it must be fixed for the paths to be predictable.
        env_.set("VIRTUAL_HOSTNAME", "hosta");
        env_.unset("RUK_CONFDIR");
        env_.unset("VQD_ENVDIR");
        // The recorders go in before the clearing and the resets below, so nothing a test does
        // afterwards can reach the real system log.
        syslogSeam ops{recOpen, recSend, recClose, recMask};
        vq_setSyslogSeam_(&ops);
        g_sys.clear();
        g_now = kT0;
        vq_setTimeSource_(fixedNow);
        setLogVersion(kVersion);
        // The pid is part of each main log line, so expected lines have to be built at run time.
        pid_ = std::to_string(getpid());
        resetLog_();
        resetLogMask_();
        verrlogReset_();
    }
    void TearDown() override {
        // The seams are global to the process. Left in place, the frozen clock and the recorders
        // would stay active for tests outside this fixture.
        vq_setTimeSource_(nullptr);
        vq_setSyslogSeam_(nullptr);
    }
    std::string mainLog() const { return dir_.file("abcdefghij.log.hosta"); }
    // The program path has a ten-letter base name on purpose: some names derived from it keep ten
    // letters and others nine. The 0 asks for file logging; the standard error test passes 1
    // there.
    void openMain(const char *mask = "LOG_INFO") { _vq_openlog("/opt/bin/abcdefghij", dir_.path().c_str(), 0, mask); }
    // Builds a main log line as stamp, pid, level, version and message, without the newline, so
    // that callers add it where they need it.
    std::string line(const std::string &when, int level, const std::string &msg) const {
        return when + " " + pid_ + " " + std::to_string(level) + " " + kVersion + " " + msg;
    }

    vqtest::EnvGuard env_;
    vqtest::TempDir dir_;
    std::string pid_;
};

TEST_F(Log, MainLogFoldsRepeatsAndSkipsMaskedLevels) {
    openMain();
    EXPECT_EQ(getLog_dest(), LOG_DEST_FILE);
    EXPECT_STREQ(getLogFile(), mainLog().c_str());
    // Formatted, this gives the same text as the two plain calls below. Folding therefore has to
    // compare the finished message and not the format string.
    vq_syslog(LOG_ERR, "disk %s", "x");
    g_now = kT0 + 100;
    vq_syslog(LOG_ERR, "disk x");
    g_now = kT0 + 200;
    vq_syslog(LOG_ERR, "disk x");
    g_now = kT0 + 300;
    vq_syslog(LOG_ERR, "other");

    auto text = vqtest::readFile(mainLog());
    ASSERT_TRUE(text);
    // The repeats at +100 and +200 seconds are held back until "other" arrives at +300. The
    // summary line then carries the time of the last repeat, +200 s or 10:03:20, and counts 2
    // because the first "disk x" was written normally.
    EXPECT_EQ(*text, line("Dec  4 10:00:00 2008", 3, "disk x") + "\n" +
                         "Dec  4 10:03:20 2008 " + pid_ + " Last message repeated 2 time(s).\n" +
                         line("Dec  4 10:05:00 2008", 3, "other") + "\n");
    struct stat sb;
    ASSERT_EQ(stat(mainLog().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0644u);

    // A level outside the mask touches no file: the removed log stays away.
    ASSERT_EQ(unlink(mainLog().c_str()), 0);
    // LOG_INFO lets levels 0 to 6 through, and LOG_DEBUG is 7. If the mask were tested only after
    // opening the file, the log would reappear here.
    vq_syslog(LOG_DEBUG, "quiet");
    vq_syslog(LOG_DEBUG3, "quiet");
    EXPECT_NE(access(mainLog().c_str(), F_OK), 0);
    EXPECT_TRUE(g_sys.empty());

    // A removed file is made again by the next message.
    g_now = kT0 + 400;
    vq_syslog(LOG_WARNING, "back");
    text = vqtest::readFile(mainLog());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, line("Dec  4 10:06:40 2008", 4, "back") + "\n");
}

TEST_F(Log, RotatesOnlyAboveTheLimitAtMostOncePerSecond) {
    struct Row {
        off_t size;
        // The limit is 10 * 1024 * 1024 = 10485760 bytes. One byte more rotates, while a file of
        // exactly that size stays.
        bool rotated;
    } rows[] = {{10485761, true}, {10485760, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.size);
        vqtest::TempDir d;
        // Both rows run in one test, so the state SetUp cleared has to be cleared again. Otherwise
        // the second row would inherit the first one's last check time and repeat state.
        resetLog_();
        verrlogReset_();
        g_now = kT0;
        vq_setlogRotation(10, 3);
        _vq_openlog("/opt/bin/abcdefghij", d.path().c_str(), 0, "LOG_INFO");
        std::string live = d.file("abcdefghij.log.hosta");
        // Backups carry the base name cut to nine letters, abcdefghi, while the live file keeps
        // all ten. The number follows the host name.
        auto backup = [&](int n) { return d.file("abcdefghi.log.hosta." + std::to_string(n)); };
        d.write("abcdefghi.log.hosta.1", "b1");
        d.write("abcdefghi.log.hosta.2", "b2");
        d.write("abcdefghi.log.hosta.3", "b3");

        vq_syslog(LOG_ERR, "first");  // runs the check of this second
        // truncate also lengthens a file, filling it with zero bytes, so the size limit is reached
        // without writing ten megabytes of lines.
        ASSERT_EQ(truncate(live.c_str(), r.size), 0);
        vq_syslog(LOG_ERR, "same second");
        struct stat sb;
        ASSERT_EQ(stat(live.c_str(), &sb), 0);
        EXPECT_GT(sb.st_size, r.size);  // no check within the same second
        // The line just added is cut off again, so the check in the next second sees exactly the
        // size under test.
        ASSERT_EQ(truncate(live.c_str(), r.size), 0);

        g_now = kT0 + 1;
        vq_syslog(LOG_ERR, "next");
        ASSERT_EQ(stat(live.c_str(), &sb), 0);
        if (r.rotated) {
            // The rotation happens before the line is written: the new live file holds just
            // "next", and backup 1 below has the old size without it.
            EXPECT_EQ(contents(live), line("Dec  4 10:00:01 2008", 3, "next") + "\n");
            struct stat bs;
            ASSERT_EQ(stat(backup(1).c_str(), &bs), 0);
            EXPECT_EQ(bs.st_size, r.size);
            // Each backup moves up by one: b1 goes to 2, b2 to 3, and b3 falls off the end since
            // the count is 3. No number 4 may appear.
            EXPECT_EQ(contents(backup(2)), "b1");
            EXPECT_EQ(contents(backup(3)), "b2");
            EXPECT_NE(access(backup(4).c_str(), F_OK), 0);
        } else {
            EXPECT_GT(sb.st_size, r.size);
            // At the exact limit nothing moves, so the planted backups keep their numbers and the
            // line is appended to the live file.
            EXPECT_EQ(contents(backup(1)), "b1");
            EXPECT_EQ(contents(backup(3)), "b3");
        }
    }
}

TEST_F(Log, RotationWithAHugeBackupCountShiftsOnlyExistingBackups) {
    // With two billion allowed backups, trying each number in turn would take far too long. The
    // shift has to be driven by the backups that exist.
    vq_setlogRotation(1, 2000000000);
    openMain();
    dir_.write("abcdefghi.log.hosta.1", "b1");
    dir_.write("abcdefghi.log.hosta.3", "b3");
    vq_syslog(LOG_ERR, "first");
    ASSERT_EQ(truncate(mainLog().c_str(), 1048577), 0);
    g_now = kT0 + 1;
    vq_syslog(LOG_ERR, "next");
    // The gap at 2 is kept and moves along: 1 becomes 2 and 3 becomes 4, the old live file takes
    // 1, and 3 is left empty.
    EXPECT_EQ(contents(dir_.file("abcdefghi.log.hosta.2")), "b1");
    EXPECT_EQ(contents(dir_.file("abcdefghi.log.hosta.4")), "b3");
    EXPECT_NE(access(dir_.file("abcdefghi.log.hosta.3").c_str(), F_OK), 0);
    struct stat bs;
    ASSERT_EQ(stat(dir_.file("abcdefghi.log.hosta.1").c_str(), &bs), 0);
    EXPECT_EQ(bs.st_size, 1048577);
}

TEST_F(Log, RotationNeedsBothSettingsAboveZero) {
    // Each of the two calls has one setting above zero and one that is not, and neither pair may
    // lead to a backup.
    vq_setlogRotation(0, 3);
    vq_setlogRotation(10, -1);
    openMain();
    vq_syslog(LOG_ERR, "first");
    ASSERT_EQ(truncate(mainLog().c_str(), 5), 0);
    g_now = kT0 + 5;
    vq_syslog(LOG_ERR, "x");
    EXPECT_NE(access(dir_.file("abcdefghi.log.hosta.1").c_str(), F_OK), 0);
}

TEST_F(Log, UnusableFilesSendTheLineToTheSystemLog) {
    vqtest::TempDir other;
    // The planted links lead to this file in another directory. Its unchanged content shows that
    // the log did not write through them.
    std::string target = other.write("F", "keep");
    struct Case {
        const char *what;
        // The assertions sit in functions of their own, so a failing one leaves that function but
        // does not end the test itself.
        void (*plant)(const std::string &live, const std::string &target);
    } cases[] = {
        {"symbolic link", [](const std::string &l, const std::string &t) { ASSERT_EQ(symlink(t.c_str(), l.c_str()), 0); }},
        {"hard link", [](const std::string &l, const std::string &t) { ASSERT_EQ(link(t.c_str(), l.c_str()), 0); }},
        {"directory", [](const std::string &l, const std::string &) { ASSERT_EQ(mkdir(l.c_str(), 0755), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resetLog_();
        verrlogReset_();
        g_sys.clear();
        openMain();
        // The first line proves that the file works. The name is then replaced, so the module has
        // to notice the change at its next line and not only when opening.
        vq_syslog(LOG_ERR, "to file");
        ASSERT_EQ(unlink(mainLog().c_str()), 0);
        c.plant(mainLog(), target);

        vq_syslog(LOG_ERR, "to syslog");
        EXPECT_EQ(contents(target), "keep");
        // One line sent this way is a complete cycle of open, mask, send and close, so the system
        // log is not held open between lines.
        ASSERT_EQ(g_sys.size(), 4u);
        EXPECT_EQ(g_sys[0].op, "open");
        // Falling back from a line uses the nine-letter name, whereas the fall-back of an open
        // further down uses all ten letters.
        EXPECT_EQ(g_sys[0].ident, "abcdefghi");
        EXPECT_EQ(g_sys[0].a, LOG_PID);
        EXPECT_EQ(g_sys[0].b, LOG_DAEMON);
        EXPECT_EQ(g_sys[1].op, "mask");
        // Bits 0 to 6 set, 1 + 2 + 4 + ... + 64 = 127, which are the levels from LOG_EMERG to
        // LOG_INFO.
        EXPECT_EQ(g_sys[1].a, 127);
        EXPECT_EQ(g_sys[2].op, "send");
        EXPECT_EQ(g_sys[2].a, LOG_ERR);
        EXPECT_EQ(g_sys[2].text, "to syslog");
        EXPECT_EQ(g_sys[3].op, "close");
        EXPECT_EQ(getLog_dest(), LOG_DEST_SYSLOG);
        EXPECT_STREQ(getLogFile(), mainLog().c_str());  // tried again next time

        // A following open refuses the planted name as well.
        g_sys.clear();
        openMain();
        // An open that refuses the file forgets the name, unlike a refused line, which keeps it
        // for another try.
        EXPECT_STREQ(getLogFile(), "");
        ASSERT_FALSE(g_sys.empty());
        EXPECT_EQ(g_sys[0].op, "open");
        EXPECT_EQ(g_sys[0].ident, "abcdefghij");
        EXPECT_EQ(contents(target), "keep");

        // Once the name is free again, the next open and line use the file.
        if (rmdir(mainLog().c_str()) != 0) {
            ASSERT_EQ(unlink(mainLog().c_str()), 0);
        }
        openMain();
        g_sys.clear();
        vq_syslog(LOG_ERR, "file again");
        EXPECT_EQ(getLog_dest(), LOG_DEST_FILE);
        EXPECT_EQ(contents(mainLog()), line("Dec  4 10:00:00 2008", 3, "file again") + "\n");
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(Log, SwitchesBackToTheFileWhenItIsUsableAgain) {
    openMain();
    vq_syslog(LOG_ERR, "one");
    ASSERT_EQ(unlink(mainLog().c_str()), 0);
    // A directory is a handy obstacle: opening it for writing fails even for root, which file
    // permissions would not ensure.
    ASSERT_EQ(mkdir(mainLog().c_str(), 0755), 0);
    vq_syslog(LOG_ERR, "two");
    ASSERT_EQ(rmdir(mainLog().c_str()), 0);
    g_sys.clear();
    vq_syslog(LOG_ERR, "three");
    // No new open is needed here. The next line tries the file again, and the only trace in the
    // system log is the close made on leaving it.
    ASSERT_EQ(g_sys.size(), 1u);
    EXPECT_EQ(g_sys[0].op, "close");
    EXPECT_EQ(getLog_dest(), LOG_DEST_FILE);
    EXPECT_EQ(contents(mainLog()), line("Dec  4 10:00:00 2008", 3, "three") + "\n");
}

TEST_F(Log, SystemLogPathCapsLevelsAndFoldsRuns) {
    // Nothing passes before a mask is set.
    vq_syslog(LOG_EMERG, "lost");
    EXPECT_TRUE(g_sys.empty());

    // Bits 0 to 10 are set, which lets the module's own debug levels above 7 through as well.
    vq_setlogmask(2047);
    g_sys.clear();
    for (int i = 0; i < 12; ++i)
        vq_syslog(LOG_ERR, "same");
    vq_syslog(LOG_DEBUG2, "deep %d", 9);
    vq_syslog(LOG_DEBUG3, "deep %d", 9);
    // "%m" stands for the text of errno at the time of the call. The module must read it before
    // its own calls can change it, and must put it back afterwards.
    errno = ENOENT;
    vq_syslog(LOG_INFO, "gone: %m");
    EXPECT_EQ(errno, ENOENT);
    // Twelve equal lines lead to two sends. The two "deep 9" lines have different levels, but both
    // are capped to 7, the system log's highest, so the second counts as a repeat.
    std::vector<std::string> want = {"3 same", "3 same", "7 deep 9", "6 gone: " + std::string(strerror(ENOENT))};
    EXPECT_EQ(sent(), want);
    int closes = 0;
    for (const SysCall &c : g_sys)
        closes += c.op == "close";
    // 12 + 1 + 1 + 1 = 15 lines passed the mask. Each ends with a close, even when the line itself
    // was folded away.
    EXPECT_EQ(closes, 15);
}

TEST_F(Log, OverlongDirectoryStillLogsToTheSystemLog) {
    // The path is 1101 characters long. No file name can be formed from it, yet the mask must
    // still be set and lines must still get out.
    std::string longDir = "/" + std::string(1100, 'd');
    _vq_openlog("/opt/bin/abcdefghij", longDir.c_str(), 0, "LOG_INFO");
    ASSERT_EQ(g_sys.size(), 2u);
    EXPECT_EQ(g_sys[0].op, "open");
    EXPECT_EQ(g_sys[0].ident, "abcdefghij");
    EXPECT_EQ(g_sys[1].op, "mask");
    EXPECT_EQ(g_sys[1].a, 127);
    EXPECT_EQ(getCurLogMask(), 127);
    vq_syslog(LOG_ERR, "still here");
    EXPECT_EQ(sent(), std::vector<std::string>{"3 still here"});
}

TEST_F(Log, NamesThatDoNotFitFallBackToTheSystemLog) {
    // Directory within the limit, but directory, base name and host exceed
    // the file-name buffer.
    std::string dir = dir_.path() + "/" + std::string(1019 - dir_.path().size(), 'd');
    _vq_openlog("abcdefghij", dir.c_str(), 0, "LOG_INFO");
    EXPECT_STREQ(getLogFile(), "");
    EXPECT_EQ(getLog_dest(), LOG_DEST_SYSLOG);

    // A base name of 256 characters or more is cut to 255.
    g_sys.clear();
    std::string name = "/bin/" + std::string(300, 'n');
    // With no directory given, the ident handed to the system log shows how long a base name may
    // get.
    _vq_openlog(name.c_str(), nullptr, 0, "LOG_INFO");
    ASSERT_FALSE(g_sys.empty());
    EXPECT_EQ(g_sys[0].ident, std::string(255, 'n'));
}

TEST_F(Log, InvalidMaskIsExplainedRightAfterTheOpen) {
    rukEnabled = 0;
    // Mask names are case-sensitive, so LOG_info is not recognised. The default LOG_WARNING covers
    // levels 0 to 4, hence 31.
    openMain("LOG_info");
    EXPECT_EQ(getCurLogMask(), 31);
    EXPECT_EQ(contents(mainLog()),
              line("Dec  4 10:00:00 2008", 3,
                   "Invalid log mask LOG_info defined in the vqd.conf file, system will default to "
                   "LOG_WARNING. To change the log mask, modify the VQD_LOG_MASK setting in the "
                   "vqd.conf file.") + "\n");
    // This switch is global, so it goes back to 1 for the tests that follow.
    rukEnabled = 1;
}

TEST_F(Log, StandardErrorModeWritesOnlyMainLines) {
    vqtest::CaptureFd err(2);
    // The 1 selects standard error. The mask name is not a valid one, but no explanation is
    // expected in this mode: LOG_WARNING passes, LOG_INFO does not, and the captured text holds
    // the one line.
    _vq_openlog("/opt/bin/abcdefghij", dir_.path().c_str(), 1, "LOG_trace");
    EXPECT_EQ(getLog_dest(), LOG_DEST_STDERR);
    vq_syslog(LOG_WARNING, "on stderr");
    vq_syslog(LOG_INFO, "masked");
    vq_perflog(LOG_ERR, "perf");
    std::string text = err.text();
    EXPECT_EQ(text, line("Dec  4 10:00:00 2008", 4, "on stderr") + "\n");
    EXPECT_NE(access(mainLog().c_str(), F_OK), 0);
    // The performance line has no file of its own in this mode and goes to the system log instead
    // of standard error.
    EXPECT_EQ(sent(), std::vector<std::string>{"3 perf"});
}

TEST_F(Log, ModesOfNewFiles) {
    struct Row {
        const char *name;
        const char *mask;
        bool perf;
        const char *file;
        unsigned mode;
    } rows[] = {
        {"/x/jex", "LOG_INFO", false, "jex.log.hosta", 0666},
        {"prog", "LOG_DEBUG", false, "prog.log.hosta", 0666},
        {"prog", "LOG_DEBUG3", false, "prog.log.hosta", 0666},
        {"prog", "LOG_INFO", false, "prog.log.hosta", 0644},
        {"jex", "LOG_DEBUG", true, "jex.perflog.hosta", 0644},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name + std::string(" ") + r.mask);
        vqtest::TempDir d;
        if (r.perf)
            _vq_openperflog(r.name, d.path().c_str(), 0, r.mask);
        else
            _vq_openlog(r.name, d.path().c_str(), 0, r.mask);
        struct stat sb;
        ASSERT_EQ(stat(d.file(r.file).c_str(), &sb), 0);
        EXPECT_EQ(sb.st_mode & 07777, r.mode);
    }
}

TEST_F(Log, UnsearchableDirectoryFallsBackToTheTemporaryDirectory) {
    vqtest::TempDir tmp;
    char *savedTmp = vqTmpDir_;
    std::string tmpPath = tmp.path();
    // The module keeps a bare pointer into tmpPath, so the string has to stay alive and unchanged
    // until the old value is put back at the end.
    vqTmpDir_ = tmpPath.data();
    // Using a regular file as a directory fails for root too, so the test gives the same result
    // whoever runs it.
    std::string notDir = dir_.write("plain", "") + "/sub";  // lstat: ENOTDIR
    _vq_openlog("/opt/bin/abcdefghij", notDir.c_str(), 0, "LOG_INFO");
    std::string want = tmp.file("abcdefghij.log.hosta");
    EXPECT_STREQ(getLogFile(), want.c_str());
    EXPECT_EQ(getLog_dest(), LOG_DEST_FILE);
    vq_syslog(LOG_ERR, "in tmp");
    EXPECT_EQ(contents(want), line("Dec  4 10:00:00 2008", 3, "in tmp") + "\n");
    vqTmpDir_ = savedTmp;
}

TEST_F(Log, QueryLogLines) {
    _vq_openquerylog("/opt/bin/abcdefghij", dir_.path().c_str(), 0, "LOG_INFO");
    vq_querylog(LOG_INFO, "q %d", 1);
    vq_querylog(LOG_DEBUG, "masked");
    // Query lines have neither pid, level nor version, just the stamp and the text, and they end
    // with a blank before the newline.
    EXPECT_EQ(contents(dir_.file("abcdefghij.querylog.hosta")), "Dec  4 10:00:00 2008 q 1 \n");
}

TEST_F(Log, RootGivesNewFilesToTheConfigurationOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    vqtest::TempDir conf;
    std::string vqdConf = conf.write("vqd.conf", "VQD_LOGDIR=/x\n");
    // Two unusual and different numbers, so that a match cannot come from root's own ids or from
    // user and group being swapped.
    ASSERT_EQ(chown(vqdConf.c_str(), 4321, 8765), 0);
    vqtest::TempDir noRuk;
    env_.set("VQD_ENVDIR", conf.path());
    env_.set("RUK_CONFDIR", noRuk.path());
    uid_t uid = 0;
    gid_t gid = 0;
    ASSERT_EQ(getAdminID(&uid, &gid), 0);
    EXPECT_EQ(uid, 4321u);
    EXPECT_EQ(gid, 8765u);

    // One megabyte and one backup: the truncate to 1048577 below, one byte above the limit,
    // triggers a rotation.
    vq_setlogRotation(1, 1);
    openMain();
    struct stat sb;
    ASSERT_EQ(stat(mainLog().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_uid, 4321u);
    EXPECT_EQ(sb.st_gid, 8765u);

    // A file recreated by a line is handed over too; the one made after a
    // rotation is not.
    ASSERT_EQ(unlink(mainLog().c_str()), 0);
    vq_syslog(LOG_ERR, "again");
    ASSERT_EQ(stat(mainLog().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_uid, 4321u);
    ASSERT_EQ(truncate(mainLog().c_str(), 1048577), 0);
    g_now = kT0 + 2;
    vq_syslog(LOG_ERR, "rotated");
    ASSERT_EQ(stat(mainLog().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_uid, 0u);

    // The grid file's owner comes first unless the grid layer is off.
    std::string rukConf = noRuk.write("ruk.conf", "");
    ASSERT_EQ(chown(rukConf.c_str(), 1111, 2222), 0);
    ASSERT_EQ(getAdminID(&uid, &gid), 0);
    EXPECT_EQ(uid, 1111u);
    // With the grid layer off, ruk.conf is passed over although it still exists, and vqd.conf's
    // owner 4321 is found again. Passing nullptr afterwards drops the setting.
    setConfParam("VQD_ENABLE_RUK", "N");
    EXPECT_EQ(getAdminID(&uid, &gid), 0);
    EXPECT_EQ(uid, 4321u);
    setConfParam("VQD_ENABLE_RUK", nullptr);
}

TEST_F(Log, AdminIdNeedsAConfigurationFile) {
    vqtest::TempDir empty;
    env_.set("VQD_ENVDIR", empty.path());
    env_.set("RUK_CONFDIR", empty.path());
    uid_t uid;
    gid_t gid;
    EXPECT_EQ(getAdminID(&uid, &gid), -1);
    env_.set("RUK_CONFDIR", "/" + std::string(1100, 'r'));
    // vqd.conf now exists and would give an owner, which shows that the search stops at the
    // over-long directory instead of moving on.
    empty.write("vqd.conf", "");
    EXPECT_EQ(getAdminID(&uid, &gid), -1);  // an over-long directory ends the search
}

TEST_F(Log, JexLogChangeAndFileNameAccessors) {
    openMain("LOG_DEBUG");
    // Sets the mode explicitly, so that the 0644 checked below can only come from vq_changeJexLog.
    ASSERT_EQ(chmod(mainLog().c_str(), 0666), 0);
    vq_changeJexLog(1);  // debug mask: nothing changes
    EXPECT_EQ(getLog_dest(), LOG_DEST_FILE);
    // 127 ends at LOG_INFO and so takes the debug level out of the mask. Argument 2 still changes
    // nothing, while 1 moves logging to the system log and narrows the file to 0644.
    vq_setlogmask(127);
    vq_changeJexLog(2);
    EXPECT_EQ(getLog_dest(), LOG_DEST_FILE);
    vq_changeJexLog(1);
    EXPECT_EQ(getLog_dest(), LOG_DEST_SYSLOG);
    struct stat sb;
    ASSERT_EQ(stat(mainLog().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0644u);

    vq_closelog_ext();
    EXPECT_STREQ(getLogFile(), "");
    std::string longName(2000, 'f');
    setLogFile(longName.c_str());
    // A longer name is cut to 1023 characters instead of being refused.
    EXPECT_EQ(strlen(getLogFile()), 1023u);
    EXPECT_EQ(setLog_dest(2), 2);
    EXPECT_EQ(getLog_dest(), 2);
}

// Three processes append 400 lines of 12,000 letters each to one log: every
// line reaches the file whole, in its writer's order.
TEST_F(Log, LongLinesOfConcurrentWritersStayWhole) {
    const int kWriters = 3, kLines = 400, kLen = 12000;
    openMain();
    std::vector<pid_t> writers;
    // Text still waiting in stdio buffers would be copied into each child by fork and could then
    // come out more than once.
    fflush(nullptr);
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            // Each writer has its own letter, so a piece of a foreign line inside another one is
            // recognised. The number i makes neighbouring lines differ, which keeps them from
            // being folded as repeats.
            std::string letters(kLen, static_cast<char>('a' + w));
            for (int i = 0; i < kLines; ++i) vq_syslog(LOG_ERR, "%s %d", letters.c_str(), i);
            // Leaves at once without running destructors or exit handlers. A normal return would
            // go on with the test in the child and let it delete the shared temporary directory.
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        writers.push_back(pid);
    }
    std::map<std::string, int> seen;  // writer's pid -> lines read of it
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        seen[std::to_string(pid)] = 0;
    }
    std::vector<std::string> lines = vqtest::splitLines(contents(mainLog()));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kWriters * kLines));
    const std::string when = "Dec  4 10:00:00 2008 ";
    size_t broken = 0;
    for (const std::string &l : lines) {
        // The pid is the text between the fixed-length stamp and the next blank. A line too short
        // or torn gives a pid not in the map and counts as broken.
        size_t blank = l.find(' ', when.size());
        std::string pid = blank == std::string::npos ? "" : l.substr(when.size(), blank - when.size());
        auto it = seen.find(pid);
        if (l.rfind(when, 0) != 0 || it == seen.end()) {
            ++broken;
            continue;
        }
        char letter = static_cast<char>('a' + (std::find(writers.begin(), writers.end(), std::stoi(pid)) - writers.begin()));
        // The number expected is how many good lines this writer has had so far. A lost or swapped
        // line therefore makes the following ones fail too, which checks completeness and order
        // together.
        if (l != when + pid + " 3 " + kVersion + " " + std::string(kLen, letter) + " " + std::to_string(it->second)) {
            ++broken;
            continue;
        }
        it->second++;
    }
    EXPECT_EQ(broken, 0u);
    for (const auto &w : seen) EXPECT_EQ(w.second, kLines) << w.first;
}

// On a full file system a line the file does not take goes to the system
// log, and the piece a short write left is cut off again: once there is room,
// the next line stands on its own.
TEST_F(Log, LinesAFullFileDoesNotTakeGoToTheSystemLog) {
    openMain();
    // From here on the file's writes go through fullDisk, after the file itself has been opened
    // normally.
    vq_setLogWriteSeam_(fullDisk);
    // With a five-digit pid a line takes 93 bytes: ten need 930 and leave 70, too little for the
    // eleventh, of which just a piece is written.
    g_room = 1000;  // about ten lines, the eleventh torn
    std::vector<std::string> msgs;
    for (int i = 0; i < 30; ++i) {
        // The running number keeps the messages different, so that folding cannot reduce the
        // number of lines.
        msgs.push_back("line " + std::to_string(i) + " " + std::string(40, 'x'));
        vq_syslog(LOG_ERR, "%s", msgs.back().c_str());
    }
    g_room = 1 << 20;
    vq_syslog(LOG_ERR, "after");
    EXPECT_EQ(getLog_dest(), LOG_DEST_FILE);

    std::vector<std::string> inFile = vqtest::splitLines(contents(mainLog()));
    ASSERT_GE(inFile.size(), 2u);
    // The last line in the file is "after", so the rest is the number of messages taken. It is
    // measured because the length of the pid shifts it.
    size_t taken = inFile.size() - 1;
    std::string want, text = contents(mainLog());
    for (size_t i = 0; i < taken && i < msgs.size(); ++i) want += line("Dec  4 10:00:00 2008", 3, msgs[i]) + "\n";
    want += line("Dec  4 10:00:00 2008", 3, "after") + "\n";
    EXPECT_EQ(text, want);
    std::vector<std::string> toSyslog;
    // The messages not in the file must appear in the system log, in order. Together with the file
    // comparison this shows that none is lost or written twice.
    for (size_t i = taken; i < msgs.size(); ++i) toSyslog.push_back("3 " + msgs[i]);
    EXPECT_EQ(sent(), toSyslog);
    EXPECT_LT(taken, 11u);
}

// The temporary directory's fall-back file is written only when it is the
// writer's own (for root: its own or the log owner's), is made for its owner
// alone, and otherwise the line goes to the system log.
TEST_F(Log, TemporaryDirectoryFileOfAnotherOwnerIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the writer and the planter of the file are two other users";
    const uid_t kWriter = 4321, kOther = 5555;
    vqtest::TempDir tmp;
    // World-writable with the sticky bit, like a usual temporary directory, so that the
    // unprivileged writer can create its file there.
    ASSERT_EQ(chmod(tmp.path().c_str(), 01777), 0);
    char *savedTmp = vqTmpDir_;
    std::string tmpPath = tmp.path();
    vqTmpDir_ = tmpPath.data();
    // The log owner root hands files to: the owner of vqd.conf.
    vqtest::TempDir conf;
    ASSERT_EQ(chown(conf.write("vqd.conf", "").c_str(), kWriter, kWriter), 0);
    env_.set("VQD_ENVDIR", conf.path());
    env_.set("RUK_CONFDIR", conf.path());
    const std::string unsearchable = dir_.write("plain", "") + "/sub";  // lstat: ENOTDIR
    const std::string fallBack = tmp.file("abcdefghij.log.hosta");
    struct Row {
        const char *what;
        bool asRoot;     // else as kWriter
        int plantedBy;   // -1: no file
        bool toFile;
    } rows[] = {
        {"a user, another user's file", false, static_cast<int>(kOther), false},
        {"a user, root's file", false, 0, false},
        {"a user, its own file", false, static_cast<int>(kWriter), true},
        {"a user, no file", false, -1, true},
        {"root, a user's file", true, static_cast<int>(kOther), false},
        {"root, the log owner's file", true, static_cast<int>(kWriter), true},
        {"root, no file", true, -1, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts without the file the row before it left, so its owner and mode come from
        // this row alone.
        unlink(fallBack.c_str());
        if (r.plantedBy >= 0) {
            int fd = open(fallBack.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0666);
            ASSERT_GE(fd, 0);
            close(fd);
            ASSERT_EQ(chown(fallBack.c_str(), static_cast<uid_t>(r.plantedBy), static_cast<gid_t>(r.plantedBy)), 0);
            // open's mode is reduced by the umask, so it is set again. With 0666 the writer could
            // open the file, and a refusal must therefore rest on the owner.
            ASSERT_EQ(chmod(fallBack.c_str(), 0666), 0);
        }
        std::string out = vqtest::childOutput([&]() -> std::string {
            // A child process does this because giving up root cannot be undone. The group goes
            // first: after setuid the process no longer has the right to change it.
            if (!r.asRoot && (setgid(kWriter) != 0 || setuid(kWriter) != 0))
                return "no set-id";
            g_sys.clear();
            _vq_openlog("/opt/bin/abcdefghij", unsearchable.c_str(), 0, "LOG_INFO");
            vq_syslog(LOG_ERR, "a line of %s", r.asRoot ? "root" : "the user");
            // The answer is packed into one string, the destination followed by "|" and each line
            // sent. "1" means the file took it, "0|3 a line of root" means the system log did.
            std::string text = std::to_string(getLog_dest());
            for (const std::string &s : sent()) text += "|" + s;
            return text;
        });
        const std::string msg = std::string("a line of ") + (r.asRoot ? "root" : "the user");
        auto planted = vqtest::readFile(fallBack);
        if (r.toFile) {
            EXPECT_EQ(out, "1");
            // The child's line, with its own pid.
            std::string text = planted.value_or("");
            std::string tail = std::string(" 3 ") + kVersion + " " + msg + "\n";
            EXPECT_EQ(text.rfind("Dec  4 10:00:00 2008 ", 0), 0u) << text;
            // The text must end with the expected tail and hold its only newline at the very end,
            // so exactly one line was written.
            EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0 &&
                        text.find('\n') == text.size() - 1)
                << text;
            struct stat sb;
            ASSERT_EQ(stat(fallBack.c_str(), &sb), 0);
            // Holds for root's rows as well: a file that root creates here is handed to the owner
            // of vqd.conf, 4321.
            EXPECT_EQ(sb.st_uid, kWriter);
            if (r.plantedBy < 0) {
                EXPECT_EQ(sb.st_mode & 07777, 0600u);
            }
        } else {
            EXPECT_EQ(out, "0|3 " + msg);
            EXPECT_EQ(planted.value_or("<none>"), "");
        }
    }
    vqTmpDir_ = savedTmp;
}

TEST_F(Log, ArgvMessage) {
    char a[] = "qzctl", b[] = "", c[] = "hosts";
    char *argv[] = {a, b, c};
    // The arguments are joined with one blank each, so the empty one in the middle shows up as two
    // blanks in a row.
    EXPECT_STREQ(argvmsg_(3, argv), "qzctl  hosts");
    EXPECT_STREQ(argvmsg_(0, argv), "");
    std::string big(200, 'z');
    char *one[] = {big.data(), a};
    // The result holds at most 127 characters: the first argument alone, at 200, fills it and
    // nothing of the second is left.
    EXPECT_EQ(std::string(argvmsg_(2, one)), std::string(127, 'z'));
    EXPECT_EQ(vq_CC_openAudit(), 2);
    EXPECT_EQ(vq_CC_doAudit(), 0);
    EXPECT_EQ(vq_CC_logEvent(1, "x %d", 2), 0);
    EXPECT_EQ(vq_CC_bkConfig(), 0);
}

}  // namespace
