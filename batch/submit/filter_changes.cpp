#include "batch/submit/filter_changes.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "base/conf/asked_hosts.h"
#include "base/conf/env_file.h"
#include "base/conf/line_reader.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/network_req.h"
#include "batch/submit/sub_strings.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/xfer_changes.h"

int modifyFileSet_ = 0;
int modifyEnvFileSet_ = 0;

namespace {

const char kFname[] = "modifyJobInformation";
const char kSeparators[] = " \t=!@#$%^&*()";

// This process's modification files (empty when none was created).
struct ModifyFiles {
    std::string param;
    std::string env;
};
ModifyFiles files_;

// The texts one reading of a modification file made: a later line for the
// same key releases the earlier line's copy (never a text of the caller's).
std::unordered_set<const void *> *made_ = nullptr;

void replaceList(char **&slot, int32_t &count, char **list, int n) {
    if (made_ != nullptr && slot != nullptr && made_->erase(slot) > 0) {
        for (int i = 0; i < count; i++) free(slot[i]);
        free(slot);
    }
    slot = list;
    count = n;
    if (made_ != nullptr && list != nullptr) made_->insert(list);
}

void replaceText(char *&slot, char *copy) {
    if (made_ != nullptr && slot != nullptr && made_->erase(slot) > 0) free(slot);
    slot = copy;
    if (made_ != nullptr && copy != nullptr) made_->insert(copy);
}

enum Word { W1, W2, W3, W4 };
enum Rule { R_STRING, R_FLAG, R_INT, R_INT64, R_LIMIT, R_PROCS, R_TIME, R_HOSTS, R_RERUN, R_COMMAND, R_CLUSTERS,
            R_NETWORK };

struct Key {
    const char *name;
    Rule rule;
    Word word;
    uint32_t bits;
    size_t field;  // offset of the field in submit, or the limit index
};

#define F(m) offsetof(submit, m)

const Key kKeys[] = {
    {"VQB_SUB_JOB_NAME", R_STRING, W1, SUB_JOB_NAME, F(jobName)},
    {"VQB_SUB_QUEUE", R_STRING, W1, SUB_QUEUE, F(queue)},
    {"VQB_SUB_IN_FILE", R_STRING, W1, SUB_IN_FILE, F(inFile)},
    {"VQB_SUB_OUT_FILE", R_STRING, W1, SUB_OUT_FILE, F(outFile)},
    {"VQB_SUB_ERR_FILE", R_STRING, W1, SUB_ERR_FILE, F(errFile)},
    {"VQB_SUB_USER_GROUP", R_STRING, W1, SUB_USER_GROUP, F(userGroup)},
    {"VQB_SUB_CHKPNT_DIR", R_STRING, W1, SUB_CHKPNT_DIR, F(chkpntDir)},
    {"VQB_SUB_HOST_SPEC", R_STRING, W1, SUB_HOST_SPEC, F(hostSpec)},
    {"VQB_SUB_DEPEND_COND", R_STRING, W1, SUB_DEPEND_COND, F(dependCond)},
    {"VQB_SUB_RES_REQ", R_STRING, W1, SUB_RES_REQ, F(resReq)},
    {"VQB_SUB_PRE_EXEC", R_STRING, W1, SUB_PRE_EXEC, F(preExecCmd)},
    {"VQB_SUB_LOGIN_SHELL", R_STRING, W1, SUB_LOGIN_SHELL, F(loginShell)},
    {"VQB_SUB_MAIL_USER", R_STRING, W1, SUB_MAIL_USER, F(mailUser)},
    {"VQB_SUB_PROJECT_NAME", R_STRING, W1, SUB_PROJECT_NAME, F(projectName)},
    {"VQB_SUB_TIME_EVENT", R_STRING, W1, SUB_TIME_EVENT, F(timeEvent)},
    {"VQB_SUB_EXCEPTION", R_STRING, W1, SUB_EXCEPTION, F(exceptList)},
    {"VQB_SUB_COMMAND_LINE", R_COMMAND, W1, 0, F(command)},
    {"VQB_SUB_JOB_WARNING_ACTION", R_STRING, W2, SUB_JOB_WARNING_ACTION, F(warningAction)},
    {"VQB_SUB2_JOB_GROUP", R_STRING, W2, SUB2_JOB_GROUP, F(jobGroup)},
    {"VQB_SUB2_SLA", R_STRING, W2, SUB2_SLA, F(sla)},
    {"VQB_SUB2_LICENSE_PROJECT", R_STRING, W2, SUB2_LICENSE_PROJECT, F(licenseProject)},
    {"VQB_SUB2_USE_RSV", R_STRING, W2, SUB2_USE_RSV, F(rsvId)},
    {"VQB_SUB3_APP", R_STRING, W3, SUB3_APP, F(app)},
    {"VQB_SUB3_ABSOLUTE_PRIORITY", R_STRING, W3, SUB3_ABSOLUTE_PRIORITY, F(apsString)},
    {"VQB_SUB3_POST_EXEC", R_STRING, W3, SUB3_POST_EXEC, F(postExecCmd)},
    {"VQB_SUB3_CWD", R_STRING, W3, SUB3_CWD, F(cwd)},
    {"VQB_SUB3_JOB_REQUEUE", R_STRING, W3, SUB3_JOB_REQUEUE, F(requeueEValues)},
    {"VQB_SUB3_RESIZE_NOTIFY_CMD", R_STRING, W3, SUB3_RESIZE_NOTIFY_CMD, F(notifyCmd)},
    {"VQB_SUB_JOB_DESCRIPTION", R_STRING, W3, SUB_JOB_DESCRIPTION, F(jobDescription)},
    {"VQB_SUB4_VC_PREEMPTACTION_VM", R_STRING, W4, SUB4_VC_PREEMPTACTION_VM, F(vcVmActions)},
    {"VQB_SUB4_VC_TEMPLATE", R_STRING, W4, SUB4_VC_TEMPLATE, F(vcTmpls)},
    {"VQB_SUB4_OUTDIR", R_STRING, W4, SUB4_OUTDIR, F(outdir)},
    {"VQB_SUB4_NETWORK", R_NETWORK, W4, SUB4_NETWORK, F(network)},
    {"VQB_FL_SUB_CLUSTERS", R_CLUSTERS, W4, FL_SUB_CLUSTERS, 0},
    {"VQB_SUB_EXCLUSIVE", R_FLAG, W1, SUB_EXCLUSIVE, 0},
    {"VQB_SUB_NOTIFY_END", R_FLAG, W1, SUB_NOTIFY_END, 0},
    {"VQB_SUB_NOTIFY_BEGIN", R_FLAG, W1, SUB_NOTIFY_BEGIN, 0},
    {"VQB_SUB_RESTART_FORCE", R_FLAG, W1, SUB_RESTART_FORCE, 0},
    {"VQB_SUB_RESTART", R_FLAG, W1, SUB_RESTART, 0},
    {"VQB_SUB_WINDOW_SIG", R_FLAG, W1, SUB_WINDOW_SIG, 0},
    {"VQB_SUB_MODIFY", R_FLAG, W1, SUB_MODIFY, 0},
    {"VQB_SUB_MODIFY_ONCE", R_FLAG, W1, SUB_MODIFY_ONCE, 0},
    {"VQB_SUB_INTERACTIVE", R_FLAG, W1, SUB_INTERACTIVE, 0},
    {"VQB_SUB_PTY", R_FLAG, W1, SUB_PTY, 0},
    {"VQB_SUB_PTY_SHELL", R_FLAG, W1, SUB_PTY_SHELL, 0},
    {"VQB_SUB_HOLD", R_FLAG, W2, SUB_HOLD, 0},
    {"VQB_SUB3_USER_SHELL_LIMITS", R_FLAG, W3, SUB3_USER_SHELL_LIMITS, 0},
    {"VQB_SUB3_INTERACTIVE_SSH", R_FLAG, W3, SUB3_INTERACTIVE_SSH, 0},
    {"VQB_SUB3_XJOB_SSH", R_FLAG, W3, SUB3_XJOB_SSH, 0},
    {"VQB_SUB3_AUTO_RESIZABLE", R_FLAG, W3, SUB3_AUTO_RESIZABLE, 0},
    {"VQB_SUB3_INTERACTIVE_TTY", R_FLAG, W3, SUB3_INTERACTIVE_TTY, 0},
    {"VQB_SUB3_XFJOB", R_FLAG, W3, SUB3_XFJOB, 0},
    {"VQB_SUB3_XFJOB_EXCLUSIVE", R_FLAG, W3, SUB3_XFJOB_EXCLUSIVE, 0},
    {"VQB_SUB4_VC_MTYPE_VM", R_FLAG, W4, SUB4_VC_MTYPE_VM, 0},
    {"VQB_SUB4_VC_MTYPE_PM", R_FLAG, W4, SUB4_VC_MTYPE_PM, 0},
    {"VQB_SUB4_VC_MTYPE_ANY", R_FLAG, W4, SUB4_VC_MTYPE_ANY, 0},
    {"VQB_SUB_RERUNNABLE", R_RERUN, W1, SUB_RERUNNABLE, 0},
    {"VQB_SUB_CHKPNT_PERIOD", R_INT64, W1, SUB_CHKPNT_PERIOD, F(chkpntPeriod)},
    {"VQB_SUB2_JOB_PRIORITY", R_INT, W2, SUB2_JOB_PRIORITY, F(userPriority)},
    {"VQB_SUB_JOB_ACTION_WARNING_TIME", R_INT, W2, SUB_JOB_ACTION_WARNING_TIME, F(warningTimePeriod)},
    {"VQB_SUB3_RUNTIME_ESTIMATION", R_INT, W3, SUB3_RUNTIME_ESTIMATION, F(runtimeEstimation)},
    {"VQB_SUB3_RUNTIME_ESTIMATION_ACC", R_INT, W3, SUB3_RUNTIME_ESTIMATION_ACC | SUB3_RUNTIME_ESTIMATION,
     F(runtimeEstimation)},
    {"VQB_SUB3_RUNTIME_ESTIMATION_PERC", R_INT, W3, SUB3_RUNTIME_ESTIMATION_PERC | SUB3_RUNTIME_ESTIMATION,
     F(runtimeEstimation)},
    {"VQB_SUB3_INIT_CHKPNT_PERIOD", R_INT, W3, SUB3_INIT_CHKPNT_PERIOD, F(initChkpntPeriod)},
    {"VQB_SUB3_MIG", R_INT, W3, SUB3_MIG, F(migThreshold)},
    {"VQB_SUB_RLIMIT_CPU", R_LIMIT, W1, 0, 0},
    {"VQB_SUB_RLIMIT_FSIZE", R_LIMIT, W1, 0, 1},
    {"VQB_SUB_RLIMIT_DATA", R_LIMIT, W1, 0, 2},
    {"VQB_SUB_RLIMIT_STACK", R_LIMIT, W1, 0, 3},
    {"VQB_SUB_RLIMIT_CORE", R_LIMIT, W1, 0, 4},
    {"VQB_SUB_RLIMIT_RSS", R_LIMIT, W1, 0, 5},
    {"VQB_SUB_RLIMIT_NOFILE", R_LIMIT, W1, 0, 6},
    {"VQB_SUB_RLIMIT_OPEN_MAX", R_LIMIT, W1, 0, 7},
    {"VQB_SUB_RLIMIT_SWAP", R_LIMIT, W1, 0, 8},
    {"VQB_SUB_RLIMIT_RUN", R_LIMIT, W1, 0, 9},
    {"VQB_SUB_RLIMIT_PROCESS", R_LIMIT, W1, 0, 10},
    {"VQB_SUB_RLIMIT_THREAD", R_LIMIT, W1, 0, 11},
    {"VQB_SUB_NUM_PROCESSORS", R_PROCS, W1, 0, F(numProcessors)},
    {"VQB_SUB_MAX_NUM_PROCESSORS", R_PROCS, W1, 0, F(maxNumProcessors)},
    {"VQB_SUB_BEGIN_TIME", R_TIME, W1, 0, F(beginTime)},
    {"VQB_SUB_TERM_TIME", R_TIME, W1, 0, F(termTime)},
    {"VQB_SUB_HOSTS", R_HOSTS, W1, SUB_HOSTS, 0},
};

#undef F

uint32_t *optWord(submit *r, Word w) {
    switch (w) {
        case W1: return &r->options;
        case W2: return &r->options2;
        case W3: return &r->options3;
        default: return &r->options4;
    }
}

uint32_t *delWord(submit *r, Word w) {
    switch (w) {
        case W1: return &r->delOptions;
        case W2: return &r->delOptions2;
        case W3: return &r->delOptions3;
        default: return &r->delOptions4;
    }
}

void setBits(submit *r, const Key &k) {
    *optWord(r, k.word) |= k.bits;
    *delWord(r, k.word) &= ~k.bits;
}

void resetBits(submit *r, const Key &k) {
    *optWord(r, k.word) &= ~k.bits;
    *delWord(r, k.word) |= k.bits;
}

template <typename T>
T &field(submit *r, size_t off) {
    return *reinterpret_cast<T *>(reinterpret_cast<char *>(r) + off);
}

void warn(int num, const char *fmt, const char *value, const char *key) {
    vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, 13, num, fmt), kFname, value, key);
}

