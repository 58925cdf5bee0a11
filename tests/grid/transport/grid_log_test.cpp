// The grid client log: destinations and file names, line format, folding of
// repeats, thresholds and masks, rotation, refusal of linked files, the
// system-log branch, "%m"/"%M" expansion, debug-object filtering, and
// several processes sharing one file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/runtime/syslog_seam.h"
#include "grid/kernel/vem_errno.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/syslog_appender.h"
#include "tests/support/log_record.h"
#include "tests/support/test_support.h"

namespace {

// Every case names its host through the virtual-cluster settings, so file
// names do not depend on the machine.
class GridLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With these set, the log file name ends in the host name in lower case: "GridHost" gives
        // prog.log.gridhost.
        vCluster = 1;
        vHostname = const_cast<char *>("GridHost");
        // The log falls back to TMPDIR, so a private directory keeps fallback files apart from
        // those of other programs and lets the tests look for them.
        env_.set("TMPDIR", tmp_.path());
    }
    // Runs even when an ASSERT leaves a test early, so an open log does not carry over into the
    // next one.
    void TearDown() override { vem_closelog(); }

    std::string liveFile() const { return logs_.file("prog.log.gridhost"); }
    // A missing file reads as no lines, so the size checks that follow in the tests report it.
    std::vector<std::string> lines(const std::string &path) const {
        return vqtest::splitLines(vqtest::readFile(path).value_or(""));
    }

    vqtest::TempDir logs_;
    vqtest::TempDir tmp_;
    vqtest::EnvGuard env_;
};

// The log's clock counts whole seconds, hence the fixed ".000".
const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.000 UTC)";
const std::string kIds = R"(\[\d+:\d+\])";

// regex_match must cover the entire line, so stray text before or after the expected form fails.
bool matches(const std::string &line, const std::string &re) {
    return std::regex_match(line, std::regex(re));
}

// Forks `count` processes that run body(index) all at once, once every one
// of them is ready, and waits for them; the number of them that ended with
// status 0.
int runTogether(int count, const std::function<void(int)> &body) {
    // Nobody writes to this pipe. The children block in read() until the last write end is closed,
    // and the end of file then releases them together.
    int gate[2];
    if (pipe(gate) != 0) return 0;
    // Buffered output would otherwise be copied into each child and could be written more than
    // once.
    fflush(nullptr);
    std::vector<pid_t> pids;
    for (int i = 0; i < count; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            // Without this close a child would hold the gate shut against itself. It also marks
            // the child as ready, since the end of file cannot come before each child has closed
            // its copy.
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) < 0 && errno == EINTR) {}
            body(i);
            // Leaves without running the test framework's exit code or the destructors of objects
            // copied from the parent, such as the temporary directories.
            _exit(0);
        }
        // A failed fork is not retried; it lowers the result, which callers compare with the count
        // they asked for.
        if (pid > 0) pids.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // the end of file opens the gate
    int ok = 0;
    for (pid_t pid : pids) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) ok++;
    }
    return ok;
}

// The process id in a line's "[pid:tid]", or -1.
int pidOf(const std::string &line) {
    // Searching for the colon from the bracket on skips those in the time stamp. In " [412:7]
    // text" the colon lies 5 after the blank, so 5 - 2 = 3 digits are taken, "412". The distance
    // limits admit one to ten digits.
    size_t open = line.find(" [");
    size_t colon = open == std::string::npos ? open : line.find(':', open);
    if (colon == std::string::npos || colon - open < 3 || colon - open > 12) return -1;
    std::string digits = line.substr(open + 2, colon - open - 2);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
}

}  // namespace

TEST_F(GridLogTest, DroppedBeforeOpen) {
    vqtest::CaptureFd err(2);
    // Without an open log a message is discarded rather than sent to standard error, and closing
    // is harmless.
    vem_syslog(0, "nobody hears this");
    vem_closelog();
    EXPECT_EQ(err.text(), "");
}

