// The audit log: the record line, the file's mode from its first record on,
// the set-up failures, dropped records and the once-only flush report, files
// planted by another user, and records whole or not at all on a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>

#include "grid/transport/audit_log.h"
#include "grid/transport/grid_log.h"
#include "tests/support/child_output.h"
#include "tests/support/test_support.h"

namespace {

// Checks the audit log from outside: each test sets it up with audit_init, sends records through
// log_audit, then looks at the file on disk and at the error text captured from descriptor 2. The
// set-up state is global to the process (g_audit), so TearDown resets it before closing the
// message log, and no test inherits another's file. The capture is a member, so it is in place
// before SetUp opens the message log. Cases that may block or need their own mounts run log_audit
// in a child process, whose messages still reach the same capture.
class AuditLogTest : public ::testing::Test {
protected:
    void SetUp() override { vem_openlog("audittest", nullptr, 1, "LOG_DEBUG"); }
    void TearDown() override {
        audit_reset();
        vem_closelog();
    }
    // Follows links and keeps the set-id and sticky bits as well as the permissions. A missing
    // file gives -1, which equals no real mode, so the comparison fails.
    int modeOf(const std::string &p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }
    vqtest::TempDir dir_;
    vqtest::CaptureFd err_{2};
};

}  // namespace

TEST_F(AuditLogTest, RecordsAreOneLineEachInAPrivateFile) {
    std::string logs = dir_.file("audits");
    log_audit(0, "alice", 4, "svc1", 25, nullptr);  // before audit_init: nothing
    ASSERT_EQ(audit_init(nullptr, logs.c_str(), 0644), 0);
    // 0644 was asked for and 0744 results: the owner gains the execute bit, without which an
    // ordinary owner could not open files inside the directory.
    EXPECT_EQ(modeOf(logs), 0744);
    std::string file = logs + "/ruk.audit.log";
    // Set-up makes only the directory; the file appears with the first record.
    EXPECT_FALSE(vqtest::readFile(file).has_value());

    log_audit(0, "alice", 4, "svc1", 25, nullptr);
    EXPECT_EQ(modeOf(file), 0600);  // private from the first record on
    // The highest values accepted: type 3, object kind 5, action 50. The three dropped calls below
    // each go one past one of them (4, 6, 51). A null user or object name is printed as "-".
    log_audit(3, nullptr, 5, nullptr, 50, "by admin");
    // Line breaks in the user name and in the trailing text must come out as "?", or one call
    // could forge a second record.
    log_audit(2, "mallory\n2026-01-01 00:00:00.000 UTC SECURITY root", 1, "x", 14, "a\rb");
    log_audit(4, "bob", 0, "h", 0, nullptr);  // out of range: dropped
    log_audit(0, "bob", 6, "h", 0, nullptr);
    log_audit(0, "bob", 0, "h", 51, nullptr);

    std::vector<std::string> lines = vqtest::splitLines(vqtest::readFile(file).value_or(""));
    ASSERT_EQ(lines.size(), 3u);
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.000 UTC )";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + "CONFIG alice SERVICE svc1 started ")))
        << lines[0];
    // Type 3 prints CONTROL, as type 1 does in the tests further down.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + "CONTROL - ROLE - un-freeze_failed by admin")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(stamp + "SECURITY mallory\\?2026-01-01 00:00:00.000 UTC SECURITY root USER x logon a\\?b")))
        << lines[2];
    std::string err = err_.text();
    EXPECT_NE(err.find("log_audit: record type 4, object kind 0 or action 0 out of range; record dropped"),
              std::string::npos)
        << err;
}