void badValue(const char *value, const char *key) {
    warn(5556, "%s: Bad value(%s) read from $VQB_SUB_MODIFY_FILE for parameter %s, the setting will be ignored.",
         value, key);
}

void badInteger(const char *value, const char *key) {
    warn(5551,
         "%s: Bad value(%s) read from $VQB_SUB_MODIFY_FILE for parameter %s, the setting will be ignored. The value "
         "of this parameter can only be SUB_RESET or an integer.",
         value, key);
}

void emptyValue(const char *key) {
    vq_syslog(LOG_WARNING,
              _i18n_msg_get(vq_catd, 13, 5557, "%s: The value of parameter %s is empty, the setting will be ignored."),
              kFname, key);
}

// The decimal number of a value that passed stringIsDigitNumber, saturated
// at the field's largest value instead of wrapping into a negative one.
long long digits(const char *value, long long max) {
    const char *p = value;
    while (*p == ' ' || *p == '\t') p++;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        if (v > max) return max;
    }
    return v;
}

char **copyWords(char **words, int n) {
    char **out = static_cast<char **>(calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(char *)));
    if (out == nullptr) return nullptr;
    for (int i = 0; i < n; i++) {
        out[i] = strdup(words[i] != nullptr ? words[i] : "");
        if (out[i] == nullptr) {
            for (int j = 0; j < i; j++) free(out[j]);
            free(out);
            return nullptr;
        }
    }
    return out;
}