TEST_F(GridLogTest, FileLinesAndFolding) {
    vem_openlog("prog", logs_.path().c_str(), 0, "LOG_INFO");
    // The first message is written at once and the next two are only counted. The count comes out
    // when a different message arrives, so five calls give three lines: the message, "repeated 2",
    // and the new one. Level 7 lies above LOG_INFO, which is 6, and adds nothing.
    for (int i = 0; i < 3; i++) vem_syslog(3, "disk %s is full", "sda");
    vem_syslog(4, "a different message");
    vem_syslog(7, "above the threshold");
    std::vector<std::string> got = lines(liveFile());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(matches(got[0], kStamp + " ERROR " + kIds + " disk sda is full")) << got[0];
    // The repeat line carries no level word, unlike ordinary lines.
    EXPECT_TRUE(matches(got[1], kStamp + " " + kIds + " Last message repeated 2 time\\(s\\)\\.")) << got[1];
    EXPECT_TRUE(matches(got[2], kStamp + " WARN " + kIds + " a different message")) << got[2];
    struct stat sb;
    ASSERT_EQ(stat(liveFile().c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0644u);
}

TEST_F(GridLogTest, MasksAndThresholds) {
    struct Case {
        const char *mask;
        int level;
    } cases[] = {{"LOG_EMERG", 0},   {"LOG_ALERT", 1},  {"LOG_CRIT", 2},   {"LOG_ERR", 3},
                 {"LOG_WARNING", 4}, {"LOG_NOTICE", 5}, {"LOG_INFO", 6},   {"LOG_DEBUG", 7},
                 {"LOG_TRACE", 8},   {nullptr, 4},      {"LOG_WARNIN", -1}};
    // A null mask means the default, 4, while an unknown word gives -1, so a caller can tell a
    // missing setting from a wrong one.
    for (const Case &c : cases) EXPECT_EQ(getLogThreshold(c.mask), c.level) << (c.mask ? c.mask : "null");
    const char *names[] = {"EMERG",  "ALERT", "CRIT",  "ERROR", "WARN",
                           "NOTICE", "INFO",  "DEBUG", "TRACE", "UNKNOWN"};
    // Index 9 is just past the last level and, like -1, must give "UNKNOWN" rather than read
    // outside the names.
    for (int i = 0; i < 10; i++) EXPECT_STREQ(strlevel(i), names[i]);
    EXPECT_STREQ(strlevel(-1), "UNKNOWN");

    vqtest::CaptureFd err(2);
    // The misspelt mask does not stop the log from opening: it takes level 4 and reports the bad
    // word as its own first line.
    vem_openlog("prog", nullptr, 1, "LOG_WARNIN");
    EXPECT_EQ(syslogger->level, 4);
    vem_syslog(5, "notice dropped");
    vem_syslog(4, "warning kept");
    std::vector<std::string> got = vqtest::splitLines(err.text());
    // The complaint and the level 4 warning; the notice, at 5, is over the threshold.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(matches(
        got[0], kStamp + " ERROR " + kIds +
                    " vem_openlog: Incorrect RUK_LOG_MASK=LOG_WARNIN defined, use default LOG_WARNING"))
        << got[0];
    EXPECT_NE(got[1].find("WARN"), std::string::npos);

    vem_closelog();
    vem_openlog("prog", nullptr, 1, "LOG_DEBUG");
    // A trace message ranks as level 8, one past LOG_DEBUG, so only the LOG_TRACE log opened next
    // lets it through.
    vem_systrace(0, nullptr, "trace dropped");
    vem_closelog();
    vem_openlog("prog", nullptr, 1, "LOG_TRACE");
    vem_systrace(0, nullptr, "trace kept");
    EXPECT_EQ(err.text().find("trace dropped"), std::string::npos);
    EXPECT_NE(err.text().find(" TRACE "), std::string::npos);
}

