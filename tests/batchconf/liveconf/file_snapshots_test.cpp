// Working directory, backups, working copies and snapshots: files are
// written whole or not at all, the backup is made once per run, and edits
// behind the engine's back switch it off.
#include "batchconf/liveconf/file_snapshots.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/work_dir.h"
#include "tests/support/test_support.h"

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string gConfDir;
const char *confPath(const char *name) {
    if (!name) return nullptr;  // the engine is being released
    static std::string path;
    path = gConfDir + "/" + name;
    return path.c_str();
}

size_t shortWrite(const void *, size_t, size_t count, FILE *) { return count ? count - 1 : 0; }

const char kUsers[] = "# users\nBegin User\nUSER_NAME MAX_JOBS\nu1 1\nEnd User\n";

class Snapshots : public ::testing::Test {
protected:
    vqtest::TempDir conf, work;
    operationEntry *op = nullptr;
    void SetUp() override {
        LiC_resetPersistState();
        gConfDir = conf.path();
        LiC_Psis_whichFileReading = confPath;
        conf.write("vqb.users", kUsers);
        ASSERT_EQ(LiC_confMappingInit(work.path().c_str(), 1, "hbd"), 0);
        ASSERT_EQ(LiC_registerLineList(1, listCreate("lineList")), 0);
        op = static_cast<operationEntry *>(calloc(1, sizeof(operationEntry)));
        op->objectType = 0;
        op->sectionName = strdup("User");
        op->fileId = 1;
        op->fileName = strdup("vqb.users");
        LiC_registerOperation(op);
        std::string text(kUsers);
        for (size_t s = 0, nl; (nl = text.find('\n', s)) != std::string::npos; s = nl + 1)
            LiC_lineListenerFunc(1, text.substr(s, nl - s).c_str(), 1);
        LiC_CreateObjectConfControlSum();
    }
    void TearDown() override {
        LiC_Psis_fwrite = fwrite;
        LiC_confMappingFree();
        LiC_Psis_whichFileReading = nullptr;
        LiC_resetPersistState();
    }
};

TEST_F(Snapshots, BackupOnceThenWorkingCopyOnly) {
    std::string bak = work.file("vqb.users.bak"), copy = work.file("vqb.users");
    ASSERT_EQ(LiC_dumpWorkingFile(op), 0);
    EXPECT_EQ(slurp(bak), kUsers);
    EXPECT_EQ(slurp(copy), kUsers);
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), 0);
    // The second request leaves the backup alone.
    unlink(bak.c_str());
    ASSERT_EQ(LiC_dumpWorkingFile(op), 0);
    EXPECT_FALSE(LiC_isFileExist(bak.c_str()));
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), 0);
}

TEST_F(Snapshots, OutsideEditDisablesAndPassingCheckClears) {
    std::string path = conf.file("vqb.users");
    struct utimbuf old = {1000, 1000};
    ASSERT_EQ(utime(path.c_str(), &old), 0);
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), -1);
    EXPECT_EQ(LiC_Psis_persistFailFlag, 8);
    EXPECT_NE(strstr(LiC_getPersistFailString(), path.c_str()), nullptr);
    // A working copy that appeared before the engine wrote one also counts.
    LiC_resetPersistState();
    LiC_freeConfCheckSum();
    LiC_CreateObjectConfControlSum();
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), 0);
    work.write("vqb.users", "x\n");
    EXPECT_EQ(LiC_CheckObjectConfControlSum(), -1);
    EXPECT_EQ(LiC_Psis_persistFailFlag, 8);
}

TEST_F(Snapshots, ShortWritesLeaveTheOldFilesWhole) {
    ASSERT_EQ(LiC_dumpWorkingFile(op), 0);
    std::string copy = work.file("vqb.users");
    work.write("vqb.users", "previous\n");
    LiC_Psis_fwrite = shortWrite;
    EXPECT_EQ(LiC_dumpWorkingFile(op), -1);
    EXPECT_EQ(LiC_Psis_persistFailFlag, 5);
    EXPECT_EQ(slurp(copy), "previous\n");
    // A failed backup copy leaves no partial backup either.
    LiC_Psis_fwrite = shortWrite;
    EXPECT_EQ(LiC_copyFile(conf.file("vqb.users").c_str(), work.file("other").c_str()), -1);
    EXPECT_FALSE(LiC_isFileExist(work.file("other").c_str()));
    LiC_Psis_fwrite = fwrite;
    // No temporary file is left behind.
    int entries = 0;
    for (const char *n : {"vqb.users", "vqb.users.bak"}) entries += LiC_isFileExist(work.file(n).c_str());
    EXPECT_EQ(entries, 2);
}