void applyString(submit *r, const Key &k, const char *value) {
    if (stringIsToken(value, "SUB_RESET")) {
        if (k.rule == R_COMMAND) return;
        if (k.rule == R_CLUSTERS) {
            replaceList(r->askedClusters, r->numAskedClusters, nullptr, 0);
            r->options4 &= ~FL_SUB_CLUSTERS;
            return;
        }
        resetBits(r, k);
        return;
    }
    if (k.rule == R_COMMAND) {
        const char *text = extractStringValue2(value);
        const char *wrapped = text != nullptr ? wrapCommandLine(text) : nullptr;
        char *copy = wrapped != nullptr ? strdup(wrapped) : nullptr;
        if (copy == nullptr) {
            badValue(value, k.name);
            return;
        }
        free(r->command);
        r->command = copy;
        if (r->options & SUB_MODIFY) {
            replaceText(r->newCommand, strdup(copy));
            r->options2 |= SUB2_NEW_COMMAND;
        }
        return;
    }
    const char *text = extractStringValue(value);
    if (text == nullptr) {
        badValue(value, k.name);
        return;
    }
    if (k.rule == R_CLUSTERS) {
        char **names = nullptr;
        int n = 0;
        char **owned = nullptr;
        if (getAskedClusters_(text, &names, &n) == 0 && (owned = copyWords(names, n)) != nullptr) {
            replaceList(r->askedClusters, r->numAskedClusters, owned, n);
            r->options4 |= FL_SUB_CLUSTERS;
        } else {
            r->options4 &= ~FL_SUB_CLUSTERS;
            vq_syslog(LOG_WARNING, "%s", vq_sysmsg());
        }
        return;
    }
    if (k.rule == R_NETWORK) {
        networkReq scratch{};
        const int cc = getNetworkReqFromString(text, &scratch);
        freeNetworkReq(&scratch);
        if (cc != 0) {
            r->options4 &= ~SUB4_NETWORK;
            vq_syslog(LOG_WARNING, "%s", vqb_sysmsg());
            return;
        }
    }
    char *copy = strdup(text);
    if (copy == nullptr) return;
    replaceText(field<char *>(r, k.field), copy);
    setBits(r, k);
    if (k.bits == SUB2_JOB_GROUP && k.word == W2) r->options3 &= ~SUB3_DEFAULT_JOB_GROUP;
}