TEST_F(GridLogTest, RotatesAboveTheSize) {
    std::string live = liveFile();
    // One byte more than 1024 * 1024 = 1048576, the size that a rotation setting of 1 stands for.
    logs_.write("prog.log.gridhost", std::string(1048577, 'x'));
    logs_.write("prog.log.gridhost.1", "one");
    logs_.write("prog.log.gridhost.2", "two");
    logs_.write("prog.log.gridhost.3", "three");
    vem_openlog("prog", logs_.path().c_str(), 0, "LOG_INFO");
    // Set after opening and before the first message, because it is the write that finds the file
    // too large and rotates it.
    vem_setRotationParams(1, 3);
    vem_syslog(3, "after rotation");
    // Each old file moves up one number and the former .3, "three", drops out, since only three
    // are kept. The full live file becomes .1, and the message starts a new one.
    EXPECT_EQ(vqtest::readFile(live + ".3").value_or(""), "two");
    EXPECT_EQ(vqtest::readFile(live + ".2").value_or(""), "one");
    EXPECT_EQ(vqtest::readFile(live + ".1").value_or("").size(), 1048577u);
    std::vector<std::string> got = lines(live);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("after rotation"), std::string::npos);
}

TEST_F(GridLogTest, KeepsAFileOfExactlyTheSize) {
    std::string live = liveFile();
    // Exactly at the limit: the size must be exceeded, not merely reached, before the file is
    // rotated.
    logs_.write("prog.log.gridhost", std::string(1048576, 'x'));
    vem_openlog("prog", logs_.path().c_str(), 0, "LOG_DEBUG");  // kept open
    vem_setRotationParams(1, 3);
    vem_syslog(3, "appended");
    EXPECT_FALSE(vqtest::readFile(live + ".1").has_value());
    EXPECT_GT(vqtest::readFile(live).value_or("").size(), 1048576u);
}

// An existing log path that is a link, or a file with a second name, is
// never opened: the temporary directory takes over.
TEST_F(GridLogTest, RefusesLinkedFiles) {
    // Starts empty and must stay so; a message found in it would mean that the log had followed a
    // link.
    std::string target = logs_.write("target", "");
    struct Case {
        // symlink() and link() take the same arguments, existing path first, so one loop covers
        // both.
        const char *name;
        int (*make)(const char *, const char *);
    } cases[] = {{"symbolic link", symlink}, {"hard link", link}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous round's link, not its target; otherwise making the next link would
        // fail because the name exists.
        unlink(liveFile().c_str());
        // A message left here by the first round would make the second pass without writing
        // anything.
        unlink(tmp_.file("prog.log.gridhost").c_str());
        ASSERT_EQ(c.make(target.c_str(), liveFile().c_str()), 0);
        vem_openlog("prog", logs_.path().c_str(), 0, "LOG_INFO");
        vem_syslog(3, "somewhere safe");
        vem_closelog();
        // The "?" makes a vanished target fail, where an empty default would look like an
        // untouched one.
        EXPECT_EQ(vqtest::readFile(target).value_or("?"), "");
        EXPECT_NE(vqtest::readFile(tmp_.file("prog.log.gridhost")).value_or("").find("somewhere safe"),
                  std::string::npos);
    }
}

// The temporary directory's file name is predictable: a file there is taken
// only when it belongs to the process's user or to the grid administrator
// (the owner of ruk.conf), else the message goes to the system log.
TEST_F(GridLogTest, PlantedFileInTheTemporaryDirectory) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a file as another user";
    vqtest::TempDir conf;
    std::string confFile = conf.write("ruk.conf", "");
    // Directs the lookup of ruk.conf to a file whose owner the test can change.
    env_.set("RUK_ENVDIR", conf.path());
    const uid_t nobody = 65534;
    struct Case {
        uid_t fileOwner, confOwner;
        bool taken;
    } cases[] = {{nobody, 0, false}, {nobody, nobody, true}, {0, nobody, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.fileOwner) + " " + std::to_string(c.confOwner));
        std::string planted = tmp_.write("prog.log.gridhost", "", 0666);
        // The file is created as root, so ownership has to be changed afterwards, and before the
        // log is opened.
        ASSERT_EQ(chown(planted.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(chown(confFile.c_str(), c.confOwner, c.confOwner), 0);
        vqtest::recordSyslog();
        // The record is shared by the whole program and would still hold messages from earlier
        // cases or tests.
        vqtest::syslogSent().clear();
        // The directory does not exist, which forces the log to try the planted file.
        vem_openlog("prog", logs_.file("absent").c_str(), 0, "LOG_INFO");
        vem_syslog(3, "for the owner only");
        vem_closelog();
        vq_setSyslogSeam_(nullptr);
        bool inFile = vqtest::readFile(planted).value_or("").find("for the owner only") != std::string::npos;
        EXPECT_EQ(inFile, c.taken);
        // The message must arrive in exactly one place. A system-log record is the level, a blank
        // and the text, without time stamp or process ids.
        EXPECT_EQ(vqtest::syslogSent(),
                  c.taken ? std::vector<std::string>{} : std::vector<std::string>{"3 for the owner only"});
        unlink(planted.c_str());
    }
}

