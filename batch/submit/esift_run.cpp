#include "batch/submit/esift_run.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/env_file.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"
#include "base/wire/child_proc.h"
#include "base/wire/hook_prog.h"
#include "batch/core/batch_errno.h"
#include "batch/core/submit_ext.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/sub_strings.h"
#include "batch/submit/submit_rec.h"

namespace {

const char kFname[] = "runBatchEsift";

// Which option word (and its reset word) a bit lives in.
enum Word { W1, W2, W3, W4 };

uint32_t optWord(const submit *r, Word w) {
    switch (w) {
        case W1: return r->options;
        case W2: return r->options2;
        case W3: return r->options3;
        default: return r->options4;
    }
}

uint32_t delWord(const submit *r, Word w) {
    switch (w) {
        case W1: return r->delOptions;
        case W2: return r->delOptions2;
        case W3: return r->delOptions3;
        default: return r->delOptions4;
    }
}

void quoted(std::string &out, const char *text, char q) {
    out += q;
    for (const char *p = text; *p; p++) {
        if (*p == '"') out += '\\';
        out += *p;
    }
    out += q;
}

// The lines of a key named after an option bit: the value when the bit is
// set (and, for a text, the text is there), else a reset line when the
// reset bit is set.
struct Writer {
    const submit *r;
    std::string out;