void applyHosts(submit *r, const Key &k, const char *value) {
    if (stringIsToken(value, "SUB_RESET")) {
        replaceList(r->askedHosts, r->numAskedHosts, nullptr, 0);
        r->options &= ~SUB_HOSTS;
        return;
    }
    const char *text = extractStringValue(value);
    if (text == nullptr) {
        badValue(value, k.name);
        return;
    }
    // The list is the record's from now on: the caller-owned form, never the
    // reader's buffer that its next call releases.
    char **hosts = nullptr;
    int n = 0;
    if (getAskedHosts2_(text, &hosts, &n, nullptr, 0) == 0) {
        replaceList(r->askedHosts, r->numAskedHosts, hosts, n);
        r->options |= SUB_HOSTS;
    } else {
        r->options &= ~SUB_HOSTS;
        vq_syslog(LOG_WARNING, "%s", vq_sysmsg());
    }
}

void applyNumber(submit *r, const Key &k, const char *value) {
    const bool reset = stringIsToken(value, "SUB_RESET");
    if (!reset && !stringIsDigitNumber(value)) {
        badInteger(value, k.name);
        return;
    }
    switch (k.rule) {
        case R_INT:
        case R_INT64:
            if (reset) {
                resetBits(r, k);
                return;
            }
            if (k.rule == R_INT64) {
                field<time_t>(r, k.field) = static_cast<time_t>(digits(value, LLONG_MAX / 10));
            } else if (k.bits & SUB3_RUNTIME_ESTIMATION_PERC) {
                const long long pct = digits(value, INT_MAX);
                if (pct < 1 || pct > 100) {
                    vq_syslog(LOG_WARNING,
                              _i18n_msg_get(vq_catd, 13, 5559,
                                            "%s: Value(%d) read from $VQB_SUB_MODIFY_FILE for parameter %s must be "
                                            "greater than 0 and less than or equal to 100. The setting will be "
                                            "ignored."),
                              kFname, static_cast<int>(pct), k.name);
                    r->options3 &= ~(SUB3_RUNTIME_ESTIMATION_PERC | SUB3_RUNTIME_ESTIMATION);
                    r->runtimeEstimation = -1;
                    return;
                }
                r->runtimeEstimation = static_cast<int32_t>(pct << 24);
            } else {
                field<int32_t>(r, k.field) = static_cast<int32_t>(digits(value, INT_MAX));
            }
            setBits(r, k);
            return;
        case R_LIMIT:
            r->rLimits[k.field] = reset ? -2 : static_cast<int32_t>(digits(value, INT_MAX));
            return;
        case R_PROCS:
            field<int32_t>(r, k.field) = reset ? SUB_PROCS_DEFAULT : static_cast<int32_t>(digits(value, INT_MAX));
            return;
        case R_TIME:
            field<time_t>(r, k.field) = reset ? 0 : static_cast<time_t>(digits(value, INT_MAX));
            return;
        default:
            return;
    }
}