TEST_F(AuditLogTest, SetUpFailuresLeaveTheLogOff) {
    // An empty directory and a null one are refused alike, even though the message speaks of a
    // default directory.
    EXPECT_EQ(audit_init("x", "", 0), -1);
    EXPECT_EQ(audit_init("x", nullptr, 0), -1);
    std::string err = err_.text();
    EXPECT_NE(err.find("audit_init: An audit log directory has not been specified or is invalid. Logging to the "
                       "default directory $RUK_CONFDIR\\audits instead "),
              std::string::npos)
        << err;
    // Missing parent directories are not created, so a path several levels deep fails.
    std::string deep = dir_.file("no/such/parent");
    EXPECT_EQ(audit_init("x", deep.c_str(), 0), -1);
    EXPECT_NE(err_.text().find("audit_init: create directory " + deep + " fail"), std::string::npos);
    // 600 characters is beyond the usual 255-byte limit for a file name; the directory itself is
    // good, so the name alone causes the refusal.
    std::string longName(600, 'n');
    EXPECT_EQ(audit_init(longName.c_str(), dir_.path().c_str(), 0), -1);
    EXPECT_EQ(g_audit.on, 0);
    log_audit(0, "alice", 4, "svc1", 25, nullptr);
    EXPECT_FALSE(vqtest::readFile(dir_.file("x.log")).has_value());
}

TEST_F(AuditLogTest, ExistingFileBecomesPrivateAndLinksAreNotFollowed) {
    std::string file = dir_.write("a.log", "old\n", 0644);
    ASSERT_EQ(audit_init("a", dir_.path().c_str(), 0), 0);
    log_audit(1, "u", 0, "h1", 2, nullptr);
    EXPECT_EQ(modeOf(file), 0600);
    // One old line plus one new one: the file is appended to, not truncated, when its mode is
    // tightened.
    EXPECT_EQ(vqtest::splitLines(vqtest::readFile(file).value_or("")).size(), 2u);

    std::string victim = dir_.write("victim", "", 0644);
    ASSERT_EQ(symlink(victim.c_str(), dir_.file("b.log").c_str()), 0);
    // Succeeds despite the link, because the file is not opened until a record is written; the
    // refusal shows up in log_audit.
    ASSERT_EQ(audit_init("b", dir_.path().c_str(), 0), 0);
    log_audit(1, "u", 0, "h1", 2, nullptr);
    // Neither content nor mode may change through the link, so both are checked.
    EXPECT_EQ(vqtest::readFile(victim).value_or("?"), "");
    EXPECT_EQ(modeOf(victim), 0644);
    EXPECT_NE(err_.text().find("audit_log_dump: open file " + dir_.file("b.log") + " error"), std::string::npos);
}

TEST_F(AuditLogTest, PersistentFlushFailureIsReportedOnce) {
    // The file already holds the process's file-size limit: no record fits,
    // while the captured log (far smaller) still does.
    const size_t full = 1 << 20;
    std::string file = dir_.write("full.log", std::string(full, 'x'), 0600);
    ASSERT_EQ(audit_init("full", dir_.path().c_str(), 0), 0);
    // Must come before the limit is lowered: the default action of SIGXFSZ ends the process, while
    // ignoring it makes the write fail with EFBIG, the "File too large" expected below.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &rl), 0);
    rl.rlim_cur = static_cast<rlim_t>(full);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &rl), 0);
    for (int i = 0; i < 3; i++) log_audit(0, "u", 0, "h", 4, nullptr);
    std::string err = err_.text();
    const std::string line = "audit_log_dump: flush file " + file + " error, File too large";
    size_t at = err.find(line);
    ASSERT_NE(at, std::string::npos) << err;
    // Three records failed, yet a search from just past the first report finds no second one.
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << err;
    EXPECT_EQ(g_audit.flushFailed, 1);
}