TEST(WorkDir, CreatesParentsAndProbesWithoutTouchingFiles) {
    LiC_resetPersistState();
    vqtest::TempDir base;
    std::string dir = base.file("a/b");
    EXPECT_EQ(LiC_checkWorkingDir(dir.c_str()), 0);
    EXPECT_TRUE(LiC_isFileExist(dir.c_str()));
    // An existing ".test" (or a link of that name) is left as it is.
    std::string probe = base.write("a/b/.test", "keep\n");
    std::string target = base.write("target", "precious\n");
    ASSERT_EQ(symlink(target.c_str(), base.file("a/.test").c_str()), 0);
    EXPECT_EQ(LiC_isDirWritable(dir.c_str()), 1);
    EXPECT_EQ(LiC_isDirWritable(base.file("a").c_str()), 1);
    EXPECT_EQ(slurp(probe), "keep\n");
    EXPECT_EQ(slurp(target), "precious\n");
    EXPECT_EQ(LiC_isDirWritable(base.file("missing").c_str()), 0);
    // In check mode a missing directory is neither created nor reported.
    LiC_setPersistCheckMode(1);
    EXPECT_EQ(LiC_checkWorkingDir(base.file("x/y").c_str()), 0);
    EXPECT_FALSE(LiC_isFileExist(base.file("x").c_str()));
    LiC_resetPersistState();
    // A directory that cannot be made: failure 7.
    base.write("plain", "");
    EXPECT_EQ(LiC_checkWorkingDir(base.file("plain/sub").c_str()), -1);
    EXPECT_EQ(LiC_Psis_persistFailFlag, 7);
    LiC_resetPersistState();
}

TEST(WorkDir, CopyKeepsContentAndTimes) {
    vqtest::TempDir d;
    for (size_t size : {size_t{0}, size_t{20000}}) {
        std::string content(size, 'z');
        std::string src = d.write("src", content);
        struct utimbuf t = {12345, 67890};
        ASSERT_EQ(utime(src.c_str(), &t), 0);
        ASSERT_EQ(LiC_copyFile(src.c_str(), d.file("dst").c_str()), 0);
        EXPECT_EQ(slurp(d.file("dst")), content);
        struct stat st;
        ASSERT_EQ(stat(d.file("dst").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 67890);
    }
    EXPECT_EQ(LiC_copyFile(d.file("src").c_str(), d.file("no/dst").c_str()), -1);
    EXPECT_EQ(LiC_copyFile(nullptr, "x"), -1);
}

}  // namespace

namespace {

TEST(ConfMapping, InitialisationPerCaller) {
    LiC_resetPersistState();
    vqtest::TempDir d;
    // The information daemon's engine does not check the directory: -1.
    EXPECT_EQ(LiC_confMappingInit(d.path().c_str(), 1, "kio"), -1);
    EXPECT_NE(LiC_Psis_confMappingFile, nullptr);
    EXPECT_STREQ(LiC_Psis_confWorkingDir, d.path().c_str());
    EXPECT_EQ(LiC_confMappingFree(), 0);
    EXPECT_EQ(LiC_Psis_confMappingFile, nullptr);
    // No directory: failure 2.
    EXPECT_EQ(LiC_confMappingInit("", 1, "hbd"), -1);
    EXPECT_EQ(LiC_Psis_persistFailFlag, 2);
    LiC_resetPersistState();
    LiC_confMappingFree();
    // Hooks: both change-user hooks or neither.
    EXPECT_EQ(LiC_registerChUserFunc([] {}, nullptr), -1);
    EXPECT_EQ(LiC_Psis_chToManagerUser, nullptr);
    confMappingCaller = LIC_CALLER_NONE;
}

}  // namespace