void applyKey(submit *r, const Key &k, const char *value) {
    switch (k.rule) {
        case R_STRING:
        case R_COMMAND:
        case R_CLUSTERS:
        case R_NETWORK:
            if (checkEmptyString(value)) {
                emptyValue(k.name);
                return;
            }
            if (k.rule == R_COMMAND && (r->options & SUB_RESTART)) return;
            applyString(r, k, value);
            return;
        case R_HOSTS:
            if (checkEmptyString(value)) {
                emptyValue(k.name);
                return;
            }
            applyHosts(r, k, value);
            return;
        case R_FLAG:
            if (stringIsToken(value, "Y"))
                setBits(r, k);
            else if (stringIsToken(value, "SUB_RESET"))
                resetBits(r, k);
            else
                warn(5554,
                     "%s: Bad value(%s) read from $VQB_SUB_MODIFY_FILE for parameter %s, the setting will be "
                     "ignored. The value of this parameter can only be SUB_RESET or 'Y'.",
                     value, k.name);
            return;
        case R_RERUN:
            if (stringIsToken(value, "Y")) {
                setBits(r, k);
                r->options3 &= ~SUB3_NOT_RERUNNABLE;
            } else if (stringIsToken(value, "N")) {
                r->options3 |= SUB3_NOT_RERUNNABLE;
                r->options &= ~SUB_RERUNNABLE;
            } else if (stringIsToken(value, "SUB_RESET")) {
                resetBits(r, k);
                r->options3 &= ~SUB3_NOT_RERUNNABLE;
            } else {
                warn(5558,
                     "%s: Bad value(%s) read from $VQB_SUB_MODIFY_FILE for parameter %s, the setting will be "
                     "ignored. The value of this parameter can only be SUB_RESET, 'Y' or 'N'.",
                     value, k.name);
            }
            return;
        default:
            applyNumber(r, k, value);
            return;
    }
}