TEST_F(AuditLogTest, PlantedFifoOrForeignFileIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant files as another user";
    const uid_t nobody = 65534;
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "regular file");
        std::string name = fifo ? "fifo" : "theirs";
        std::string path = dir_.file(name + ".log");
        if (fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        else
            dir_.write(name + ".log", "", 0666);
        // The umask trims the mode given to mkfifo, for example 0666 to 0644 under 022, so it is
        // set again explicitly for the exact comparison below.
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
        ASSERT_EQ(audit_init(name.c_str(), dir_.path().c_str(), 0), 0);
        // The planter holds the FIFO open, so that what is written stays in it.
        int holder = fifo ? open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
        // More than a pipe holds; the child has a deadline.
        std::string done = vqtest::childOutput([] {
            // A record here is about 63 bytes, so 2000 make some 126000, well over the usual 65536
            // of a Linux pipe. If they went into the FIFO, the writer would block and the alarm
            // would end the child before "done".
            alarm(10);
            for (int i = 0; i < 2000; i++) log_audit(0, "alice", 4, "svc1", 25, nullptr);
            return std::string("done");
        });
        EXPECT_EQ(done, "done");
        if (holder >= 0) close(holder);
        struct stat sb;
        ASSERT_EQ(lstat(path.c_str(), &sb), 0);
        EXPECT_EQ(sb.st_uid, nobody);
        EXPECT_EQ(sb.st_mode & 07777, 0666u);
        EXPECT_EQ(sb.st_size, 0);
        std::string err = err_.text();
        // The path is part of both expected messages, so the second round cannot be satisfied by
        // text left from the first.
        EXPECT_NE(err.find("CreatesecureFile: " + path +
                           " is not a regular file of one link owned by this user, refused"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("audit_log_dump: open file " + path + " error"), std::string::npos);
    }
}

TEST_F(AuditLogTest, RecordStartsOnItsOwnLine) {
    // The old content ends in mid-record without a newline; the next record has to supply one
    // first, or both would run together as a single line.
    std::string file = dir_.write("cut.log", "2026-12-28 13:11:56.000 UTC CONFIG u HOST h cre", 0600);
    ASSERT_EQ(audit_init("cut", dir_.path().c_str(), 0), 0);
    log_audit(1, "u", 0, "h1", 2, nullptr);
    std::vector<std::string> lines = vqtest::splitLines(vqtest::readFile(file).value_or(""));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2026-12-28 13:11:56.000 UTC CONFIG u HOST h cre");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d{4}-.* UTC CONTROL u HOST h1 closed )"))) << lines[1];
}

// A full file system in a private mount namespace: the record whose first
// byte fits is cut off again, and the next one, once there is room, is a
// line of its own.
TEST_F(AuditLogTest, RecordIsWholeOrNotAtAllOnAFullDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system in a mount namespace";
    std::string mnt = dir_.file("small");
    ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
    std::string got = vqtest::childOutput([&mnt] {
        alarm(20);
        // Making every mount private first keeps the small file system from spreading to the
        // parent namespace; it goes away with the child.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("no mount: ") + strerror(errno);
        // The log's page has room for one more byte; the filler takes the rest.
        std::string log = mnt + "/a.log";
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        // 4094 characters and a newline make 4095 bytes, one short of a 4096-byte page.
        std::string old(4094, 'x');
        old += '\n';
        if (fd < 0 || write(fd, old.data(), old.size()) != static_cast<ssize_t>(old.size())) return std::string("log");
        close(fd);
        std::string filler = mnt + "/filler";
        fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        std::string block(4096, 'f');
        // Runs until a write fails for lack of space, leaving only the spare byte in the log's own
        // page.
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {}
        close(fd);
        audit_init("a", mnt.c_str(), 0);
        log_audit(0, "alice", 4, "svc1", 25, nullptr);
        std::string after = std::to_string(vqtest::readFile(log).value_or("").size());
        // The filler's descriptor is already closed, so removing its name frees the space and the
        // second record fits.
        unlink(filler.c_str());
        log_audit(1, "bob", 0, "h1", 2, nullptr);
        // Reports the size after the failed record, then whatever follows the original 4095 bytes.
        return after + "|" + vqtest::readFile(log).value_or("").substr(old.size());
    });
    ASSERT_FALSE(got.starts_with("no mount")) << got;
    size_t bar = got.find('|');
    ASSERT_NE(bar, std::string::npos) << got;
    // 4096 here would mean that the first byte of the failed record had stayed behind.
    EXPECT_EQ(got.substr(0, bar), "4095");
    // The pattern must match the whole tail and allows one newline, at the end, so no trace of
    // alice's record can precede bob's.
    EXPECT_TRUE(std::regex_match(got.substr(bar + 1), std::regex(R"(\d{4}-[^\n]* UTC CONTROL bob HOST h1 closed \n)")))
        << got;
    EXPECT_NE(err_.text().find("flush file " + mnt + "/a.log error, No space left on device"), std::string::npos)
        << err_.text();
}
