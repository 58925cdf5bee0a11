// The engine loses nothing of the files it rewrites: requests against the
// users files under tests/data/liveconf, loaded the way the daemon loads
// them (conditional reader, then the line model), and the working copies
// they leave. Lines no request touched are written back byte for byte; text
// the model cannot hold stays verbatim; a failed request leaves no trace in
// the next working copy; the files written keep their mode and owner; the
// remains of killed writes are cleared when the engine starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "batchconf/liveconf/model_undo.h"
#include "batchconf/liveconf/raw_lines.h"
#include "tests/batchconf/liveconf/engine_driver.h"

namespace {

using vqtest::EngineDriver;

std::string data(const std::string &name) {
    auto text = vqtest::readFile(std::string(VQ_TEST_DATA_DIR) + "/liveconf/" + name);
    EXPECT_TRUE(text.has_value()) << name;
    return text.value_or("");
}

// text with the one occurrence of from replaced by to.
std::string with(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class EngineFiles : public ::testing::Test {
protected:
    EngineDriver d;
    std::string file;
    void load(const std::string &name) {
        file = data(name);
        d.start({{"vqb.users", file}});
    }
    std::string copy() const { return EngineDriver::slurp(d.work.file("vqb.users")); }
    int update(const char *who, const char *keyValue, int *final = nullptr) {
        return d.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, who, keyValue, 1, final);
    }
};

// Every file loads into a model that writes the file back unchanged, and an
// edit changes its own line only.
struct EditCase {
    const char *file;
    int action, kind;
    const char *identity, *keyValue;
    const char *from, *to;  // the line the edit changes, before and after
};

// A case's name in CTest and in gtest's failure lines: the file and the edit.
// No two cases print the same.
void PrintTo(const EditCase &c, std::ostream *os) { *os << c.file << ' ' << c.identity << ' ' << c.keyValue; }

class EditOneLine : public EngineFiles, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditOneLine, UntouchedBytesStay) {
    const EditCase &c = GetParam();
    load(c.file);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), file);
    ASSERT_EQ(d.request(c.action, c.kind, c.identity, c.keyValue), 0);
    EXPECT_EQ(copy(), with(file, c.from, c.to));
    EXPECT_EQ(EngineDriver::slurp(d.work.file("vqb.users.bak")), file);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EditOneLine,
    ::testing::Values(
        // tabs, CRLF, trailing blanks, CR, VT and FF inside lines, a line of
        // blanks, a NUL and no final newline, around the edited row
        EditCase{"users.whitespace", LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, "user1", "MAX_JOBS=11",
                 "user1       10         -\n", "user1       11         -\n"},
        // a continued row: only the physical line that changes
        EditCase{"users.whitespace", LIVECONF_ACT_ADDMEMBER, LIVECONF_OBJ_USERGROUP, "g1", "GROUP_MEMBER=user3",
                 "\t\tuser2)\t\n", "  user2 \\\n  user3)\n"},
        // an unclosed last section stays as it stands
        EditCase{"users.unclosed", LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, "user1", "MAX_JOBS=11",
                 "user1       10\n", "user1       11\n"},
        // a section whose title cannot be read stays as it stands
        EditCase{"users.bad_title", LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, "user1", "MAX_JOBS=11",
                 "user1       10\n", "user1       11\n"},
        // a section cut short by the next Begin, and lines after the last
        // End, stay as they stand
        EditCase{"users.two_begins", LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, "user1", "MAX_JOBS=11",
                 "user1       10\n", "user1       11\n"},
        // a blank line of an inactive block before the title makes the
        // section one item: its title line stays in it
        EditCase{"users.blank_in_block", LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, "user1", "MAX_JOBS=11",
                 "user1       10\n", "user1       11\n"}));