const Key *findKey(const char *name) {
    for (const Key &k : kKeys)
        if (strcmp(k.name, name) == 0) return &k;
    return nullptr;
}

// Splits a logical line into its key and value: false when the line has no
// key or no "=" after it.
bool splitLine(char *line, std::string *key, char **value) {
    char *p = line;
    while (*p && strchr(kSeparators, *p) != nullptr) p++;
    char *start = p;
    while (*p && strchr(kSeparators, *p) == nullptr) p++;
    if (p == start) return false;
    key->assign(start, p);
    char *eq = strchr(p, '=');
    if (eq == nullptr) return false;
    eq++;
    while (*eq == ' ' || *eq == '\t') eq++;
    *value = eq;
    return true;
}

// Opens one of this process's modification files for reading: a regular
// file of the real user that nobody else may write, never through a link.
// Anything else is logged and left alone.
FILE *openModifyFile(const std::string &path) {
    if (path.empty()) return nullptr;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        vq_syslog(LOG_WARNING, "%s: %s is not a private regular file of the submitting user; ignored", kFname,
                  path.c_str());
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *fp = fdopen(fd, "r");
    if (fp == nullptr) close(fd);
    return fp;
}

// Creates one empty modification file, new and owner-only, for the real
// user; "" when it cannot be made.
std::string createModifyFile(const char *kind) {
    const char *tmp = vqTmpDir_ != nullptr ? vqTmpDir_ : "/tmp";
    // Random bits of the kernel's in the name: the C library's own suffix
    // alone is derived from the clock.
    unsigned char bits[8] = {};
    std::string noise;
    if (getrandom(bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) {
        static const char hex[] = "0123456789abcdef";
        for (unsigned char b : bits) {
            noise += hex[b >> 4];
            noise += hex[b & 0xf];
        }
    }
    std::string name = std::string(tmp) + "/" + kind + std::to_string(static_cast<int>(getpid())) + "." +
                       std::to_string(static_cast<int>(getuid())) + "." + noise + "XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), "makeCleanToRunEsift", "mkstemp",
                  name.c_str());
        return "";
    }
    // The filter runs as the real user: in a run with raised rights the file
    // must be that user's.
    if (geteuid() != getuid() && fchown(fd, getuid(), getgid()) != 0) {
        close(fd);
        unlink(name.c_str());
        return "";
    }
    close(fd);
    return name;
}

void removeOwn() {
    if (!files_.param.empty()) unlink(files_.param.c_str());
    if (!files_.env.empty()) unlink(files_.env.c_str());
    files_ = ModifyFiles{};
}

}  // namespace

