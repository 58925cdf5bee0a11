#include "batch/submit/opt_file.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/invoker_rights.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/option_scanner.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/signals.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/submit/sub_options.h"
#include "batch/submit/submit_rec.h"

namespace {

const char kFname[] = "parseOptFile_";
const char kPrefix[] = "QZPOST";
const char kOptFileTemplate[] =
    "E:T:w:f:k:R:m:J:L:u:i:oo|o:eo|e:n:q:b:t:sp:s:c:W:F:D:S:C:M:P:p:v:Ip|Is|I|r|H|x|N|B|h|V|G:X:";

// The splitter's vector: slot 0 "qzpost", then the owned words of the line.
struct LineVector {
    char **argv = nullptr;
    int slots = 0;
    int copies = 0;
};
LineVector lv_;
char kCommandName[] = "qzpost";

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reports a failure of this module: into the caller's buffer, else on
// standard error.
void report(char **errMsg, const char *fmt, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (errMsg != nullptr && *errMsg != nullptr)
        snprintf(*errMsg, MY_GETOPT_MSG_SIZE, "%s", line);
    else
        fprintf(stderr, "%s\n", line);
}

// Past "#", "QZPOST" and the blanks around them when the text is a
// directive (the next character is "-"); null otherwise.
const char *directiveStart(const char *p, const char **afterPrefix) {
    while (white(*p)) p++;
    if (*p != '#') return nullptr;
    p++;
    while (white(*p)) p++;
    if (strncmp(p, kPrefix, sizeof kPrefix - 1) != 0) return nullptr;
    p += sizeof kPrefix - 1;
    if (afterPrefix != nullptr) *afterPrefix = p;
    while (white(*p)) p++;
    return *p == '-' ? p : nullptr;
}

bool writeAll(int fd, const void *buf, size_t len) {
    const char *p = static_cast<const char *>(buf);
    while (len > 0) {
        const ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, void *buf, size_t len) {
    char *p = static_cast<char *>(buf);
    while (len > 0) {
        const ssize_t n = read(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool traceOn() { return (logclass & (LC_SCHED | LC_EXEC | LC_TRACE)) != 0; }

[[noreturn]] void optFileChild(int fd, const char *path) {
    if (osDropToInvoker_() != 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), kFname, "setuid");
        _exit(255);
    }
    if (logclass & (LC_EXEC | LC_TRACE))
        vq_syslog(LOG_DEBUG, "%s: Child tries to open a option file <%s>", kFname, path);
    std::string text;
    if (readOptFile(path, &text) != 0) _exit(255);
    const int32_t len = static_cast<int32_t>(text.size());
    const bool ok = writeAll(fd, &len, sizeof len) && writeAll(fd, text.data(), text.size());
    if (logclass & (LC_EXEC | LC_TRACE))
        vq_syslog(LOG_DEBUG, ok ? "%s: Child succeeded in sending messages to parent"
                                : "%s: Child failed in sending messages to parent",
                  kFname);
    _exit(ok ? 0 : 255);
}

}  // namespace

int parseLine_(const char *line, int *argc, char ***argv, char **errMsg) {
    if (lv_.argv == nullptr) {
        lv_.argv = static_cast<char **>(calloc(40, sizeof(char *)));
        if (lv_.argv == nullptr) {
            report(errMsg, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "parseLine_", "malloc");
            return -1;
        }
        lv_.slots = 40;
    } else {
        for (int i = 1; i <= lv_.copies; i++) {
            free(lv_.argv[i]);
            lv_.argv[i] = nullptr;
        }
    }
    lv_.copies = 0;
    int count = 1;
    lv_.argv[0] = kCommandName;
    lv_.argv[1] = nullptr;
    if (line == nullptr) return -1;
    const char *start = directiveStart(line, nullptr);
    if (start == nullptr) return -1;
    std::string rest(start);
    char *cursor = rest.data();
    for (;;) {
        const char *dq = strchr(cursor, '"');
        const char *sq = strchr(cursor, '\'');
        const char quote = (sq != nullptr && (dq == nullptr || sq < dq)) ? '\'' : '"';
        char *value = getNextValueQ_(&cursor, quote, quote);
        if (value == nullptr || value[0] == '#') break;
        if (lv_.slots < count + 2) {
            char **grown = static_cast<char **>(realloc(lv_.argv, sizeof(char *) * static_cast<size_t>(lv_.slots + 40)));
            if (grown == nullptr) {
                report(errMsg, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), "parseLine_", "realloc");
                lv_.copies = count - 1;
                return -1;
            }
            lv_.argv = grown;
            lv_.slots += 40;
        }
        char *copy = putstr_(value);
        if (copy == nullptr) {
            lv_.copies = count - 1;
            return -1;
        }
        lv_.argv[count++] = copy;
        lv_.argv[count] = nullptr;
    }
    lv_.argv[count] = nullptr;
    lv_.copies = count - 1;
    *argc = count;
    *argv = lv_.argv;
    return 0;
}

int readOptFile(const char *path, std::string *text) {
    FILE *fp = osFopenRegular_(path);
    if (fp == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), "readOptFile", "fopen", path);
        return -1;
    }
    bool first = true;
    char *line;
    while ((line = getNextLine_(fp, 0)) != nullptr) {
        const char *afterPrefix = nullptr;
        if (directiveStart(line, &afterPrefix) == nullptr) continue;
        const char *comment = strchr(afterPrefix, '#');
        const char *from = first ? line : afterPrefix;
        const size_t len = comment != nullptr ? static_cast<size_t>(comment - from) : strlen(from);
        if (text->size() + len > OPT_FILE_TEXT_MAX) {
            vq_syslog(LOG_ERR, "%s: the directives of option file <%s> exceed %d characters", "readOptFile", path,
                      OPT_FILE_TEXT_MAX);
            fclose(fp);
            return -1;
        }
        text->append(from, len);
        first = false;
    }
    const bool bad = ferror(fp) != 0;
    fclose(fp);
    if (bad) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), "readOptFile", "read", path);
        return -1;
    }
    return 0;
}

