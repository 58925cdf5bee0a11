// Verifying side of the external authentication program.
#include "base/wire/idgate_verify.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/hosts/cluster_info.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/signals.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/child_proc.h"
#include "base/wire/sockaddr_util.h"
#include "base/wire/socket_io.h"
#include "base/wire/user_identity.h"

namespace {

// How long one exchange with the server child (line, credential, answer)
// may take before the request fails and the child is dropped.
constexpr int kExchangeTimeoutMs = 30000;

struct VerifierState {
    bool connected = false;
    int writeFd = -1;
    int readFd = -1;
    char admin[40] = {};
    int timeoutMs = kExchangeTimeoutMs;
};
VerifierState vs;

const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

void closeBoth() {
    if (vs.writeFd >= 0) close(vs.writeFd);
    if (vs.readFd >= 0) close(vs.readFd);
    vs.writeFd = vs.readFd = -1;
    vs.connected = false;
}

const char *orNull(const char *v) { return v ? v : "NULL"; }

// The server child reads the request line word by word: every field must be
// one word, non-empty and without a blank, a line end or another control
// character, or the fields after it shift and the credential is read as a
// request of its own.
bool isWord(const char *s) {
    if (s == nullptr || *s == '\0') return false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        if (*p <= 0x20 || *p == 0x7f) return false;
    return true;
}

}  // namespace

void ChangeSpace2Escape(char *s) {
    for (char *p = s ? twc_strchr(s, ' ') : nullptr; p; p = twc_strchr(p + 1, ' ')) *p = '|';
}

void ChangeEscape2Space(char *s) {
    for (char *p = s ? twc_strchr(s, '|') : nullptr; p; p = twc_strchr(p + 1, '|')) *p = ' ';
}

int areValidPipes(int, int readFd) {
    struct timeval tv = {0, 0};
    int rc = rd_select_(readFd, &tv);
    if (rc > 0) {
        vq_syslog(LOG_DEBUG, "%s: got exception", "areValidPipes");
        return -1;
    }
    if (rc < 0) {
        vq_syslog(LOG_ERR, msg(33, 2, "%s: %s() failed, %m."), "areValidPipes", "rd_select");
        return -1;
    }
    return 0;
}

char *getVQDAdmin(void) {
    static const char fname[] = "getVQDAdmin";
    if (vs.admin[0]) return vs.admin;
    if (vq_getclustername() == nullptr) {
        vq_syslog(LOG_ERR, msg(33, 3, "%s: %s() failed. %M."), fname, "vq_getclustername");
        return nullptr;
    }
    int n = 0;
    clusterInfo *ci = vq_clusterinfo(nullptr, &n, nullptr, 0, 0);
    if (ci == nullptr || n < 1) {
        vq_syslog(LOG_ERR, msg(33, 3, "%s: %s() failed. %M."), fname, "vq_clusterinfo");
        return nullptr;
    }
    std::string found;
    if (ci[0].nAdmins > 0) {
        std::string all;
        for (int i = 0; i < ci[0].nAdmins && found.empty(); ++i) {
            const char *a = ci[0].admins[i];
            if (a && getpwvqduser_(a))
                found = a;
            else if (logclass & (LC_AUTH | LC_TRACE))
                vq_syslog(LOG_DEBUG, "%s: getpwvqduser_(admin) failed for %s", fname, a ? a : "");
            all += std::string(a ? a : "") + " ";
        }
        if (found.empty()) {
            vq_syslog(LOG_ERR, errno ? "%s: %s(%s) failed, %m." : "%s: %s(%s) failed. %M", fname,
                      "getpwvqduser_", all.c_str());
            return nullptr;
        }
    } else {
        if (my_getpwnamRetry(ci[0].managerName, fname) == nullptr) {
            vq_syslog(LOG_ERR, errno ? "%s: %s(%s) failed, %m." : "%s: %s(%s) failed. %M", fname,
                      "my_getpwnamRetry", ci[0].managerName);
            return nullptr;
        }
        found = ci[0].managerName;
    }
    snprintf(vs.admin, sizeof vs.admin, "%s", found.c_str());
    return vs.admin;
}