TEST_F(GridLogTest, MissingDirectoryFallsBack) {
    // Only the directory is missing and no file is planted, so the log creates its own under
    // TMPDIR.
    vem_openlog("prog", logs_.file("absent").c_str(), 0, "LOG_INFO");
    vem_syslog(3, "in the temporary directory");
    EXPECT_NE(
        vqtest::readFile(tmp_.file("prog.log.gridhost")).value_or("").find("in the temporary directory"),
        std::string::npos);
}

TEST_F(GridLogTest, SystemLogBranch) {
    vqtest::recordSyslog();
    vqtest::syslogSent().clear();
    vem_openlog_syslog("prog", "LOG_TRACE");
    vem_systrace(0, nullptr, "deep %d", 1);
    vem_syslog(3, "100%% sure");
    vem_syslog(3, "100%% sure");
    vem_syslog(2, "next");
    // Level 8 is passed on as 7, the system log's lowest priority. The second "100% sure" is
    // folded as in a file, but no repeat line is sent for it.
    std::vector<std::string> want = {"7 deep 1", "3 100% sure", "2 next"};
    EXPECT_EQ(vqtest::syslogSent(), want);
    vem_closelog();
    vq_setSyslogSeam_(nullptr);
}

TEST_F(GridLogTest, PeerTextCannotForgeARecord) {
    // A plug-in name from a peer that has not authenticated.
    const char *peerName = "x\n2026-01-01 09:00:00.000 UTC ERROR [1:1] FORGED RECORD\r\x1b[2J\x7f\tend";
    const std::string shown = "unknown plug-in x?2026-01-01 09:00:00.000 UTC ERROR [1:1] FORGED RECORD??[2J?\tend";

    vem_openlog("prog", logs_.path().c_str(), 0, "LOG_INFO");
    vem_syslog(3, "unknown plug-in %s", peerName);
    vem_closelog();
    std::vector<std::string> got = lines(liveFile());
    // Had the line feed got through, the forged text would count as a second line.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ends_with(" " + shown)) << got[0];

    {
        vqtest::CaptureFd err(2);
        vem_openlog("prog", nullptr, 1, "LOG_INFO");
        vem_syslog(3, "unknown plug-in %s", peerName);
        vem_closelog();
        std::vector<std::string> errLines = vqtest::splitLines(err.text());
        // The same text must come out for standard error, and below for the system log, since each
        // destination is written in its own way.
        ASSERT_EQ(errLines.size(), 1u);
        EXPECT_TRUE(errLines[0].ends_with(" " + shown)) << errLines[0];
    }

    vqtest::recordSyslog();
    vqtest::syslogSent().clear();
    vem_openlog_syslog("prog", "LOG_INFO");
    vem_syslog(3, "unknown plug-in %s", peerName);
    vem_closelog();
    vq_setSyslogSeam_(nullptr);
    EXPECT_EQ(vqtest::syslogSent(), std::vector<std::string>{"3 " + shown});

    // An event written directly keeps to its line too.
    FILE *fp = fopen(logs_.file("direct").c_str(), "w");
    ASSERT_NE(fp, nullptr);
    // Goes to verrlog_ without vem_openlog or vem_syslog, so the replacement may not depend on
    // those callers having done it.
    log_event_t ev = {0, 3, "a\nb"};
    verrlog_(fp, &ev, 0, 0);
    fclose(fp);
    got = lines(logs_.file("direct"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].ends_with(" a?b")) << got[0];
}