    void reset(const char *key) {
        out += key;
        out += "=SUB_RESET\n";
    }
    void text(const char *key, Word w, uint32_t bit, const char *value, char q = '"') {
        if ((optWord(r, w) & bit) && value != nullptr) {
            out += key;
            out += '=';
            quoted(out, value, q);
            out += '\n';
        } else if (delWord(r, w) & bit) {
            reset(key);
        }
    }
    void flag(const char *key, Word w, uint32_t bit) {
        if (optWord(r, w) & bit) {
            out += key;
            out += "=Y\n";
        } else if (delWord(r, w) & bit) {
            reset(key);
        }
    }
    void num(const char *key, Word w, uint32_t bit, long long value) {
        if (optWord(r, w) & bit) {
            out += key;
            out += '=';
            out += std::to_string(value);
            out += '\n';
        } else if (delWord(r, w) & bit) {
            reset(key);
        }
    }
    void list(const char *key, Word w, uint32_t bit, int n, char **names) {
        if (optWord(r, w) & bit) {
            if (n <= 0 || names == nullptr || names[0] == nullptr || names[0][0] == '\0') return;
            out += key;
            out += "=\"";
            for (int i = 0; i < n; i++) {
                if (i > 0) out += ' ';
                if (names[i] != nullptr) out += names[i];
            }
            out += "\"\n";
        } else if (delWord(r, w) & bit) {
            reset(key);
        }
    }
    // A value field whose special numbers say "reset" and "not given".
    void value(const char *key, long long v, long long resetValue, long long absent) {
        if (v == absent) return;
        if (v == resetValue) {
            reset(key);
            return;
        }
        out += key;
        out += '=';
        out += std::to_string(v);
        out += '\n';
    }
};

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char *xferDirection(int options, char *buf) {
    buf[0] = '\0';
    if (options & 0x1)
        strcat(buf, ">");
    else if (options & 0x4)
        strcat(buf, ">>");
    if (options & 0x8)
        strcat(buf, "<<");
    else if (options & 0x2)
        strcat(buf, "<");
    return buf;
}

// The filter-method text of this request: -a (or setEsiftAdditonal) for a
// single submission, key 1004 of the extension pairs in a pack.
const char *additionalText(const submit *req) {
    if (!packMode) return esiftAdditional;
    const submit_ext *ext = req->submitExt;
    if (ext == nullptr) return nullptr;
    for (int i = 0; i < ext->count; i++)
        if (ext->keys[i] == SUBEXT_ESIFT_ADDITIONAL) return ext->values[i];
    return nullptr;
}

// 1 when the site asks for the command in the parameter file: the key has a
// value in the main configuration file, read afresh at each run.
bool commandNameWanted() {
    confParamEnt table[] = {{"VQB_SUB_COMMANDNAME", nullptr}, {nullptr, nullptr}};
    vq_readconfenv(table, nullptr);
    const bool wanted = table[0].paramValue != nullptr;
    free(table[0].paramValue);
    return wanted;
}

bool writeAllFd(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string esiftCommandName_(const char *command) {
    if (command == nullptr) return "";
    const char *p = command;
    if (strstr(command, "_USER_\\SCRIPT_") != nullptr) {
        p = strchr(command, '\n');
        if (p == nullptr) return "";
        bool moved = true;
        while (moved) {
            moved = false;
            while (*p && isWhite(*p)) {
                p++;
                moved = true;
            }
            if (*p == '#') {
                while (*p && *p != '\n') p++;
                moved = true;
            }
        }
        const char *eol = strchr(p, '\n');
        const char *close = strstr(p, "_USER_SCRIPT_");
        if (close != nullptr && (eol == nullptr || close < eol)) return "";
    }
    const char *end = p;
    while (*end && !isWhite(*end)) end++;
    return std::string(p, end);
}

std::string esiftParamText_(const submit *r, bool sq, bool withCommand, const char **additional) {
    Writer w{r, {}};
    const char q1 = sq ? '\'' : '"';
    w.text("VQB_SUB_JOB_NAME", W1, SUB_JOB_NAME, r->jobName);
    w.text("VQB_SUB_QUEUE", W1, SUB_QUEUE, r->queue);
    w.text("VQB_SUB_IN_FILE", W1, SUB_IN_FILE, r->inFile);
    w.text("VQB_SUB_OUT_FILE", W1, SUB_OUT_FILE, r->outFile);
    w.text("VQB_SUB_ERR_FILE", W1, SUB_ERR_FILE, r->errFile);
    w.flag("VQB_SUB_EXCLUSIVE", W1, SUB_EXCLUSIVE);
    w.flag("VQB_SUB_NOTIFY_END", W1, SUB_NOTIFY_END);
    w.flag("VQB_SUB_NOTIFY_BEGIN", W1, SUB_NOTIFY_BEGIN);
    w.text("VQB_SUB_USER_GROUP", W1, SUB_USER_GROUP, r->userGroup);
    w.num("VQB_SUB_CHKPNT_PERIOD", W1, SUB_CHKPNT_PERIOD, static_cast<long long>(r->chkpntPeriod));
    w.text("VQB_SUB_CHKPNT_DIR", W1, SUB_CHKPNT_DIR, r->chkpntDir);
    w.flag("VQB_SUB_RESTART_FORCE", W1, SUB_RESTART_FORCE);
    w.flag("VQB_SUB_RESTART", W1, SUB_RESTART);
    w.flag("VQB_SUB_RERUNNABLE", W1, SUB_RERUNNABLE);
    if (r->options3 & SUB3_NOT_RERUNNABLE) w.out += "VQB_SUB_RERUNNABLE=N\n";
    w.flag("VQB_SUB_WINDOW_SIG", W1, SUB_WINDOW_SIG);
    w.text("VQB_SUB_HOST_SPEC", W1, SUB_HOST_SPEC, r->hostSpec);
    w.text("VQB_SUB_DEPEND_COND", W1, SUB_DEPEND_COND, r->dependCond);
    w.text("VQB_SUB_RES_REQ", W1, SUB_RES_REQ, r->resReq);
    w.text("VQB_SUB_PRE_EXEC", W1, SUB_PRE_EXEC, r->preExecCmd);
    w.text("VQB_SUB_LOGIN_SHELL", W1, SUB_LOGIN_SHELL, r->loginShell);
    w.text("VQB_SUB_MAIL_USER", W1, SUB_MAIL_USER, r->mailUser);
    w.flag("VQB_SUB_MODIFY", W1, SUB_MODIFY);
    w.flag("VQB_SUB_MODIFY_ONCE", W1, SUB_MODIFY_ONCE);
    w.text("VQB_SUB_PROJECT_NAME", W1, SUB_PROJECT_NAME, r->projectName, q1);
    w.flag("VQB_SUB_INTERACTIVE", W1, SUB_INTERACTIVE);
    w.flag("VQB_SUB_PTY", W1, SUB_PTY);
    w.flag("VQB_SUB_PTY_SHELL", W1, SUB_PTY_SHELL);
    w.text("VQB_SUB_TIME_EVENT", W1, SUB_TIME_EVENT, r->timeEvent);
    w.text("VQB_SUB_EXCEPTION", W1, SUB_EXCEPTION, r->exceptList);
    w.flag("VQB_SUB_HOLD", W2, SUB_HOLD);
    w.num("VQB_SUB2_JOB_PRIORITY", W2, SUB2_JOB_PRIORITY, r->userPriority);
    w.text("VQB_SUB2_IN_FILE_SPOOL", W2, SUB2_IN_FILE_SPOOL, r->inFile);
    w.flag("VQB_SUB2_JOB_CMD_SPOOL", W2, SUB2_JOB_CMD_SPOOL);
    w.text("VQB_SUB2_USE_RSV", W2, SUB2_USE_RSV, r->rsvId);
    w.text("VQB_SUB2_JOB_GROUP", W2, SUB2_JOB_GROUP, r->jobGroup);
    w.text("VQB_SUB2_SLA", W2, SUB2_SLA, r->sla);
    w.text("VQB_SUB_JOB_WARNING_ACTION", W2, SUB_JOB_WARNING_ACTION, r->warningAction);
    w.num("VQB_SUB_JOB_ACTION_WARNING_TIME", W2, SUB_JOB_ACTION_WARNING_TIME, r->warningTimePeriod);
    w.text("VQB_SUB2_LICENSE_PROJECT", W2, SUB2_LICENSE_PROJECT, r->licenseProject);
    w.text("VQB_SUB3_APP", W3, SUB3_APP, r->app);
    w.text("VQB_SUB3_ABSOLUTE_PRIORITY", W3, SUB3_ABSOLUTE_PRIORITY, r->apsString);
    w.text("VQB_SUB3_POST_EXEC", W3, SUB3_POST_EXEC, r->postExecCmd);
    w.flag("VQB_SUB3_USER_SHELL_LIMITS", W3, SUB3_USER_SHELL_LIMITS);
    w.text("VQB_SUB3_CWD", W3, SUB3_CWD, r->cwd);
    w.num("VQB_SUB3_RUNTIME_ESTIMATION", W3, SUB3_RUNTIME_ESTIMATION, r->runtimeEstimation);
    w.text("VQB_SUB3_JOB_REQUEUE", W3, SUB3_JOB_REQUEUE, r->requeueEValues);
    w.num("VQB_SUB3_INIT_CHKPNT_PERIOD", W3, SUB3_INIT_CHKPNT_PERIOD, r->initChkpntPeriod);
    w.num("VQB_SUB3_MIG", W3, SUB3_MIG, r->migThreshold);
    w.num("VQB_SUB3_RUNTIME_ESTIMATION_ACC", W3, SUB3_RUNTIME_ESTIMATION_ACC, r->runtimeEstimation);
    w.num("VQB_SUB3_RUNTIME_ESTIMATION_PERC", W3, SUB3_RUNTIME_ESTIMATION_PERC, r->runtimeEstimation);
    w.flag("VQB_SUB3_INTERACTIVE_SSH", W3, SUB3_INTERACTIVE_SSH);
    w.flag("VQB_SUB3_XJOB_SSH", W3, SUB3_XJOB_SSH);
    w.flag("VQB_SUB3_AUTO_RESIZABLE", W3, SUB3_AUTO_RESIZABLE);
    w.text("VQB_SUB3_RESIZE_NOTIFY_CMD", W3, SUB3_RESIZE_NOTIFY_CMD, r->notifyCmd);
    w.flag("VQB_SUB3_INTERACTIVE_TTY", W3, SUB3_INTERACTIVE_TTY);
    w.flag("VQB_SUB3_XFJOB", W3, SUB3_XFJOB);
    w.flag("VQB_SUB3_XFJOB_EXCLUSIVE", W3, SUB3_XFJOB_EXCLUSIVE);
    w.text("VQB_SUB_JOB_DESCRIPTION", W3, SUB_JOB_DESCRIPTION, r->jobDescription, q1);
    w.text("VQB_SUB4_OUTDIR", W4, SUB4_OUTDIR, r->outdir);
    w.flag("VQB_SUB4_VC_MTYPE_VM", W4, SUB4_VC_MTYPE_VM);
    w.flag("VQB_SUB4_VC_MTYPE_PM", W4, SUB4_VC_MTYPE_PM);
    w.flag("VQB_SUB4_VC_MTYPE_ANY", W4, SUB4_VC_MTYPE_ANY);
    w.text("VQB_SUB4_VC_TEMPLATE", W4, SUB4_VC_TEMPLATE, r->vcTmpls);
    w.text("VQB_SUB4_VC_PREEMPTACTION_VM", W4, SUB4_VC_PREEMPTACTION_VM, r->vcVmActions);
    w.text("VQB_SUB4_NETWORK", W4, SUB4_NETWORK, r->network);

    if (withCommand) {
        w.out += "VQB_SUB_COMMANDNAME=\"";
        for (char c : esiftCommandName_(r->command)) {
            if (c == '"' || c == '`' || c == '\\' || c == '$') w.out += '\\';
            w.out += c;
        }
        w.out += "\"\n";
        char *line = unwrapCommandLine(r->command != nullptr ? r->command : "");
        char *escaped = line != nullptr ? addBackSlashs(line) : nullptr;
        if (escaped == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), kFname, "addBackSlashs()");
        } else {
            w.out += "VQB_SUB_COMMAND_LINE=\"";
            w.out += escaped;
            w.out += "\"\n";
        }
    }
    w.list("VQB_SUB_HOSTS", W1, SUB_HOSTS, r->numAskedHosts, r->askedHosts);
    w.list("VQB_FL_SUB_CLUSTERS", W4, FL_SUB_CLUSTERS, r->numAskedClusters, r->askedClusters);
    static const char *const kLimits[VQB_RLIM_NLIMITS] = {
        "VQB_SUB_RLIMIT_CPU",    "VQB_SUB_RLIMIT_FSIZE",    "VQB_SUB_RLIMIT_DATA", "VQB_SUB_RLIMIT_STACK",
        "VQB_SUB_RLIMIT_CORE",   "VQB_SUB_RLIMIT_RSS",      "VQB_SUB_RLIMIT_NOFILE", "VQB_SUB_RLIMIT_OPEN_MAX",
        "VQB_SUB_RLIMIT_SWAP",   "VQB_SUB_RLIMIT_RUN",      "VQB_SUB_RLIMIT_PROCESS", "VQB_SUB_RLIMIT_THREAD"};
    for (int i = 0; i < VQB_RLIM_NLIMITS; i++) w.value(kLimits[i], r->rLimits[i], -2, -1);
    w.value("VQB_SUB_NUM_PROCESSORS", r->numProcessors == 0 ? SUB_PROCS_DEFAULT : r->numProcessors, SUB_PROCS_RESET,
            SUB_PROCS_DEFAULT);
    w.value("VQB_SUB_MAX_NUM_PROCESSORS", r->maxNumProcessors == 0 ? SUB_PROCS_DEFAULT : r->maxNumProcessors,
            SUB_PROCS_RESET, SUB_PROCS_DEFAULT);
    w.value("VQB_SUB_BEGIN_TIME", static_cast<long long>(r->beginTime), -2, 0);
    w.value("VQB_SUB_TERM_TIME", static_cast<long long>(r->termTime), -2, 0);
    if (r->delOptions & SUB_OTHER_FILES) {
        w.reset("VQB_SUB_OTHER_FILES");
    } else if (r->options & SUB_OTHER_FILES) {
        w.out += "VQB_SUB_OTHER_FILES=" + std::to_string(r->nxf) + "\n";
        for (int i = 0; i < r->nxf && r->xf != nullptr; i++) {
            char dir[8];
            w.out += "VQB_SUB_OTHER_FILES_" + std::to_string(i) + "=\"";
            w.out += r->xf[i].subFn != nullptr ? r->xf[i].subFn : "";
            w.out += ' ';
            w.out += xferDirection(r->xf[i].options, dir);
            w.out += ' ';
            w.out += r->xf[i].execFn != nullptr ? r->xf[i].execFn : "";
            w.out += "\"\n";
        }
    }
    if ((r->options2 & SUB_EXTSCHED_PARAM) && r->extsched != nullptr)
        w.out += std::string("VQB_SUB_EXTSCHED_PARAM=\"") + r->extsched + "\"\n";
    const char *add = additionalText(r);
    if (add != nullptr) w.out += std::string("VQB_SUB_ADDITIONAL=\"") + add + "\"\n";
    if (additional != nullptr) *additional = add;
    return w.out;
}

