// Every reader of the base library that reads its file through the line
// reader takes a read error for what it is: the file cannot be read. Each is
// run on a valid file three ways: as it is (read whole), with the first read
// failing, and with a read in the middle of the file failing; and once on a
// directory, whose reads fail for real.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/conf/cluster_file.h"
#include "base/conf/cond_reader.h"
#include "base/conf/env_file.h"
#include "base/conf/shared_file.h"
#include "base/hosts/task_list.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/log_setup.h"
#include "tests/base/conf/conf_log_capture.h"
#include "tests/support/read_fault.h"
#include "tests/support/test_support.h"

namespace {

// Comment lines filling several read blocks before the text that matters, so
// that a failure in the middle of the file comes before that text.
std::string padded(const std::string &tail) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "# padding line of the read error test, " + std::to_string(i) + "\n";
    return text + tail;
}

struct ReaderCase {
    const char *name;
    std::string text;
    // Reads the file at path: 0 when it was read, else the error number the
    // reader reports for a file it cannot read.
    std::function<int(const std::string &path)> read;
    int unreadable;  // the number expected for a file that cannot be read
};

int readEnvFile(const std::string &path) {
    confParamEnt table[] = {{"VQD_LOGDIR", nullptr}, {nullptr, nullptr}};
    int rc = readfileconfenv(table, nullptr, path.c_str(), nullptr);
    int err = vqerrno;
    bool set = table[0].paramValue != nullptr && std::string(table[0].paramValue) == "/var/log/vq";
    free(table[0].paramValue);
    return rc == 0 && set ? 0 : err;
}

int readCondFile(const std::string &path) {
    confHandle *h = vq_getconf(path.c_str());
    if (h == nullptr) return vqerrno;
    vq_freeconf(h);
    return 0;
}

int readSharedFile(const std::string &path) { return vq_readshared(path.c_str()) != nullptr ? 0 : vqerrno; }

int readClusterFile(const std::string &path) {
    return vq_readcluster_ex(path.c_str(), sharedInfo_(), 0) != nullptr ? 0 : vqerrno;
}

int readTaskFile(const std::string &path) {
    hashTable local, remote;
    h_initTab_(&local, 0);
    h_initTab_(&remote, 0);
    int rc = readtaskfile_(path.c_str(), nullptr, nullptr, &local, &remote, 0);
    int err = vqerrno;
    bool found = h_getEnt_(&local, "cc") != nullptr;
    h_freeTab_(&local, free);
    h_freeTab_(&remote, free);
    return rc == 0 && found ? 0 : err;
}

// The host map reports a failure only by its result; the stream tells why.
int readHostMap(const std::string &path) {
    FILE *fp = std::fopen(path.c_str(), "r");
    if (fp == nullptr) return 80;
    int count = 0;
    int rc = vcHostmapLookup_(fp, "hostz", &count);
    bool failed = ferror(fp) != 0;
    std::fclose(fp);
    return rc == 1 && count == 3 ? 0 : failed ? 80 : -1;
}

const std::vector<ReaderCase> &readers() {
    static const std::vector<ReaderCase> cases = {
        {"environment file", padded("VQD_LOGDIR=/var/log/vq\n"), readEnvFile, 24},
        {"conditional file", padded("#if A\nx\n#endif\n"), readCondFile, 80},
        {"shared file", padded("Begin HostType\nTYPENAME\nLINUX\nEnd HostType\n"), readSharedFile, 80},
        {"cluster file", padded("Begin ClusterAdmins\nAdministrators = root\nEnd ClusterAdmins\n"), readClusterFile,
         80},
        {"task file", padded("Begin LocalTasks\n+ cc\nEnd LocalTasks\n"), readTaskFile, 69},
        {"host map", padded("hostz 3\n"), readHostMap, 80},
    };
    return cases;
}

TEST(ReadError, EveryReaderTakesAReadErrorForAnUnreadableFile) {
    conftest::LogCapture log;
    vqtest::TempDir dir;
    ASSERT_NE(vq_readshared(dir.write("base.shared", "").c_str()), nullptr);
    for (const ReaderCase &c : readers()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("file", c.text);
        EXPECT_EQ(c.read(path), 0);
        for (int failAt : {1, 3}) {
            SCOPED_TRACE("read " + std::to_string(failAt) + " fails");
            vqtest::ReadFault fault(failAt);
            EXPECT_EQ(c.read(path), c.unreadable);
            EXPECT_GE(fault.calls(), failAt);
        }
        SCOPED_TRACE("a directory");
        EXPECT_EQ(c.read(dir.path()), c.unreadable);
    }
}

// An included file that fails before any of its sections was taken is
// passed over, as one that cannot be opened; one that fails after that
// fails the file including it.
TEST(ReadError, IncludedSharedFile) {
    conftest::LogCapture log;
    vqtest::TempDir dir;
    const std::string inc = dir.write("inc.shared", padded("Begin HostType\nTYPENAME\nLINUX\nEnd HostType\n"));
    const std::string main = dir.write("main.shared", "#include \"" + inc + "\"\n");
    ASSERT_NE(vq_readshared(main.c_str()), nullptr);
    {
        // The main file is read in one block; the included file's first
        // read is the second.
        vqtest::ReadFault fault(2);
        EXPECT_NE(vq_readshared(main.c_str()), nullptr);
        EXPECT_TRUE(log.has("Cannot read included configuration file <" + inc + ">"));
    }
    {
        vqtest::ReadFault counting(0);
        ASSERT_NE(vq_readshared(main.c_str()), nullptr);
        // Reads: the main file's block, the included file's two passes
        // (its blocks and the end of each), the main file's end. Fail the
        // second block of the second pass.
        const int perPass = (counting.calls() - 2) / 2;
        vqtest::ReadFault fault(2 + perPass + 1);
        EXPECT_EQ(vq_readshared(main.c_str()), nullptr);
        EXPECT_EQ(vqerrno, 80);
    }
}

}  // namespace
