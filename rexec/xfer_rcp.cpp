#include "rexec/xfer_rcp.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/runtime/admin_hosts.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/signals.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/child_proc.h"

namespace {

const char *sysFailFmt() { return _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."); }

// The words of a command-line setting; empty when unset or without words.
std::vector<std::string> settingWords(int pos) {
    std::vector<std::string> out;
    const char *v = genParams_[pos].paramValue;
    if (v == nullptr) return out;
    char **words = nullptr;
    int count = 0;
    if (parseString2Tokens(v, 0, &words, &count) <= 0) return out;
    for (int i = 0; i < count; i++) {
        out.emplace_back(words[i]);
        free(words[i]);
    }
    free(words);
    return out;
}

std::vector<char *> argvOf(std::vector<std::string> &words) {
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

// Waits for the child, repeating interrupted waits; its status or -1.
int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// One remote-shell attempt: the child's output and errors come back through
// a pipe, its input is the source file. 0 when it exited with 0 and printed
// nothing.
int rshAttempt(std::vector<std::string> words, const char *srcPath) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) return -2;
    // The exit status decides: SIGCHLD keeps its default until it is read.
    SigchldDefault chld;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        if (logclass & LC_FILE) vq_syslog(LOG_ERR, sysFailFmt(), "doXferRcp", "fork");
        return -2;
    }
    if (pid == 0) {
        if (logclass & LC_FILE) vq_syslog(LOG_DEBUG, "%s: child: re-directing stdout, stderr", "doXferRcp");
        close(fds[0]);
        if (vqdInheritAs(fds[1], 1) < 0 || vqdInheritAs(fds[1], 2) < 0) _exit(255);
        if (fds[1] > 2) close(fds[1]);
        int in = open(srcPath, O_RDONLY);
        if (in < 0 || (in != 0 && dup2(in, 0) < 0)) _exit(255);
        if (in > 0) close(in);
        std::vector<char *> argv = argvOf(words);
        execvp(argv[0], argv.data());
        _exit(255);
    }
    close(fds[1]);
    char out[XFER_OUTPUT_MAX + 1];
    int got = 0;
    bool readFailed = false;
    int readErr = 0;
    while (got < XFER_OUTPUT_MAX) {
        ssize_t n = read(fds[0], out + got, static_cast<size_t>(XFER_OUTPUT_MAX - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            readFailed = true;
            readErr = errno;
            break;
        }
        if (n == 0) break;
        got += static_cast<int>(n);
    }
    close(fds[0]);
    int status = reap(pid);
    out[got] = '\0';
    if (readFailed) {
        fprintf(stderr, "%s\n", strerror(readErr));
        return -1;
    }
    if (got > 0) {
        fprintf(stderr, "%s: %s", "rsh", out);
        return -1;
    }
    return (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : -1;
}

int rshCopy(xferInfo *x, int mode) {
    char rcmd[XFER_RCMD_MAXLEN + 1];
    if (!xferRemoteCmd_(x->dstPath, (mode & XFER_NEWFILE) != 0, rcmd, sizeof(rcmd))) {
        vqerrno = 3;
        return -1;
    }
    const char *host = x->dstHost != nullptr ? x->dstHost : "";
    if (logclass & LC_FILE)
        vq_syslog(LOG_DEBUG, "%s: using %s to copy '%s' to '%s'", "doXferRcp", "rsh", x->srcPath, x->dstPath);
    std::vector<std::string> rukRsh = settingWords(GP_RUK_RSH);
    if (!rukRsh.empty()) {
        rukRsh.emplace_back(host);
        rukRsh.emplace_back(rcmd);
        if (logclass & LC_EXEC)
            for (size_t i = 0; i < rukRsh.size(); i++)
                vq_syslog(LOG_DEBUG, "%s: RUK_RSH rshArgV[%d] %s", "doXferRcp", static_cast<int>(i),
                          rukRsh[i].c_str());
        int rc = rshAttempt(rukRsh, x->srcPath);
        if (rc == 0) return 0;
        if (rc == -2) return -1;
    }
    if (logclass & LC_EXEC) vq_syslog(LOG_DEBUG, "%s: %s %s %s", "doXferRcp", "rsh", host, rcmd);
    return rshAttempt({"rsh", host, rcmd}, x->srcPath) == 0 ? 0 : -1;
}

// A transfer argument as the remote copy program's operand. A local path
// that begins with '-' would be read as an option (with scp one can run a
// command), so it gets "./" in front; a remote argument begins with its host
// or "@", and an absolute path with '/', so nothing else changes.
std::string copyOperand(const char *arg) {
    std::string word = arg != nullptr ? arg : "";
    return word[0] == '-' ? "./" + word : word;
}

int rcpCopy(xferInfo *x) {
    std::vector<std::string> words = settingWords(GP_VQD_REMOTE_COPY_CMD);
    if (words.empty()) words = {"rcp", "-p"};
    if (logclass & LC_FILE) vq_syslog(LOG_DEBUG, "doXferRcp(), exec %s", words[0].c_str());
    words.push_back(copyOperand(x->srcArg));
    words.push_back(copyOperand(x->dstArg));
    // The exit status decides: SIGCHLD keeps its default until it is read.
    SigchldDefault chld;
    pid_t pid = fork();
    if (pid < 0) {
        if (logclass & LC_FILE) vq_syslog(LOG_ERR, sysFailFmt(), "doXferRcp", "fork");
        return -1;
    }
    if (pid == 0) {
        std::vector<char *> argv = argvOf(words);
        execvp(argv[0], argv.data());
        vq_syslog(LOG_ERR, sysFailFmt(), "doXferRcp", "execlp");
        _exit(255);
    }
    int status = reap(pid);
    return (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : -1;
}

}  // namespace

bool xferRemoteCmd_(const char *path, bool newFile, char *out, int size) {
    std::string cmd = newFile ? "cat > '" : "cat >>! '";
    for (const char *p = path != nullptr ? path : ""; *p != '\0'; p++) {
        if (*p == '\'')
            cmd += "'\\''";
        else
            cmd += *p;
    }
    cmd += "'";
    if (cmd.size() > XFER_RCMD_MAXLEN || static_cast<int>(cmd.size()) >= size) return false;
    memcpy(out, cmd.c_str(), cmd.size() + 1);
    return true;
}

int doXferRcp(xferInfo *x, int mode) {
    initenv_(nullptr, nullptr);
    if ((mode & XFER_NEWFILE) || (x->options & XFER_APPEND)) return rshCopy(x, mode);
    return rcpCopy(x);
}