int runBatchEsift(lenData *eData, const submit *req) {
    const char *sqSetting = vqbParams[BP_VQB_ESIFT_SINGLE_QUOTE].paramValue;
    const bool singleQuote = sqSetting != nullptr && strcasecmp(sqSetting, "y") == 0;
    if (packMode) {
        const int nul = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (nul < 0) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), kFname, "open");
        } else {
            // The filter inherits both. A caller that had 1 or 2 closed gets
            // /dev/null on that number, close-on-exec until made inheritable.
            vqdInheritAs(nul, STDOUT_FILENO);
            vqdInheritAs(nul, STDERR_FILENO);
            if (nul != STDOUT_FILENO && nul != STDERR_FILENO) close(nul);
        }
    }
    const char *dir = vqbParams[BP_VQD_SERVERDIR].paramValue;
    if (dir == nullptr) return 0;
    char mesift[PATH_MAX];
    if (snprintf(mesift, sizeof mesift, "%s/%s", dir, "mesift") >= static_cast<int>(sizeof mesift)) return 0;
    struct stat st;
    if (stat(mesift, &st) != 0) return 0;

    // The parameter file: created new and owner-only, under a name that
    // another user can neither guess nor plant in advance.
    struct timeval now;
    gettimeofday(&now, nullptr);
    char path[PATH_MAX];
    unsigned long long noise = 0;
    if (getrandom(&noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) noise = 0;
    const int n = snprintf(path, sizeof path, "%s/.vqbsubparm.%d.%u.%u.%u.%016llxXXXXXX",
                           vqTmpDir_ ? vqTmpDir_ : "/tmp", static_cast<int>(getpid()),
                           static_cast<unsigned>(now.tv_sec), static_cast<unsigned>(now.tv_usec),
                           static_cast<unsigned>(getuid()), noise);
    const int fd = n < static_cast<int>(sizeof path) ? mkostemp(path, O_CLOEXEC) : (errno = ENAMETOOLONG, -1);
    if (fd < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), kFname, "fopen", path);
        vqberrno = VQBE_SYS_CALL;
        return -1;
    }
    const char *additional = nullptr;
    const std::string text = esiftParamText_(req, singleQuote, commandNameWanted(), &additional);
    if (additional != nullptr) putEnv("VQB_SUB_ADDITIONAL", additional);
    bool ok = writeAllFd(fd, text);
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        vq_syslog(LOG_ERR,
                  "Writing to %s failed: %s. The job will be submitted, but no changes in esift will apply, if "
                  "applicable.",
                  path, strerror(err));
        unlink(path);
        return 0;
    }

    putEnv("VQB_SUB_ABORT_VALUE", "97");
    putEnv("VQB_SUB_PARM_FILE", path);
    if (const char *m = vqbParams[BP_VQB_ESIFT_METHOD].paramValue) putEnv("VQB_ESIFT_METHOD", m);
    if (const char *m = vqbParams[BP_VQB_SUB_ADDITIONAL_REMOVAL_FROM_PARAMFILE].paramValue)
        putEnv("VQB_SUB_ADDITIONAL_REMOVAL_FROM_PARAMFILE", m);

    const int cc = runMEsift_(eData, nullptr);
    unlink(path);
    if (cc == 0) return 0;
    if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG, "%s: runEsift_() failed %d: %M", kFname, cc);
    if (cc == -1) return 0;
    // Refused, killed, or not runnable at all: the request is not sent.
    vqberrno = 120;  // "Request aborted by esift"
    eData->len = 0;
    free(eData->data);
    eData->data = nullptr;
    for (const char *var : {"VQB_SUB_MODIFY_FILE", "VQB_SUB_MODIFY_ENVFILE"}) {
        const char *file = getenv(var);
        if (file != nullptr && file[0] != '\0') unlink(file);
    }
    return -1;
}
