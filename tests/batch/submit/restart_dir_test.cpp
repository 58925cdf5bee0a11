// Resolution of a restart's checkpoint directory and the name the restarted
// job takes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "batch/submit/restart_submit.h"
#include "batch/submit/submit_rec.h"

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/chkdirXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { (void)system(("rm -rf " + path).c_str()); }
};

TEST(GetChkDir, ResolvesByPathOrListing) {
    char buf[CHK_DIR_BUFSIZE];
    // A path ending in a job id is taken as it stands, without listing.
    EXPECT_EQ(getChkDir("/nonexistent/12884902011", buf), 0);
    EXPECT_STREQ(buf, "/nonexistent/12884902011");

    TempDir t;
    ASSERT_EQ(mkdir((t.path + "/123").c_str(), 0700), 0);
    EXPECT_EQ(getChkDir(t.path.c_str(), buf), 0);
    EXPECT_EQ(std::string(buf), t.path + "/123");

    TempDir other;
    ASSERT_EQ(mkdir((other.path + "/notajob").c_str(), 0700), 0);
    EXPECT_EQ(getChkDir(other.path.c_str(), buf), -1);
    EXPECT_EQ(getChkDir("/nonexistent", buf), -1);

    // A path too long for the buffer is refused, not cut.
    std::string longPath = "/" + std::string(CHK_DIR_BUFSIZE, 'd') + "/12";
    EXPECT_EQ(getChkDir(longPath.c_str(), buf), -1);
}

TEST(RestartJobName, ArrayElementAndGroupSteps) {
    struct Case {
        const char *logged;
        uint32_t options;
        const char *dir;
        const char *name;
    };
    const Case cases[] = {
        {"arr[1-10]", SUB_JOB_NAME, "/tmp/ck/12884902011", "arr[3]"},
        {"arr[1-10]", SUB_JOB_NAME, "/tmp/ck/x", "arr"},
        {"arr[1-10]", 0, "/tmp/ck/12884902011", "arr[1-10]"},
        {"arr[5]", SUB_JOB_NAME, "/tmp/ck/12884902011", "arr[5]"},
        {"grp/run1", SUB_JOB_NAME, "/tmp/ck/1", "run1"},
        {"a/b/c", SUB_JOB_NAME, "/tmp/ck/1", "a/b/c"},
    };
    for (const Case &c : cases) EXPECT_EQ(restartJobName(c.logged, c.options, c.dir), c.name) << c.logged;
}

}  // namespace