// A users file saved with a byte-order mark: the engine reads it as the
// readers read it (the mark is no part of its first line), writes it back
// byte for byte, and keeps the mark in front through edits, also when a new
// section goes before the first one.
TEST_F(EngineFiles, ByteOrderMarkStaysInFront) {
    const std::string mark = "\xEF\xBB\xBF";
    file = mark + "Begin User\r\nUSER_NAME   MAX_JOBS\r\nuser1       10\r\nuser2       20\r\nEnd User\r\n";
    d.start({{"vqb.users", file}});
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), file);
    ASSERT_EQ(update("user1", "MAX_JOBS=11"), 0);
    std::string edited = with(file, "user1       10\r\n", "user1       11\n");
    EXPECT_EQ(copy(), edited);
    ASSERT_EQ(
        d.request(LIVECONF_ACT_CREATE, LIVECONF_OBJ_USERGROUP, "g9", "GROUP_NAME=g9;GROUP_MEMBER=(user1)"),
        0);
    std::string grown = copy();
    EXPECT_EQ(grown.compare(0, mark.size(), mark), 0) << grown;
    EXPECT_EQ(grown.find(mark, 1), std::string::npos) << grown;
    EXPECT_LT(grown.find("g9"), grown.find("Begin User\r\n")) << grown;
    EXPECT_NE(grown.find(edited.substr(mark.size())), std::string::npos) << grown;
    EXPECT_EQ(EngineDriver::slurp(d.work.file("vqb.users.bak")), file);
}

TEST_F(EngineFiles, FailedUpdateLeavesNoTraceInTheNextWorkingCopy) {
    load("users.partial_fail");
    int final = 0;
    // MAX_JOBS is taken before the bad value of JL/P fails the request.
    EXPECT_EQ(update("user1", "MAX_JOBS=15;JL/P=[x", &final), -1);
    EXPECT_EQ(final, 2);
    EXPECT_EQ(d.history.back().done, 2);
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), file);
    ASSERT_EQ(update("user2", "MAX_JOBS=25"), 0);
    EXPECT_EQ(copy(), with(file, "user2       20", "user2       25"));
}

size_t shortWrite(const void *, size_t, size_t count, FILE *) { return count ? count - 1 : 0; }

TEST_F(EngineFiles, FailedWriteLeavesNoTraceInTheNextWorkingCopy) {
    load("users.partial_fail");
    LiC_Psis_fwrite = shortWrite;
    int final = 0;
    EXPECT_EQ(update("user1", "MAX_JOBS=15", &final), -1);
    EXPECT_EQ(final, 2);
    LiC_Psis_fwrite = fwrite;
    EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), file);
    ASSERT_EQ(LiC_CheckObjectConfControlSum(), 0);
    ASSERT_EQ(update("user2", "MAX_JOBS=25"), 0);
    EXPECT_EQ(copy(), with(file, "user2       20", "user2       25"));
    // The model put back still finds its items: a later edit of user1 works.
    ASSERT_EQ(update("user1", "MAX_JOBS=16"), 0);
    EXPECT_EQ(copy(), with(with(file, "user2       20", "user2       25"), "user1       10", "user1       16"));
}

// A command of several requests (final code 0 until the last) that ends
// failed leaves the working copy as it was before its first request.
TEST(EngineCommand, EndingFailedTakesBackItsEarlierRequests) {
    struct Case {
        const char *last;  // key-value of the last request
        int finalCode;     // of the last request
        int done;          // the history's state
        bool kept;         // the first request's change stays
    } cases[] = {
        {"MAX_JOBS=15;JL/P=[x", 1, 2, false},  // the last request fails
        {"MAX_JOBS=25", 5, 2, false},          // the daemon ends it failed
        {"MAX_JOBS=25", 2, 2, false},
        {"MAX_JOBS=25", 1, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.last) + " " + std::to_string(c.finalCode));
        EngineDriver e;
        std::string text = data("users.partial_fail");
        e.start({{"vqb.users", text}});
        ASSERT_EQ(e.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, "user1", "MAX_JOBS=11", 0), 0);
        EXPECT_EQ(EngineDriver::slurp(e.work.file("vqb.users")), with(text, "user1       10", "user1       11"));
        e.request(LIVECONF_ACT_UPDATE, LIVECONF_OBJ_USER, "user2", c.last, c.finalCode);
        ASSERT_EQ(e.history.size(), 1u);
        EXPECT_EQ(e.history[0].done, c.done);
        std::string want = c.kept ? with(with(text, "user1       10", "user1       11"), "user2       20",
                                          "user2       25")
                                  : text;
        EXPECT_EQ(EngineDriver::slurp(e.work.file("vqb.users")), want);
        EXPECT_EQ(EngineDriver::model(EngineDriver::kUsers), want);
    }
}