TEST_F(GridLogTest, ErrorTextExpansion) {
    vqtest::CaptureFd err(2);
    vem_openlog("prog", nullptr, 1, "LOG_INFO");
    // A number without a system message, so "%m" must fall back to "error 9999". It stands in the
    // middle of the format, which shows that the text after it survives the expansion.
    errno = 9999;
    vem_syslog(3, "%d%% lost: %m, after", 5);
    // "%M" takes its text from vemerrno, as "%m" does from errno.
    vemerrno = 27;
    vem_syslog(3, "grid: %M");
    errno = ENOENT;
    // VEME_SYSTEM appends its own text and then that of errno. The next call has errno unchanged
    // but must end after the text of VEME_NO_MEM.
    vem_logerr(3, VEME_SYSTEM, "open %s", "f");
    vem_logerr(3, VEME_NO_MEM, "alloc");
    std::string text = err.text();
    EXPECT_NE(text.find("5% lost: error 9999, after\n"), std::string::npos) << text;
    EXPECT_NE(text.find("grid: Operation timed out\n"), std::string::npos);
    EXPECT_NE(text.find("open f due to system error, No such file or directory\n"), std::string::npos);
    EXPECT_NE(text.find("alloc, Cannot allocate memory\n"), std::string::npos);

    char buf[64];
    // The text needs only 27 characters and a terminator, yet any buffer under 64 bytes is
    // refused, so callers must offer at least that much.
    EXPECT_EQ(my_ctime(0, buf, 63), nullptr);
    EXPECT_STREQ(my_ctime(0, buf, 64), "1970-01-01 00:00:00.000 UTC");
}

TEST_F(GridLogTest, DebugObjects) {
    // Class 0 matches whatever the object, even with no table; other classes need an entry.
    EXPECT_EQ(match_debug_objclass(0, nullptr), 1);
    EXPECT_EQ(match_debug_objclass(5, "h1"), 0);
    // Builds by hand what vem_setdebugobject would: a table from class name to entry, and in the
    // entry a table of object names. Class 5 is the one looked up as "debug_host".
    debugObjTab = hashmake(101);
    auto *cls = static_cast<debug_objclass_t *>(calloc(1, sizeof(debug_objclass_t)));
    cls->objects = hashmake(101);
    hashinstall(cls->objects, "h1", strdup("h1"));
    hashinstall(debugObjTab, "debug_host", cls);
    struct Case {
        int cls;
        const char *obj;
        // Within class 5 a listed name and the word "all" match, while an unlisted or null one
        // does not. Classes 4 and 6 have no entry here, and -1 must be turned down without a
        // lookup outside the class names.
        int want;
    } cases[] = {{5, "h1", 1}, {5, "all", 1}, {5, "h2", 0}, {5, nullptr, 0},
                 {4, "h1", 0}, {6, "h1", 0},  {-1, "h1", 0}};
    for (const Case &c : cases) EXPECT_EQ(match_debug_objclass(c.cls, c.obj), c.want) << c.cls;
    // With this flag the class matches every object, so "h2", refused just before, now passes.
    cls->flags = 1;
    EXPECT_EQ(match_debug_objclass(5, "h2"), 1);

    vqtest::CaptureFd err(2);
    vem_openlog("prog", nullptr, 1, "LOG_TRACE");
    EXPECT_EQ(debugObjTab, nullptr);  // opening starts with an empty table
    // Level 3 is well within LOG_TRACE, so only the object filter can hold this message back:
    // class 5 has no entry once opening has emptied the table.
    vem_loggerlog(3, 5, "h1", "filtered");
    EXPECT_EQ(err.text(), "");
}