submit *parseOptFile_(const char *path, submit *req, char **errMsg) {
    if (traceOn()) vq_syslog(LOG_DEBUG, "%s: Entering this routine...", kFname);
    const char *name = path != nullptr ? path : "";
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) {
        report(errMsg, _i18n_msg_get(vq_catd, 33, 5, "%s: %s(%s) failed."), kFname, "access", name);
        return nullptr;
    }
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        report(errMsg, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), kFname, "socketpair");
        vqberrno = VQBE_SYS_CALL;
        return nullptr;
    }
    // The exit status decides: SIGCHLD keeps its default until it is read.
    SigchldDefault chld;
    const pid_t pid = fork();
    if (pid < 0) {
        vqberrno = VQBE_SYS_CALL;
        report(errMsg, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), kFname, "fork");
        close(sv[0]);
        close(sv[1]);
        return nullptr;
    }
    if (pid == 0) {
        close(sv[0]);
        optFileChild(sv[1], path);
    }
    close(sv[1]);
    auto fail = [&]() -> submit * {
        if (logclass & (LC_EXEC | LC_TRACE)) vq_syslog(LOG_DEBUG, "%s: parent malloc faild!", kFname);
        close(sv[0]);
        return nullptr;
    };
    // The answer is read before the child is waited for: it never depends
    // on the socket buffer holding all of it.
    int32_t len = -1;
    std::string text;
    bool got = readAll(sv[0], &len, sizeof len) && len >= 0 && len <= OPT_FILE_TEXT_MAX;
    if (got) {
        text.resize(static_cast<size_t>(len));
        got = len == 0 || readAll(sv[0], text.data(), text.size());
    }
    int status = 0;
    pid_t w;
    while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (w < 0) {
        vqberrno = VQBE_SYS_CALL;
        return fail();
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        vq_syslog(LOG_DEBUG, "%s: child failed!", kFname);
        close(sv[0]);
        return nullptr;
    }
    if (!got) return fail();
    if (len == 0) {
        close(sv[0]);
        return req;
    }
    int argc = 0;
    char **argv = nullptr;
    if (parseLine_(text.c_str(), &argc, &argv, errMsg) != 0) return fail();
    if (argc > 1) {
        optind = 1;
        if (setOption_(argc, argv, kOptFileTemplate, req, ~req->options, ~req->options2, ~req->options3,
                       ~req->options4, errMsg) != 0)
            return fail();
    }
    close(sv[0]);
    return req;
}