TEST_F(EngineFiles, RowInABlockNoReaderSeesIsNotTheOneEdited) {
    // user1 5 lies in an #else of a block whose enclosing block does not
    // hold; user2 7 follows a nested block inside that same block. Only
    // user1 10 and user2 8 are read.
    load("users.nested_else");
    ASSERT_EQ(d.request(LIVECONF_ACT_DELETE, LIVECONF_OBJ_USER, "user1", ""), 0);
    EXPECT_EQ(copy(), with(file, "user1       10\n", ""));
    ASSERT_EQ(update("user2", "MAX_JOBS=9"), 0);
    EXPECT_EQ(copy(), with(with(file, "user1       10\n", ""), "user2       8\n", "user2       9\n"));
}

TEST_F(EngineFiles, DeepNestingLoadsWithoutRecursion) {
    std::string text = "Begin User\nUSER_NAME   MAX_JOBS\nuser1       10\nEnd User\n";
    const int depth = 200000;
    text.reserve(text.size() + depth * 14);
    for (int i = 0; i < depth; i++) text += "#if A\n";
    text += "user9 1\n";
    for (int i = 0; i < depth; i++) text += "#endif\n";
    d.start({{"vqb.users", text}});
    ASSERT_EQ(update("user1", "MAX_JOBS=11"), 0);
    EXPECT_EQ(copy(), with(text, "user1       10\n", "user1       11\n"));
}

TEST_F(EngineFiles, DeeplyNestedBracketsStayVerbatim) {
    std::string text = "Begin User\nUSER_NAME   MAX_JOBS\nuser1       " + std::string(200000, '(') + "x" +
                       std::string(200000, ')') + "\nuser2       3\nEnd User\n";
    d.start({{"vqb.users", text}});
    ASSERT_EQ(update("user2", "MAX_JOBS=4"), 0);
    EXPECT_EQ(copy(), with(text, "user2       3\n", "user2       4\n"));
}

TEST_F(EngineFiles, FileChangedBetweenTheTwoReadsIsRefused) {
    d.conf.write("vqb.users", data("users.partial_fail"));
    std::string path = d.conf.file("vqb.users");
    ASSERT_EQ(LiC_confMappingInit(d.work.path().c_str(), 0, "hbd"), 0);
    ASSERT_EQ(LiC_registerLineList(EngineDriver::kUsers, listCreate("lineList")), 0);
    confHandle *h = vq_getconf(path.c_str());
    ASSERT_NE(h, nullptr);
    d.conf.write("vqb.users", with(data("users.partial_fail"), "user1       10", "user1       12"));
    EXPECT_EQ(LiC_readFileByConf(EngineDriver::kUsers, h, h->confhandle->rootNode, 1), -1);
    EXPECT_EQ(LiC_checkPersistFail(), 8);
    vq_freeconf(h);
}

ssize_t failingRead(int, void *, size_t) {
    errno = EIO;
    return -1;
}

TEST_F(EngineFiles, ReadErrorOfTheFileBytesFailsTheLoad) {
    d.conf.write("vqb.users", data("users.partial_fail"));
    ASSERT_EQ(LiC_confMappingInit(d.work.path().c_str(), 0, "hbd"), 0);
    ASSERT_EQ(LiC_registerLineList(EngineDriver::kUsers, listCreate("lineList")), 0);
    confHandle *h = vq_getconf(d.conf.file("vqb.users").c_str());
    ASSERT_NE(h, nullptr);
    LiC_Psis_read = failingRead;
    EXPECT_EQ(LiC_readFileByConf(EngineDriver::kUsers, h, h->confhandle->rootNode, 1), -1);
    LiC_Psis_read = read;
    EXPECT_EQ(LiC_isPersistDisabled(), 1);
    vq_freeconf(h);
}

