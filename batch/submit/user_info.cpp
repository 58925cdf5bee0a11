#include "batch/submit/user_info.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/invoker_rights.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/std_fds.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/socket_io.h"
#include "base/wire/user_identity.h"
#include "batch/core/batch_errno.h"
#include "batch/core/krb_ticket.h"
#include "batch/core/submit_ext.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/acct_map.h"
#include "batch/submit/esift_run.h"
#include "batch/submit/submit_rec.h"

userInfoState userInfo_{};

void resetUserInfo_(void) {
    free(userInfo_.eData.data);
    free(userInfo_.acctMap);
    userInfo_ = userInfoState{};
}

namespace {

const char *const kFname = "getUserInfo()";

// The status block that opens each part of the child's stream.
struct childStatus {
    int32_t failed;
    int32_t sysErrno;
    int32_t vqErrno;
    int32_t vqbErrno;
};

bool writeAll(int fd, const void *buf, size_t n) {
    return b_write_fix(fd, static_cast<char *>(const_cast<void *>(buf)), static_cast<int>(n)) ==
           static_cast<int>(n);
}
bool readAll(int fd, void *buf, size_t n) {
    return n == 0 || b_read_fix(fd, static_cast<char *>(buf), static_cast<int>(n)) == static_cast<int>(n);
}

bool sendOk(int fd) {
    const childStatus st{0, 0, 0, 0};
    return writeAll(fd, &st, sizeof st);
}

bool sendPart(int fd, const void *data, int32_t len) {
    return sendOk(fd) && writeAll(fd, &len, sizeof len) &&
           (len == 0 || writeAll(fd, data, static_cast<size_t>(len)));
}

[[noreturn]] void childFail(int fd) {
    const childStatus st{1, errno, vqerrno, vqberrno};
    _exit(writeAll(fd, &st, sizeof st) ? 0 : 255);
}

[[noreturn]] void runChild(int fd, const submit *req, const char *user, bool filterRuns) {
    if (osDropToInvoker_() != 0) {
        vqberrno = VQBE_BAD_USER;
        childFail(fd);
    }
    char cwd[USERINFO_CWD_LEN];
    if (mygetwd_(cwd) == nullptr) {
        vqberrno = VQBE_SYS_CALL;
        childFail(fd);
    }
    cwd[USERINFO_CWD_LEN - 1] = '\0';
    if (!sendPart(fd, cwd, static_cast<int32_t>(strlen(cwd) + 1))) _exit(255);
    if (filterRuns) {
        lenData ed{0, nullptr};
        if (runBatchEsift(&ed, req) != 0) childFail(fd);
        if (!sendPart(fd, ed.data, ed.data != nullptr ? ed.len : 0)) _exit(255);
    }
    int failed = 0;
    char *map = acctMapGet(&failed, user);
    if (failed) childFail(fd);
    if (!sendPart(fd, map, map != nullptr ? static_cast<int32_t>(strlen(map) + 1) : 0)) _exit(255);
    _exit(0);
}

// Reads one status block; false when the read fails or the child failed
// (its error numbers then taken over, *childErr set).
bool readStatus(int fd, int *childErr) {
    childStatus st;
    if (!readAll(fd, &st, sizeof st)) {
        vq_syslog(LOG_DEBUG, "%s: read() failed, %m", kFname);
        vqberrno = VQBE_SYS_CALL;
        return false;
    }
    if (st.failed == 1) {
        *childErr = st.sysErrno;
        vqerrno = st.vqErrno;
        vqberrno = st.vqbErrno;
        vq_syslog(LOG_DEBUG, "%s: Child report error, vqberrno=%d vqerrno=%d errno=%d", kFname, vqberrno,
                  vqerrno, st.sysErrno);
        return false;
    }
    return true;
}

bool readLen(int fd, int32_t *len) {
    if (!readAll(fd, len, sizeof *len) || *len < 0) {
        vq_syslog(LOG_DEBUG, "%s: read() failed, %m", kFname);
        vqberrno = VQBE_SYS_CALL;
        return false;
    }
    return true;
}

// The parent's side of the stream; false on failure with vqberrno set.
bool readChild(int fd, submitReq *sreq, bool filterRuns, int *childErr) {
    int32_t len = 0;
    if (!readStatus(fd, childErr) || !readLen(fd, &len)) return false;
    if (len < 1 || len > USERINFO_CWD_LEN || !readAll(fd, sreq->cwd, static_cast<size_t>(len))) {
        vq_syslog(LOG_DEBUG, "%s: read() failed, %m", kFname);
        vqberrno = VQBE_SYS_CALL;
        return false;
    }
    sreq->cwd[len - 1] = '\0';
    snprintf(userInfo_.savedCwd, sizeof userInfo_.savedCwd, "%s", sreq->cwd);
    free(sreq->subcwd);
    sreq->subcwd = strdup(sreq->cwd);
    if (sreq->subcwd == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return false;
    }
    if (filterRuns) {
        if (!readStatus(fd, childErr) || !readLen(fd, &len)) return false;
        free(userInfo_.eData.data);
        userInfo_.eData = lenData{0, nullptr};
        if (len > 0) {
            char *data = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
            if (data == nullptr) {
                vq_syslog(LOG_DEBUG, "%s: malloc() failed, %m", kFname);
                vqberrno = VQBE_NO_MEM;
                return false;
            }
            if (b_read_fix(fd, data, len) != len) {
                vq_syslog(LOG_DEBUG, "%s: b_read_fix() failed, %m", kFname);
                free(data);
                vqberrno = VQBE_SYS_CALL;
                return false;
            }
            data[len] = '\0';
            userInfo_.eData = lenData{len, data};
        }
    }
    if (!readStatus(fd, childErr) || !readLen(fd, &len)) return false;
    if (len > 0) {
        char *map = static_cast<char *>(malloc(static_cast<size_t>(len)));
        if (map == nullptr) {
            vq_syslog(LOG_DEBUG, "%s: malloc() failed, %m", kFname);
            vqberrno = VQBE_NO_MEM;
            return false;
        }
        if (!readAll(fd, map, static_cast<size_t>(len))) {
            vq_syslog(LOG_DEBUG, "%s: read() failed, %m", kFname);
            free(map);
            vqberrno = VQBE_SYS_CALL;
            return false;
        }
        map[len - 1] = '\0';
        free(userInfo_.acctMap);
        userInfo_.acctMap = map;
    }
    return true;
}

}  // namespace