// Three processes each log 300 messages of 12,000 letters to one file, every
// message twice, so that each one after the first is written behind the
// repeat line of its predecessor: every line reaches the file whole, and
// each repeat line right before its writer's next message.
TEST_F(GridLogTest, LongMessagesOfConcurrentWritersStayWhole) {
    const int kWriters = 3, kMessages = 300, kLen = 12000;
    // Created in advance so that the writers compete only in appending; creation at the same
    // moment has its own test below.
    logs_.write("prog.log.gridhost", "");
    std::string dir = logs_.path();
    // The letter names the writer and the number the message: writer 1, message 7 gives 12,000
    // times "b", a blank and "7". A line can thus be rebuilt and compared from its own ends.
    auto text = [&](int writer, int i) {
        return std::string(kLen, static_cast<char>('a' + writer)) + " " + std::to_string(i);
    };
    int ok = runTogether(kWriters, [&](int w) {
        // Each process opens the log after the fork, so the writers do not share one open file.
        vem_openlog("prog", dir.c_str(), 0, "LOG_INFO");
        for (int i = 0; i < kMessages; i++) {
            vem_syslog(3, "%s", text(w, i).c_str());
            vem_syslog(3, "%s", text(w, i).c_str());
        }
        vem_closelog();
    });
    ASSERT_EQ(ok, kWriters);

    std::vector<std::string> got = lines(liveFile());
    // A writer's first message gives one line and each of the other 299 gives two, its
    // predecessor's repeat line and itself: 1 + 2 * 299 = 599, or 1797 for three writers. The last
    // repeat is never reported, since closing writes no repeat line.
    EXPECT_EQ(got.size(), static_cast<size_t>(kWriters * (2 * kMessages - 1)));
    struct Writer {
        int letter = -1;
        int next = 0;  // index of the message it writes next
        int whole = 0;
    };
    std::map<int, Writer> writers;  // by process id
    size_t broken = 0, outOfOrder = 0;
    for (size_t n = 0; n < got.size(); n++) {
        const std::string &l = got[n];
        int pid = pidOf(l);
        size_t textAt = l.find("] ");
        // Without both marks this is a piece of a line, which means that another writer cut in.
        if (pid < 0 || textAt == std::string::npos) {
            broken++;
            continue;
        }
        // Everything before the ids: stamp and level for a message, the stamp alone for a repeat
        // line.
        std::string head = l.substr(0, l.find(" ["));
        std::string body = l.substr(textAt + 2);
        Writer &w = writers[pid];
        if (body == "Last message repeated 1 time(s).") {
            // A repeat line needs an earlier message of its process and must be followed directly
            // by that process's next line. Another writer's line in between would show that the
            // two were not written as one.
            bool headsItsMessage =
                matches(head, kStamp) && w.next > 0 && n + 1 < got.size() && pidOf(got[n + 1]) == pid;
            if (!headsItsMessage) broken++;
            continue;
        }
        if (!matches(head, kStamp + " ERROR")) {
            broken++;
            continue;
        }
        size_t blank = body.rfind(' ');
        int letter = body.empty() ? -1 : body[0] - 'a';
        int index = blank == std::string::npos ? -1 : atoi(body.c_str() + blank + 1);
        // A process keeps one letter throughout, and the full comparison catches missing bytes as
        // well as foreign ones that the first letter and the number would not reveal.
        if (letter < 0 || letter >= kWriters || (w.letter >= 0 && letter != w.letter) ||
            body != text(letter, index)) {
            broken++;
            continue;
        }
        w.letter = letter;
        if (index != w.next) outOfOrder++;
        // Continues from the number actually seen, so one lost message counts as a single fault
        // and not one for each line after it.
        w.next = index + 1;
        w.whole++;
    }
    EXPECT_EQ(broken, 0u);
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(writers.size(), static_cast<size_t>(kWriters));
    for (const auto &[pid, w] : writers) EXPECT_EQ(w.whole, kMessages) << pid;
}

