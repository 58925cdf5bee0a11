#include "batch/submit/restart_submit.h"

#include <dirent.h>
#include <syslog.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/submit/submit_rec.h"

int getChkDir(const char *path, char *buf) {
    if (path == nullptr || buf == nullptr) return -1;
    const char *slash = strrchr(path, '/');
    std::string dir;
    if (slash != nullptr && islongint_(slash + 1)) {
        dir = path;
    } else {
        DIR *d = opendir(path);
        if (d == nullptr) return -1;
        std::string last;
        for (struct dirent *e; (e = readdir(d)) != nullptr;) last = e->d_name;
        closedir(d);
        if (!islongint_(last.c_str())) return -1;
        dir = std::string(path) + "/" + last;
    }
    // A path that does not fit is refused rather than cut.
    if (dir.size() >= CHK_DIR_BUFSIZE) return -1;
    memcpy(buf, dir.c_str(), dir.size() + 1);
    return 0;
}

std::string restartJobName(const char *loggedName, uint32_t options, const char *chkpntDir) {
    std::string name = loggedName != nullptr ? loggedName : "";
    size_t bracket = name.find('[');
    if ((options & SUB_JOB_NAME) && bracket != std::string::npos && chkpntDir != nullptr &&
        strchr(chkpntDir, '/') != nullptr && name.find('-', bracket) != std::string::npos) {
        name.resize(bracket);
        const char *last = strrchr(chkpntDir, '/') + 1;
        if (islongint_(last)) {
            int64_t id = atoi64_(last);
            int index = id == -1 ? 0 : static_cast<int>((static_cast<uint64_t>(id) >> 32) & 0x7fffffff);
            name += "[" + std::to_string(index) + "]";
        }
    }
    size_t first = name.find('/');
    if (first != std::string::npos && name.find('/', first + 1) == std::string::npos)
        name = name.substr(first + 1);
    return name;
}

// Reading the checkpoint log is not part of this client yet: a restart is
// refused without anything being sent.
int64_t subRestart(submit *req, submitReq *sreq, submitReply *reply, vqdAuth *auth) {
    (void)req;
    (void)sreq;
    (void)reply;
    (void)auth;
    vq_syslog(LOG_DEBUG, "%s: restart from a checkpoint log is not available", "subRestart()");
    vqberrno = VQBE_BAD_ARG;
    return -1;
}