mode_t modeOf(const std::string &path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(EngineFiles, FilesWrittenKeepModeAndOwner) {
    mode_t oldMask = umask(077);
    d.conf.write("vqb.users", data("users.partial_fail"), 0640);
    d.start({});
    umask(oldMask);
    ASSERT_EQ(update("user1", "MAX_JOBS=11"), 0);
    // New files take the mode of the file they come from.
    EXPECT_EQ(modeOf(d.work.file("vqb.users.bak")), 0640u);
    EXPECT_EQ(modeOf(d.work.file("vqb.users")), 0640u);
    // A working copy that exists keeps its own mode and owner.
    ASSERT_EQ(chmod(d.work.file("vqb.users").c_str(), 0604), 0);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(d.work.file("vqb.users").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(LiC_CheckObjectConfControlSum(), 0);
    ASSERT_EQ(update("user1", "MAX_JOBS=12"), 0);
    EXPECT_EQ(modeOf(d.work.file("vqb.users")), 0604u);
    if (root) {
        struct stat st {};
        ASSERT_EQ(stat(d.work.file("vqb.users").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
    }
    // Set-id bits are never handed on to the file written.
    ASSERT_EQ(chmod(d.work.file("vqb.users").c_str(), 06755), 0);
    ASSERT_EQ(LiC_CheckObjectConfControlSum(), 0);
    ASSERT_EQ(update("user1", "MAX_JOBS=13"), 0);
    EXPECT_EQ(modeOf(d.work.file("vqb.users")), 0755u);
}

pid_t deadPid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(EngineFiles, StartRemovesOnlyTheRemainsOfKilledWrites) {
    std::string dead = std::to_string(deadPid());
    std::string live = std::to_string(getppid());
    const std::string stale[] = {".vqb.users.vqlive-" + dead + ".aB3dE9", ".vqb.hosts.vqlive-" + dead + ".ZZZZZZ"};
    const std::string kept[] = {
        ".vqb.users.vqlive-" + live + ".aB3dE9",  // a writer still running
        "vqb.users.aB3dE9",                        // not of the engine's naming
        "vqd.cluster.abcdef",                      // a file that merely looks like one
        ".vqb.users.vqlive-" + dead + ".aB3d",     // suffix too short
        ".vqb.users.vqlive-" + dead + ".aB3dE9x",  // suffix too long
        "vqb.users.bak",
    };
    for (const auto &f : stale) d.work.write(f, "partial");
    for (const auto &f : kept) d.work.write(f, "keep");
    d.work.write("target", "keep");
    std::string link = ".vqb.queues.vqlive-" + dead + ".abcdef";
    ASSERT_EQ(symlink("target", d.work.file(link).c_str()), 0);
    d.start({{"vqb.users", data("users.partial_fail")}});
    for (const auto &f : stale) EXPECT_FALSE(LiC_isFileExist(d.work.file(f).c_str())) << f;
    for (const auto &f : kept) EXPECT_TRUE(LiC_isFileExist(d.work.file(f).c_str())) << f;
    struct stat st {};
    EXPECT_EQ(lstat(d.work.file(link).c_str(), &st), 0);
    // The engine's own writes leave nothing behind either.
    ASSERT_EQ(update("user1", "MAX_JOBS=11"), 0);
    EXPECT_EQ(LiC_removeStaleTempFiles(d.work.path().c_str()), 0);
}

// The change-user hooks of a daemon whose manager user may not write in the
// working directory.
void toNobody() {
    if (setegid(65534) != 0 || seteuid(65534) != 0) abort();
}
void toRoot() {
    if (seteuid(0) != 0 || setegid(0) != 0) abort();
}

TEST_F(EngineFiles, SnapshotCheckFindsAWorkingDirectoryThatTakesNoFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    load("users.partial_fail");
    ASSERT_EQ(update("user1", "MAX_JOBS=11"), 0);
    // The working copy is writable to the manager user, its directory is not.
    ASSERT_EQ(chmod(d.work.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(d.conf.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(d.work.file("vqb.users").c_str(), 0666), 0);
    ASSERT_EQ(chmod(d.conf.file("vqb.users").c_str(), 0644), 0);
    ASSERT_EQ(LiC_registerChUserFunc(toNobody, toRoot), 0);
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), -1);
    EXPECT_EQ(LiC_checkPersistFail(), 4);
    EXPECT_EQ(LiC_isPersistDisabled(), 0);
    ASSERT_EQ(geteuid(), 0u);
}

}  // namespace