int applyParamModifyFile_(FILE *fp, submit *req) {
    std::unordered_set<const void *> made;
    made_ = &made;
    int lineNum = 0;
    int lines = 0;
    char *line;
    while ((line = getNextLineC_(fp, &lineNum, 1)) != nullptr) {
        lines++;
        std::string key;
        char *value = nullptr;
        if (!splitLine(line, &key, &value)) {
            vq_syslog(LOG_WARNING,
                      _i18n_msg_get(vq_catd, 13, 5550,
                                    "%s: Bad parameter variable name(%s) read from $VQB_SUB_MODIFY_FILE, the setting "
                                    "will be ignored."),
                      kFname, key.c_str());
            continue;
        }
        if (strncmp(key.c_str(), "VQB_SUB_OTHER_FILES", 19) == 0) {
            processXFReq(key.c_str(), value, req);
            continue;
        }
        if (strncmp(key.c_str(), "VQB_SUB_EXTSCHED_PARAM", 22) == 0) {
            const char *text = value;
            if (*value == '"') {
                text = extractStringValue(value);
                if (text == nullptr) {
                    badValue(value, key.c_str());
                    continue;
                }
            }
            char *copy = strdup(text);
            if (copy == nullptr) continue;
            replaceText(req->extsched, copy);
            req->options2 |= SUB_EXTSCHED_PARAM;
            continue;
        }
        const Key *k = findKey(key.c_str());
        if (k == nullptr)
            vq_syslog(LOG_WARNING,
                      _i18n_msg_get(vq_catd, 13, 5550,
                                    "%s: Bad parameter variable name(%s) read from $VQB_SUB_MODIFY_FILE, the setting "
                                    "will be ignored."),
                      kFname, key.c_str());
        else
            applyKey(req, *k, value);
        if (req->options3 & SUB3_RUNTIME_ESTIMATION) req->options2 |= SUB2_RUNNING_JOB_CHANGE;
    }
    made_ = nullptr;
    return lines;
}

void applyEnvModifyFile_(FILE *fp) {
    int lineNum = 0;
    char *line;
    while ((line = getNextLineC_(fp, &lineNum, 1)) != nullptr) {
        std::string name;
        char *value = nullptr;
        if (!splitLine(line, &name, &value)) continue;
        char *v = getNextValueQ_(&value, '"', '"');
        putEnv(name.c_str(), v != nullptr && vqerrno == 0 ? v : "");
    }
}

namespace {

// Points `var` at a new modification file of `kind` unless it names a file
// the invoker chose (set, non-empty, and not put there by an earlier run of
// this process: each job of a pack gets files of its own). `*set` records
// that the variable is this process's.
void prepareModifyFile(const char *var, const char *kind, std::string *file, int *set) {
    // A name the invoker set is taken only outside a privileged run.
    const char *cur = osInvokerEnv_(var);
    if (*set == 0 && cur != nullptr && cur[0] != '\0') return;
    *file = createModifyFile(kind);
    if (!file->empty()) {
        putEnv(var, file->c_str());
        *set = 1;
    } else if (*set != 0) {
        // The earlier job's file is gone: the filter must not write there.
        putEnv(var, "");
        *set = 0;
    }
}

}  // namespace

void makeCleanToRunEsift(void) {
    removeOwn();
    prepareModifyFile("VQB_SUB_MODIFY_FILE", ".vqbsubdeltaparm.", &files_.param, &modifyFileSet_);
    prepareModifyFile("VQB_SUB_MODIFY_ENVFILE", ".vqbsubdeltaenv.", &files_.env, &modifyEnvFileSet_);
}

int modifyJobInformation(submit *req) {
    if (FILE *fp = openModifyFile(files_.param)) {
        // The file is there from the start, empty: one the filter left
        // empty is no file, and the processor counts stay as given.
        const int lines = applyParamModifyFile_(fp, req);
        if (ferror(fp)) vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), kFname, "read",
                                  files_.param.c_str());
        fclose(fp);
        if (lines > 0 && req->maxNumProcessors < req->numProcessors) req->maxNumProcessors = req->numProcessors;
    }
    compactXFReq(req);
    if (FILE *fp = openModifyFile(files_.env)) {
        applyEnvModifyFile_(fp);
        if (ferror(fp)) vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 6, "%s: %s(%s) failed, %m."), kFname, "read",
                                  files_.env.c_str());
        fclose(fp);
    }
    removeOwn();
    return 0;
}

void clearModifyFileVars(void) {
    removeOwn();
    if (modifyFileSet_) putEnv("VQB_SUB_MODIFY_FILE", "");
    if (modifyEnvFileSet_) putEnv("VQB_SUB_MODIFY_ENVFILE", "");
    modifyFileSet_ = 0;
    modifyEnvFileSet_ = 0;
}