int createPipes(char *const argv[], int *writeFd, int *readFd) {
    static const char fname[] = "createPipes";
    if (argv == nullptr || argv[0] == nullptr || writeFd == nullptr || readFd == nullptr) return -1;
    const char *user = sudoParams_[SP_VQD_IDGATE_USER].paramValue;
    if (user == nullptr || *user == '\0') user = getVQDAdmin();
    if (user == nullptr) return -1;
    struct passwd *pw = getpwvqduser_r(user);
    if (pw == nullptr) {
        // A configuration error: verification fails closed, the daemon runs on.
        vq_syslog(LOG_ERR, msg(33, 6, "%s: %s(%s) failed, %m."), fname, "getpwvqduser_r", user);
        vqerrno = 29;
        return -1;
    }
    uid_t uid = pw->pw_uid;
    freepw(pw);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) < 0) {
        vq_syslog(LOG_ERR, msg(33, 2, "%s: %s() failed, %m."), fname, "pipe(in)");
        vqerrno = 7;
        return -1;
    }
    if (pipe2(out, O_CLOEXEC) < 0) {
        vq_syslog(LOG_ERR, msg(33, 2, "%s: %s() failed, %m."), fname, "pipe(out)");
        close(in[0]);
        close(in[1]);
        vqerrno = 7;
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (vqdSetXUid(0, uid, uid, 0, VQ_SETREUID) < 0) {
            vq_syslog(LOG_ERR, msg(33, 9, "%s: %s(%d) failed, %m."), fname, "setuid", static_cast<int>(uid));
            _exit(255);
        }
        for (int sig = 1; sig < NSIG && sig <= 48; ++sig) Signal_(sig, SIG_DFL);
        alarm(0);
        close(in[1]);
        if (vqdInheritAs(in[0], 0) < 0)
            vq_syslog(LOG_ERR, msg(33, 2, "%s: %s() failed, %m."), fname, "dup2(in[0])");
        close(out[0]);
        if (vqdInheritAs(out[1], 1) < 0)
            vq_syslog(LOG_ERR, msg(33, 2, "%s: %s() failed, %m."), fname, "dup2(out[1])");
        struct rlimit rl;
        long maxFd = getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY
                         ? static_cast<long>(rl.rlim_cur)
                         : 1024;
        for (long fd = 3; fd < maxFd; ++fd) close(static_cast<int>(fd));
        vqdSetPgid();
        vqdExecX(argv[0], argv, execvp);
        vq_syslog(LOG_ERR, msg(33, 6, "%s: %s(%s) failed, %m."), fname, "execvp", argv[0]);
        _exit(255);
    }
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        vq_syslog(LOG_ERR, msg(33, 6, "%s: %s(%s) failed, %m."), fname, "fork", argv[0]);
        close(in[1]);
        close(out[0]);
        vqerrno = 75;
        return -1;
    }
    *writeFd = in[1];
    *readFd = out[0];
    return 0;
}

