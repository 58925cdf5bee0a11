// Privileged runs in tests: set-id copies of programs and children that stand
// as set-id runs.
#include "tests/support/setid_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace vqtest {

const char *const kSetIdSkip = "privileged runs need the suite to run as root";

bool setIdRunsPossible() { return geteuid() == 0; }

namespace {

// Waits for `pid` at most `deadlineSec` seconds, then kills it; the exit
// status as SetIdResult counts it.
int waitWithDeadline(pid_t pid, int deadlineSec, bool *timedOut) {
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int st = 0;
    for (;;) {
        // waitpid has no timeout of its own, so the child is polled, with a 5 ms sleep between
        // looks.
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) break;
        if (r < 0) return -1;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= deadlineSec) {
            if (timedOut != nullptr) *timedOut = true;
            kill(pid, SIGKILL);
            // The blocking wait reaps the child so that no zombie stays. Killed this way it gives
            // 128 + 9 = 137.
            waitpid(pid, &st, 0);
            break;
        }
        struct timespec nap = {0, 5 * 1000 * 1000};
        nanosleep(&nap, nullptr);
    }
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

}  // namespace

// The owner changes before the mode, because chown may clear set-id bits. A failure is only
// printed, and the caller is not told.
void ownForProgram(const std::string &path, mode_t mode) {
    if (chown(path.c_str(), 0, kProgramGid) != 0 || chmod(path.c_str(), mode) != 0) {
        perror(path.c_str());
    }
}

// An early return leaves status at -1. Inside the child, 126 stands for a setup step that failed
// and 127 for a failed exec, though a program may exit with those codes itself.
SetIdResult runSetIdCopy(const std::string &program, int kind, const std::vector<std::string> &args,
                         const std::vector<std::string> &env, const std::string &cwd, int deadlineSec) {
    namespace fs = std::filesystem;
    SetIdResult res;
    char dirTemplate[] = "/tmp/vqsetid.XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) return res;
    const std::string dir = dirTemplate;
    // mkdtemp makes the directory 0700, which would keep the invoker from reaching the copy.
    chmod(dir.c_str(), 0755);
    const std::string copy = dir + "/" + fs::path(program).filename().string();
    const std::string outPath = dir + "/.out", errPath = dir + "/.err";
    std::error_code ec;
    fs::copy_file(program, copy, ec);
    mode_t mode = 0755;
    if (kind & kSetUid) mode |= S_ISUID;
    if (kind & kSetGid) mode |= S_ISGID;
    // chown first: it clears the set-id bits.
    if (ec || chown(copy.c_str(), 0, kProgramGid) != 0 || chmod(copy.c_str(), mode) != 0) {
        fs::remove_all(dir, ec);
        return res;
    }
    std::vector<std::string> argvS;
    argvS.push_back(copy);
    argvS.insert(argvS.end(), args.begin(), args.end());
    std::vector<char *> argv, envp;
    // The pointers refer to the strings in argvS, so they are taken only after the vector is
    // complete: growth could move the strings.
    for (auto &a : argvS) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envS = env;
    for (auto &e : envS) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string wd = cwd.empty() ? dir : cwd;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        fs::remove_all(dir, ec);
        return res;
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        // Both files are opened while the child is still root. The descriptors stay usable after
        // the ids change, although the invoker could not open the 0600 files by name.
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Groups go first and the user id last: once user id 0 is given up, the process may no
        // longer change its groups.
        if (setgroups(0, nullptr) != 0 || setresgid(kInvokerGid, kInvokerGid, kInvokerGid) != 0 ||
            setresuid(kInvokerUid, kInvokerUid, kInvokerUid) != 0)
            _exit(126);
        // Done with the invoker's ids, so that user must be able to enter cwd.
        if (chdir(wd.c_str()) != 0) _exit(126);
        execve(copy.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    res.status = waitWithDeadline(pid, deadlineSec, &res.timedOut);
    // Read after the child has ended and before the directory is removed with them.
    res.out = readFile(outPath).value_or("");
    res.err = readFile(errPath).value_or("");
    fs::remove_all(dir, ec);
    return res;
}

int runAsSetIdChild(int kind, const std::function<int()> &body, int deadlineSec) {
    // Text still buffered at the fork would exist in both processes and could be written twice if
    // body flushes.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const gid_t eg = (kind & kSetGid) ? kProgramGid : kInvokerGid;
        const uid_t eu = (kind & kSetUid) ? 0 : kInvokerUid;
        // The arguments are the real, effective and saved id. For kSetUid alone the user ids
        // become 65534, 0, 0 and the group ids are all 65534.
        if (setgroups(0, nullptr) != 0 || setresgid(kInvokerGid, eg, eg) != 0 ||
            setresuid(kInvokerUid, eu, eu) != 0)
            _exit(126);
        // _exit skips the exit handlers inherited from the test program. Only the low 8 bits of
        // the result reach the parent, so 256 would read as 0.
        _exit(body());
    }
    return waitWithDeadline(pid, deadlineSec, nullptr);
}

}  // namespace vqtest