int esiftWanted(const submit *req) {
    if (packMode && !enableMesift) return 0;
    if (vqbParams[BP_VQB_ESIFT_METHOD].paramValue != nullptr &&
        vqbParams[BP_VQB_ESIFT_METHOD].paramValue[0] != '\0')
        return 1;
    if (packMode) {
        if (get_pairFromSubmit_ext(req->submitExt, SUBEXT_ESIFT_ADDITIONAL) != nullptr) return 1;
    } else if (esiftAdditional != nullptr) {
        return 1;
    }
    const char *dir = vqbParams[BP_VQD_SERVERDIR].paramValue;
    if (dir != nullptr && dir[0] != '\0') {
        const std::string path = std::string(dir) + "/esift";
        struct stat st;
        if (stat(path.c_str(), &st) == 0) return 1;
    }
    return 0;
}

int getUserInfo(submitReq *sreq, const submit *req) {
    char user[512];
    if (getVQDUser_(user, sizeof user) != 0) {
        vq_syslog(LOG_DEBUG, "%s: getVQDUser_() failed, vqerrno=%d, errno=%d", kFname, vqerrno, errno);
        return -1;
    }
    if (req->options2 & (SUB2_NO_USER_SETUP | SUB2_NO_JOB_FILE)) {
        if (mygetwd_(sreq->cwd) == nullptr) {
            vq_syslog(LOG_DEBUG, "%s: mygetwd_() failed, %m", kFname);
            vqberrno = VQBE_SYS_CALL;
            return -1;
        }
        return 0;
    }
    if (packMode && !enableMesift && userInfo_.savedCwd[0] != '\0') {
        snprintf(sreq->cwd, USERINFO_CWD_LEN, "%s", userInfo_.savedCwd);
        free(sreq->subcwd);
        sreq->subcwd = strdup(sreq->cwd);
        if (sreq->subcwd == nullptr) {
            vqberrno = VQBE_NO_MEM;
            return -1;
        }
        return 0;
    }
    // Decided once, before the fork: the child inherits the answer, so both
    // sides agree on whether the filter's part is in the stream.
    const bool filterRuns = esiftWanted(req) != 0;
    // Above 2: the child of a pack points its standard output and error
    // at /dev/null, which must not replace its end of the pair.
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) < 0 || pairAboveStd_(sv) < 0) {
        vq_syslog(LOG_DEBUG, "%s: socketpair() failed, %m", kFname);
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        vq_syslog(LOG_DEBUG, "%s: fork() failed, %m", kFname);
        close(sv[0]);
        close(sv[1]);
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    if (pid == 0) {
        close(sv[0]);
        runChild(sv[1], req, user, filterRuns);
    }
    close(sv[1]);
    int childErr = 0;
    const bool ok = readChild(sv[0], sreq, filterRuns, &childErr);
    const int readErr = errno;
    close(sv[0]);
    int status;
    pid_t w;
    while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    if (w < 0) {
        vq_syslog(LOG_DEBUG, "%s: waitpid() failed, %m", kFname);
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    if (!ok) {
        errno = childErr != 0 ? childErr : readErr;
        vq_syslog(LOG_DEBUG, "%s: failed, %m", kFname);
        return -1;
    }
    return 0;
}

int getUserTGT(lenData *tgt) {
    const bool krbLog = logclassArray != nullptr && logclassArray[LC2_KRB] == '1';
    if (krb5Init(vqbParams[BP_VQB_KRB_LIB_PATH].paramValue, 0) < 0) {
        *tgt = lenData{0, nullptr};
        if (krbLog)
            vq_syslog(LOG_DEBUG, "%s: initialize krb5 lib error!but job submission proceeds as normal",
                      "getUserTGT");
        return 0;
    }
    if (krb5_getforwardable_ticket(tgt) < 0) {
        *tgt = lenData{0, nullptr};
        if (krbLog)
            vq_syslog(LOG_DEBUG, "%s: get forwardable TGT error!but job submission proceeds as normal",
                      "getUserTGT");
    }
    return 0;
}

int stripHomeDirPath(char *path, const char *home) {
    if (path == nullptr || home == nullptr) return -1;
    const size_t hl = strlen(home);
    if (strncmp(path, home, hl) != 0) return 0;
    if (path[hl] == '\0') {
        path[0] = '\0';
    } else if (path[hl] == '/') {
        memmove(path, path + hl + 1, strlen(path + hl + 1) + 1);
    }
    return 0;
}