int verifyIdgate_(vqdAuth *auth, const struct sockaddr *from) {
    static const char fname[] = "verifyIdgate/lib.idgate";
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s ...", fname);
    const char *kind = genParams_[GP_VQD_AUTH].paramValue;
    if (auth == nullptr || kind == nullptr || strcmp(kind, "idgate") != 0) return -1;
    const char *client = getenv("VQD_IDGATE_CLIENT");
    const char *server = getenv("VQD_IDGATE_SERVER");
    const char *auxData = getenv("VQD_IDGATE_AUX_DATA");
    const char *auxStatus = getenv("VQD_IDGATE_AUX_STATUS");
    const char *mode = getenv("VQD_IDGATE_STARTMODE");
    bool noData = mode && strcmp(mode, "IDGATE_NO_DATA") == 0;
    int credLen = auth->kind >= 2 && auth->kind <= 4 ? auth->k.authToken.len : 0;
    if (credLen < 0) return -1;

    char line[256] = "";
    if (!noData) {
        char name[sizeof auth->userName + 1];
        snprintf(name, sizeof name, "%s", auth->userName);
        char *user = stripDomainFromUsrName(name);
        ChangeSpace2Escape(user);
        char addr[46] = "";
        if (from == nullptr || sockaddr_ntop_address(from, addr, sizeof addr, 0) == nullptr) addr[0] = '\0';
        const char *values[] = {orNull(client), orNull(server), orNull(auxData), orNull(auxStatus)};
        bool words = isWord(user) && isWord(addr);
        for (const char *v : values) words = words && isWord(v);
        if (!words) {
            vq_syslog(LOG_ERR, "%s: request of uid %d refused: a field of the request line is empty or not one word",
                      fname, auth->uid);
            return -1;
        }
        int n = snprintf(line, sizeof line, "%d %d %s %s %d %d %s %s %s %s\n", auth->uid, auth->gid, user, addr,
                         from ? ntohs(static_cast<uint16_t>(sockaddr_getport(from))) : 0, credLen, values[0],
                         values[1], values[2], values[3]);
        if (n < 0 || static_cast<size_t>(n) >= sizeof line) {
            vq_syslog(LOG_ERR, "%s: request of uid %d refused: the request line is longer than %d characters",
                      fname, auth->uid, static_cast<int>(sizeof line) - 1);
            return -1;
        }
    }
    const char *serverDir = genParams_[GP_VQD_SERVERDIR].paramValue;
    char path[1024];
    snprintf(path, sizeof path, "%s/%s", serverDir ? serverDir : "", "idgate");
    if (logclass & (LC_AUTH | LC_TRACE))
        vq_syslog(LOG_DEBUG, "%s: <%s> path <%s> connected=%d", fname, line, path, vs.connected ? 1 : 0);

    if (vs.connected && areValidPipes(vs.writeFd, vs.readFd) < 0) {
        vq_syslog(LOG_INFO, msg(33, 5, "%s: %s(%s) failed."), fname, "areValidPipes", line);
        closeBoth();
    }
    if (!vs.connected) {
        char dashS[] = "-s";
        char *argv[] = {path, dashS, nullptr};
        if (createPipes(argv, &vs.writeFd, &vs.readFd) < 0) {
            vq_syslog(LOG_ERR, msg(33, 7, "%s: %s(%s) failed. %M"), fname, "createPipes", path);
            vs.writeFd = vs.readFd = -1;
            return -1;
        }
        vs.connected = true;
        if (logclass & LC_AUTH)
            vq_syslog(LOG_DEBUG, "%s: idgate server created with FD <%d>", fname, vs.readFd);
    }
    if (noData) {
        auth->uid = vs.writeFd;
        auth->gid = vs.readFd;
        return 0;
    }
    // One deadline for the whole exchange: a server child that stops
    // reading or never answers fails the request and is dropped.
    const int64_t deadline = sockio_nowMs_() + vs.timeoutMs;
    int len = static_cast<int>(strlen(line));
    int cc = b_write_fix_until(vs.writeFd, line, len, deadline);
    if (cc != len) {
        vq_syslog(LOG_ERR, msg(23, 5513, "%s: b_write_fix <%s> failed, cc=%d, i=%d: %m"), fname, line, cc,
                  len);
        closeBoth();
        return -1;
    }
    vq_syslog(LOG_DEBUG, msg(23, 5514, "%s: b_write_fix <%s> ok, cc=%d, i=%d"), fname, line, cc, len);
    if (credLen > 0) {
        cc = b_write_fix_until(vs.writeFd, auth->k.authToken.data, credLen, deadline);
        if (cc != credLen) {
            vq_syslog(LOG_ERR, msg(23, 5515, "%s: b_write_fix <%s> failed, idgate.len=%d, cc=%d"), fname,
                      line, credLen, cc);
            closeBoth();
            return -1;
        }
        vq_syslog(LOG_DEBUG, msg(23, 5516, "%s: b_write_fix <%s> ok, idgate.len=%d, cc=%d"), fname, line,
                  credLen, cc);
    }
    char answer = 0;
    cc = b_read_fix_until(vs.readFd, &answer, 1, deadline);
    if (cc != 1) {
        vq_syslog(LOG_ERR, msg(23, 5517, "%s: b_read_fix <%s> failed, cc=%d: %m"), fname, line, cc);
        closeBoth();
        return -1;
    }
    if (answer == '1') return 0;
    vq_syslog(LOG_ERR, msg(23, 5518, "%s: idgate <%s> len=%d failed, rc=%c"), fname, line, credLen, answer);
    return -1;
}

void resetIdgateVerifier_(void) {
    closeBoth();
    vs.admin[0] = '\0';
    vs.timeoutMs = kExchangeTimeoutMs;
}

void setIdgateTimeout_(int ms) { vs.timeoutMs = ms > 0 ? ms : kExchangeTimeoutMs; }
