// Privileged runs in tests: a set-user-ID or set-group-ID copy of a program
// run by another user, and a forked child that stands as such a run.
//
// Both need root; a test checks setIdRunsPossible() first and skips with
// kSetIdSkip otherwise.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vqtest {

// The message tests skip with when they cannot make a privileged run.
extern const char *const kSetIdSkip;

// True when the suite runs as root, so that it can own set-id copies and act
// as another user.
bool setIdRunsPossible();

// The unprivileged user the privileged runs are made for (nobody, 65534),
// and a group that is neither that user's nor root's for set-group-ID runs.
constexpr uid_t kInvokerUid = 65534;
constexpr gid_t kInvokerGid = 65534;
constexpr gid_t kProgramGid = 4242;

// What a privileged run gave.
struct SetIdResult {
    int status = -1;   // exit status; 128+N when killed by signal N; -1 when it could not run
    bool timedOut = false;
    std::string out, err;
};

// How the copy is installed: set-user-ID root, set-group-ID kProgramGid, or both.
enum SetIdKind { kSetUid = 1, kSetGid = 2 };

// Copies `program` into a fresh directory every user can enter, owned by
// root with group kProgramGid and mode 04755/02755/06755 for `kind`, and runs
// it as kInvokerUid/kInvokerGid (no supplementary groups) with `args`,
// `env` (NAME=VALUE entries; nothing else is passed), standard input from
// /dev/null, in working directory `cwd` (the copy's directory when empty).
// Killed after `deadlineSec` seconds. The copy is removed afterwards.
SetIdResult runSetIdCopy(const std::string &program, int kind, const std::vector<std::string> &args,
                         const std::vector<std::string> &env = {}, const std::string &cwd = "",
                         int deadlineSec = 60);

// Runs `body` in a forked child that stands as a set-id program run by
// kInvokerUid: real ids the invoker's, no supplementary groups; with kSetUid
// the effective and saved user id stay 0, with kSetGid the effective and
// saved group id are kProgramGid. The child's exit status is body's result;
// -1 when it could not start, 128+N when killed by signal N (also after
// `deadlineSec`).
int runAsSetIdChild(int kind, const std::function<int()> &body, int deadlineSec = 60);

// Makes `path` readable only as the privileged side sees it: owner root,
// group kProgramGid, mode `mode` (0600 root only, 0640 the program's group).
void ownForProgram(const std::string &path, mode_t mode);

}  // namespace vqtest