// Long messages to standard error when it is a pipe that its reader empties
// slowly, while a handled signal keeps coming (as a timer's would): a write
// that waits for room comes back short when the signal arrives, and the rest
// must follow. Every message reaches the reader whole, on its own line.
TEST_F(GridLogTest, LongMessagesToASlowPipeStayWholeUnderSignals) {
    const int kMessages = 16, kLen = 12000;
    auto text = [&](int i) { return std::to_string(i) + " " + std::string(kLen, 'm'); };
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // The smallest pipe: every message waits for room.
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(120);  // a writer that hangs ends
        close(fds[0]);
        dup2(fds[1], 2);
        // Descriptor 2 is now the child's only write end, and the reader sees the end of file once
        // the child exits.
        close(fds[1]);
        struct sigaction sa {};
        // An empty handler: the signal has to interrupt the write, not end the process.
        sa.sa_handler = [](int) {};
        // Restarts a write that was interrupted before moving any bytes. One that has moved some
        // still returns a short count, which is the case under test.
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, nullptr);
        pthread_t writer = pthread_self();
        std::atomic<bool> done{false};
        std::thread signals([&] {
            while (!done) {
                // Aimed at the logging thread; a signal sent to the whole process could be handled
                // by this helper thread and disturb no write.
                pthread_kill(writer, SIGUSR1);
                usleep(200);
            }
        });
        vem_openlog("prog", nullptr, 1, "LOG_INFO");
        for (int i = 0; i < kMessages; i++) vem_syslog(3, "%s", text(i).c_str());
        vem_closelog();
        // Stops the helper before the process ends; without it join() would wait for ever.
        done = true;
        signals.join();
        _exit(0);
    }
    // While the parent held a write end, read() would never report the end of file.
    close(fds[1]);
    // The slow reader, with a deadline: a writer that hangs fails the case.
    std::string got;
    char buf[1024];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool timedOut = false;
    for (;;) {
        // Worked out anew on each pass, so interrupted polls cannot stretch the limit. At 90
        // seconds it runs out before the child's alarm at 120, and the reader is the one to report
        // a hang.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        struct pollfd pfd = {fds[0], POLLIN, 0};
        int ready = left.count() > 0 ? poll(&pfd, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
        // Small reads with pauses keep the pipe full, so the writer spends its time blocked where
        // signals can catch it.
        usleep(300);
    }
    close(fds[0]);
    // The child is ended and collected before the assertions, which may return early and would
    // leave it behind.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(got.ends_with("\n"));
    std::vector<std::string> lines = vqtest::splitLines(got);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kMessages));
    for (int i = 0; i < kMessages; i++) {
        size_t textAt = lines[i].find("] ");
        ASSERT_NE(textAt, std::string::npos) << i;
        EXPECT_TRUE(matches(lines[i].substr(0, textAt + 1), kStamp + " ERROR " + kIds)) << i;
        // A plain truth test keeps 12,000 letters out of a failure report and gives the length
        // instead. For message 3 that should be 12,002: the digit, the blank and the letters.
        EXPECT_TRUE(lines[i].substr(textAt + 2) == text(i)) << i << ": " << lines[i].size() - textAt - 2 << " bytes";
    }
}

// Many processes open a log whose file does not exist yet at the same moment:
// whichever of them makes the file, every one writes its message to it (and
// none falls back to the temporary directory or the system log).
TEST_F(GridLogTest, ProcessesCreatingAMissingLogAtOnce) {
    // The outcome depends on timing, so the race is run several times.
    const int kRounds = 8, kWriters = 32;
    std::string dir = logs_.path();
    vqtest::recordSyslog();  // the writers' system log stays in the writers
    for (int round = 0; round < kRounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Both names must be gone: the live file so that it has to be created again, the other so
        // that a leftover is not taken for a fallback.
        unlink(liveFile().c_str());
        unlink(tmp_.file("prog.log.gridhost").c_str());
        int ok = runTogether(kWriters, [&](int w) {
            vem_openlog("prog", dir.c_str(), 0, "LOG_INFO");
            vem_syslog(3, "writer %d", w);
            vem_closelog();
        });
        ASSERT_EQ(ok, kWriters);
        std::map<std::string, int> seen;
        for (const std::string &l : lines(liveFile())) {
            size_t at = l.find("] writer ");
            // Counts lines by the text after the ids, such as "writer 5". A line of another form
            // is counted whole, so it shows up in the comparison.
            seen[at == std::string::npos ? l : l.substr(at + 2)]++;
        }
        std::map<std::string, int> want;
        for (int w = 0; w < kWriters; w++) want["writer " + std::to_string(w)] = 1;
        // Each writer exactly once. A message that went to the fallback file or the system log
        // would be absent here.
        EXPECT_EQ(seen, want);
        EXPECT_FALSE(vqtest::readFile(tmp_.file("prog.log.gridhost")).has_value());
        struct stat sb;
        ASSERT_EQ(stat(liveFile().c_str(), &sb), 0);
        // The mode must be the same whichever process created the file and whatever the others did
        // meanwhile.
        EXPECT_EQ(sb.st_mode & 0777, 0644u);
    }
    vq_setSyslogSeam_(nullptr);
}
