// Runs the built qzctl as a program: a temporary configuration directory
// (vqd.conf from tests/data/qzctl/vqd.conf.in), a clean environment, the
// given standard input, and standard output, standard error and the exit
// status captured for exact comparison.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace qzt {

inline const std::string kQzctl = std::string(VQ_PROGRAMS_DIR) + "/qzctl";
inline const std::string kData = std::string(VQ_TEST_DATA_DIR) + "/qzctl";
// Starts the program named by its first argument with SIGCHLD ignored: run
// it as argv0 with the program's path in front of the arguments.
inline const std::string kChldIgn = std::string(VQ_TEST_PEERS_DIR) + "/chldign";

struct Result {
    std::string out;
    std::string err;
    int status = -1;  // exit status; 128 + signal when killed
};

// Identity the program is started with: real ids `ruid`/`rgid`, effective and
// saved ids 0 (as a set-user-ID install would run for that user). -1: the
// test's own.
struct Ids {
    int ruid = -1;
    int rgid = -1;
};

// The configuration directory of one run: vqd.conf with @DIR@ and @PORT@
// replaced, and the daemon directory "srv" (empty until a test puts a
// checking program there).
class Site {
public:
    explicit Site(int port = 0, const std::string &dropKey = "") {
        std::string conf = vqtest::readFile(kData + "/vqd.conf.in").value_or("");
        replaceAll(conf, "@DIR@", dir.path());
        replaceAll(conf, "@PORT@", std::to_string(port));
        if (!dropKey.empty()) {
            // Leaves a key out of the file.
            size_t at = conf.find("\n" + dropKey + "=");
            if (at != std::string::npos) conf.erase(at + 1, conf.find('\n', at + 1) - at);
        }
        dir.write("vqd.conf", conf);
        std::filesystem::create_directories(srv());
    }

    std::string srv() const { return dir.path() + "/srv"; }

    // Copies a checking program from tests/data/qzctl to srv/<as>.
    void install(const std::string &from, const std::string &as = "hubd", int mode = 0755) const {
        std::string to = srv() + "/" + as;
        std::filesystem::copy_file(kData + "/" + from, to, std::filesystem::copy_options::overwrite_existing);
        chmod(to.c_str(), mode);
    }

    // Puts a named pipe nobody writes into in place of a file of the
    // directory: a program that opens it for reading in the usual way waits
    // for ever.
    void fifoInPlace(const std::string &name) const {
        const std::string path = dir.file(name);
        unlink(path.c_str());
        if (mkfifo(path.c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo " << path;
    }

    // Lets another user reach the directory and its programs.
    void openToAll() const {
        chmod(dir.path().c_str(), 0755);
        chmod(srv().c_str(), 0755);
        chmod((dir.path() + "/vqd.conf").c_str(), 0644);
    }

    vqtest::TempDir dir;

private:
    static void replaceAll(std::string &s, const std::string &from, const std::string &to) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    }
};

// Runs `argv0` (the program, or a link to it under an alias name) with
// `args`, VQD_ENVDIR pointing at the site, the extra environment `env`
// ("NAME=value"), and `input` on standard input; `name`, when given, is the
// program's argv[0] word (as a user's shell would pass it); `outTo`, when
// given, is the file standard output goes to (such as /dev/full) in place of
// the captured one, and the result's output stays empty; `during`, when
// given, is called with the program's process id while it runs; `closedFd`,
// when one of 0, 1 and 2, is closed when the program starts (as a script's
// ">&-" leaves it), and what it would have shown there stays empty. The
// program is killed after 60 seconds so that a hang fails the test instead of
// stopping the suite.
inline Result run(const Site &site, const std::vector<std::string> &args, const std::string &input = "",
                  const std::vector<std::string> &env = {}, const std::string &argv0 = kQzctl, Ids ids = {},
                  const std::string &name = "", const std::string &outTo = "",
                  const std::function<void(pid_t)> &during = {}, int closedFd = -1) {
    Result r;
    vqtest::TempDir io;
    std::string in = io.write("in", input);
    std::string outPath = outTo.empty() ? io.file("out") : outTo, errPath = io.file("err");

    std::vector<std::string> envs = {"PATH=/usr/bin:/bin", "VQD_ENVDIR=" + site.dir.path()};
    for (const char *keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *v = getenv(keep)) envs.push_back(std::string(keep) + "=" + v);
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char *> envp;
    for (auto &e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {name.empty() ? argv0 : name};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int fi = open(in.c_str(), O_RDONLY);
        int fo = outTo.empty() ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                               : open(outPath.c_str(), O_WRONLY);
        int fe = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fi < 0 || fo < 0 || fe < 0) _exit(120);
        dup2(fi, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        // The program gets them as 0, 1 and 2 only.
        for (int fd : {fi, fo, fe})
            if (fd > 2) close(fd);
        if (closedFd >= 0 && closedFd <= 2) close(closedFd);
        if (ids.rgid >= 0 && setresgid(ids.rgid, 0, 0) != 0) _exit(121);
        if (ids.ruid >= 0 && setresuid(ids.ruid, 0, 0) != 0) _exit(122);
        alarm(60);
        execve(argv0.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (during) during(pid);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = outTo.empty() ? vqtest::readFile(outPath).value_or("<none>") : "";
    r.err = vqtest::readFile(errPath).value_or("<none>");
    return r;
}

// The last line of a text (without its newline); empty for an empty text.
inline std::string lastLine(const std::string &text) {
    const std::vector<std::string> lines = vqtest::splitLines(text);
    return lines.empty() ? "" : lines.back();
}

// A link to the program under another name (an alias), inside `dir`.
inline std::string alias(const vqtest::TempDir &dir, const std::string &name) {
    std::string path = dir.file(name);
    std::filesystem::create_symlink(kQzctl, path);
    return path;
}

}  // namespace qzt
