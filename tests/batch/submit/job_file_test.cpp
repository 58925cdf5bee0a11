// The job file: the exact text for a known environment (built in a child
// whose environment is exactly that), the shell reading values back, and the
// account map and filter output it carries.
#include "batch/submit/job_file.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/submit/submit_rec.h"
#include "batch/submit/user_info.h"
#include "tests/support/test_support.h"

// buildInChild points this at an array of its own in a forked child, so the test process keeps its
// real environment. The account map test builds in the test process itself, because it must see
// userInfo_ change.
extern char **environ;

namespace {

// Builds the job file in a child whose environment is exactly `envv` and
// returns its bytes (the length first checked against jf.len).
std::string buildInChild(const std::vector<std::string> &envv, const char *command, uint32_t options = 0) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The extra zeroed slot from calloc is the null pointer that ends the array.
        close(fds[0]);
        // Set as the array itself: an entry without "=" cannot be put otherwise.
        char **arr = static_cast<char **>(calloc(envv.size() + 1, sizeof(char *)));
        for (size_t i = 0; i < envv.size(); i++) arr[i] = strdup(envv[i].c_str());
        environ = arr;
        submit req;
        initSubmit(&req);
        req.options = options;
        req.command = const_cast<char *>(command);
        lenData jf{0, nullptr};
        if (createJobInfoFile(&req, &jf) != 0) _exit(1);
        if (write(fds[1], jf.data, static_cast<size_t>(jf.len)) != jf.len) _exit(2);
        // _exit skips the exit handlers and stdio buffers copied from the test process. Status 1
        // means the builder failed, 2 that fewer than jf.len bytes were written.
        _exit(0);
    }
    // While the parent holds a write end, read never returns 0 and the loop below would hang.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // The wait comes after the pipe is drained, since a child blocked on a full pipe would never
    // exit.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return out;
}

// HOME, TERM, VQB_SUB_X and VQB_JOBID are left out, while VQB_JOBIDX stays and NOEQ gets an empty
// value. The last expr passes on the user's status: after a command that exits 3, expr 0 "|" 3
// gives 3. That exit also keeps the shell from running the edata length as a command.
const char kGolden[] =
    "#! /bin/sh\n"
    "\n"
    "VQD_VERSION='27'; export VQD_VERSION\n"
    "A='it'\\''s'; export A\n"
    "VQB_JOBIDX='2'; export VQB_JOBIDX\n"
    "NOEQ=''; export NOEQ\n"
    "$VQB_TRAPSIGS\n"
    "$VQB_RCP1\n"
    "$VQB_RCP2\n"
    "$VQB_RCP3\n"
    "# VQBATCH: User input\n"
    "echo hi\n"
    "ExitStat=$?\n"
    "wait\n"
    "# VQBATCH: End user input\n"
    "true\n"
    "exit `expr $? \"|\" $ExitStat`\n"
    "# VQBATCH: edata\n"
    "0\n";

}  // namespace

TEST(JobFile, ExactTextForAKnownEnvironment) {
    // userInfo_ is shared by the whole process and copied by fork, so an account map left by
    // another test would show up in this text.
    resetUserInfo_();
    const std::string jf = buildInChild(
        {"A=it's", "HOME=/h", "TERM=xterm", "VQB_SUB_X=1", "VQB_JOBID=9", "VQB_JOBIDX=2", "NOEQ"}, "echo hi");
    EXPECT_EQ(jf, std::string(kGolden, sizeof kGolden));  // the text and one NUL
}

TEST(JobFile, ShellReadsValuesBackAndSkipsNamesItCannotTake) {
    resetUserInfo_();
    vqtest::TempDir dir;
    const std::string jf = buildInChild(
        {"A=it's a 'quoted' \"x\" $HOME", "BASH_FUNC_f%%=() {  echo x\n}", "TERM=vt100", "DISPLAY=host9:0"},
        "echo \"$A\"; echo \"$TERM\"", SUB_INTERACTIVE);
    EXPECT_EQ(jf.find("BASH_FUNC"), std::string::npos);
    EXPECT_NE(jf.find("TERM='vt100'; export TERM\n"), std::string::npos);  // interactive keeps TERM
    const std::string script = dir.write("job.sh", jf.substr(0, jf.find('\0')));
    // With env -i the printed values can come only from the job file.
    FILE *p = popen(("env -i sh " + script).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[256] = "";
    std::string out;
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
    EXPECT_EQ(out, "it's a 'quoted' \"x\" $HOME\nvt100\n");
}

TEST(JobFile, AccountMapOnceAndFilterOutputAfterTheText) {
    resetUserInfo_();
    userInfo_.acctMap = strdup("hostA it's ");
    // The length 3 covers a, NUL and b; the fourth byte copied is the literal's own terminator.
    // The inner NUL shows that the length, not strlen, decides how much is carried.
    userInfo_.eData = lenData{3, static_cast<char *>(malloc(4))};
    memcpy(userInfo_.eData.data, "a\0b", 4);
    submit req;
    initSubmit(&req);
    req.command = const_cast<char *>("true");
    lenData first{0, nullptr};
    ASSERT_EQ(createJobInfoFile(&req, &first), 0);
    // Built from a char pointer, the string stops at the first NUL, so the total is the text, one
    // NUL and the 3 filter bytes.
    const std::string text(first.data);
    EXPECT_EQ(
        text.find("#! /bin/sh\n\nVQB_ACCT_MAP='hostA it'\\''s '; export VQB_ACCT_MAP\nVQD_VERSION='27'"), 0u);
    EXPECT_NE(text.find("# VQBATCH: edata\n3\n"), std::string::npos);
    ASSERT_EQ(static_cast<size_t>(first.len), text.size() + 1 + 3);
    EXPECT_EQ(std::string(first.data + text.size() + 1, 3), std::string("a\0b", 3));
    EXPECT_EQ(userInfo_.acctMap, nullptr);  // released once written

    lenData second{0, nullptr};
    ASSERT_EQ(createJobInfoFile(&req, &second), 0);
    EXPECT_EQ(std::string(second.data).find("VQB_ACCT_MAP"), std::string::npos);
    free(first.data);
    free(second.data);
    resetUserInfo_();
}
