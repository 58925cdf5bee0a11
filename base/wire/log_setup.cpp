#include "base/wire/log_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/wire/child_proc.h"
#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/runtime/i18n.h"
#include "base/conf/line_reader.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/hosts/name_service.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

#ifndef VQ_RELEASE_VERSION
#define VQ_RELEASE_VERSION "0.0.0"
#endif

int virtualCluster = 0;
char *myVirtualHostname = nullptr;

const char vqReleaseString_[] = VQ_RELEASE_VERSION;

namespace {

constexpr int kMsgSet = 33;
constexpr const char kVcRoutine[] = "startVirtualClusterDaemons()";
// Room for a log name handed down in DYN_DBG_LOGFILENAME, terminator included.
constexpr size_t kChildLogNameArea = 256;
constexpr long kMaxPort = 65535;

const char *gp(int pos) { return genParams_[pos].paramValue; }

bool isSet(const char *s) { return s != nullptr && *s != '\0'; }

// Decimal value of a text as the C library's strtol reads it, clamped to
// the int range; 0 for null or no digits.
int decimalClamped(const char *s) {
    if (s == nullptr) return 0;
    long long v = strtoll(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Replaces *text by a heap copy of `value`; *text is kept when the copy
// cannot be made.
void replaceText(char **text, const char *value) {
    char *copy = strdup(value);
    if (copy == nullptr) return;
    free(*text);
    *text = copy;
}

// Names of the log-class bits in the order a class text lists them. A bit
// with two names appears twice. LC_EKIO and LC_XDRVERSION are absent on
// purpose: children that take the class word as names never get them.
struct ClassName {
    int bit;
    const char *name;
};
constexpr ClassName kClassNames[] = {
    {LC_SCHED, "LC_SCHED"},     {LC_EXEC, "LC_EXEC"},         {LC_TRACE, "LC_TRACE"},
    {LC_COMM, "LC_COMM"},       {LC_XDR, "LC_XDR"},           {LC_CHKPNT, "LC_CHKPNT"},
    {LC_FILE, "LC_FILE"},       {LC_AFS, "LC_AFS"},           {LC_AUTH, "LC_AUTH"},
    {LC_HANG, "LC_HANG"},       {LC_FARLINK, "LC_FARLINK"},   {LC_SIGNAL, "LC_SIGNAL"},
    {LC_DCE, "LC_DCE"},         {LC_WTM, "LC_WTM"},           {LC_SYS, "LC_SYS"},
    {LC_JLIMIT, "LC_JLIMIT"},   {LC_FAIR, "LC_FAIR"},         {LC_PREEMPT, "LC_PREEMPT"},
    {LC_PEND, "LC_PEND"},       {LC_XEVENTD, "LC_XEVENTD"},   {LC_LOADINDX, "LC_LOADINDX"},
    {LC_M_LOG, "LC_M_LOG"},     {LC_PERFM, "LC_PERFM"},       {LC_MPI, "LC_MPI"},
    {LC_JGRP, "LC_JGRP"},       {LC_EVLOG, "LC_EVLOG"},       {LC_HPC, "LC_HPC"},
    {LC_JARRAY, "LC_JARRAY"},   {LC_SEATBRK, "LC_SEATBRK"},   {LC_ADVRSV, "LC_ADVRSV"},
    {LC_MEMORY, "LC_MEMORY"},   {LC_RESREQ, "LC_RESREQ"},
};

// Opens a virtual daemon's log with the configured directory and mask; on
// standard error with LOG_DEBUG when `debug` is above 1.
void openVirtualLog(const char *daemon, int debug) {
    const bool ruk = isRukMode() != 0;
    const char *dir = gp(ruk ? GP_RUK_LOGDIR : GP_VQD_LOGDIR);
    const char *mask = gp(ruk ? GP_RUK_LOG_MASK : GP_VQD_LOG_MASK);
    if (debug > 1)
        vq_openlog(daemon, dir, 1, "LOG_DEBUG");
    else
        vq_openlog(daemon, dir, 0, mask);
}

void logRunning(const char *daemon) {
    vq_syslog(LOG_DEBUG, "%s: VIRTUAL <%s> on virtualHost=<%s> running in virtualCluster", kVcRoutine,
              daemon, myVirtualHostname != nullptr ? myVirtualHostname : "");
}

// Starts one virtual daemon: `path` run with the caller's arguments and
// "-m" "<host>:<port>". Problems are logged.
void startOneDaemon(const char *path, char **argv, int argc, const char *host, long port) {
    const size_t slots = static_cast<size_t>(argc) + 3;
    const size_t bytes = slots * sizeof(char *);
    auto **vec = static_cast<char **>(malloc(bytes));
    std::string virtName = std::string(host) + ":" + std::to_string(port);
    char *nameCopy = strdup(virtName.c_str());
    if (vec == nullptr || nameCopy == nullptr) {
        vq_syslog(LOG_ERR, "%s: VIRTUAL malloc failed for <%d> bytes", kVcRoutine,
                  static_cast<int>(vec == nullptr ? bytes : virtName.size() + 1));
        free(vec);
        free(nameCopy);
        return;
    }
    static char dashM[] = "-m";
    for (int i = 0; i < argc; ++i) vec[i] = argv[i];
    vec[argc] = dashM;
    vec[argc + 1] = nameCopy;
    vec[argc + 2] = nullptr;

    pid_t pid = vq_fork1();
    if (pid == 0) {
        vqdExecX(path, vec, execv);
        vq_syslog(LOG_DEBUG, "%s: Failed to exec child, %m", kVcRoutine);
        // _exit: the child must not flush the parent's stdio buffers or run
        // its exit handlers a second time.
        _exit(255);
    }
    if (pid < 0) vq_syslog(LOG_ERR, "%s: VIRTUAL fork failed, %m", kVcRoutine);
    millisleep_(1000);
    free(vec);
    free(nameCopy);
}

}  // namespace

// ---- Opening logs ----

void vq_openlog(const char *ident, const char *dir, int toStderr, const char *mask) {
    setLogVersion(vqReleaseString_);
    _vq_openlog(ident, dir, toStderr, mask);
}

void vq_openlog_version(const char *ident, const char *dir, int toStderr, const char *mask,
                        const char *version) {
    setLogVersion(version);
    _vq_openlog(ident, dir, toStderr, mask);
}

void vq_openperflog(const char *ident, const char *dir, int toStderr, const char *mask) {
    setLogVersion(vqReleaseString_);
    _vq_openperflog(ident, dir, toStderr, mask);
}

void vq_openquerylog(const char *ident, const char *dir, int toStderr, const char *mask) {
    setLogVersion(vqReleaseString_);
    _vq_openquerylog(ident, dir, toStderr, mask);
}

// ---- Command debug logging ----

int vq_initdebug(const char *prog) {
    setLogVersion(vqReleaseString_);
    return _vq_initdebug(prog);
}

int _vq_initdebug(const char *prog) {
    enum { DEBUG_CMD, TIME_CMD, CMD_LOGDIR, CMD_LOG_MASK, LOG_MASK, NKEYS };
    confParamEnt keys[] = {
        {"VQD_DEBUG_CMD", nullptr},    {"VQD_TIME_CMD", nullptr}, {"VQD_CMD_LOGDIR", nullptr},
        {"VQD_CMD_LOG_MASK", nullptr}, {"VQD_LOG_MASK", nullptr}, {nullptr, nullptr},
    };
    auto release = [&keys]() {
        for (int i = 0; i < NKEYS; ++i) {
            free(keys[i].paramValue);
            keys[i].paramValue = nullptr;
        }
    };

    if (initenv_(keys, nullptr) < 0) {
        if (vqerrno == 24 || vqerrno == 113) {
            const int savedErrno = errno;
            _vq_openlog(prog != nullptr ? prog : "vqcmd", nullptr, 1, nullptr);
            errno = savedErrno;
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kMsgSet, 6, "%s: %s(%s) failed, %m."), "_vq_initdebug",
                      "initenv_:fopen", confFullPath);
        }
        release();
        return -1;
    }

    const char *mask = keys[CMD_LOG_MASK].paramValue != nullptr ? keys[CMD_LOG_MASK].paramValue
                                                                 : keys[LOG_MASK].paramValue;
    const char *ident = "vqcmd";
    if (prog != nullptr) {
        const char *slash = strrchr(prog, '/');
        ident = slash != nullptr ? slash + 1 : prog;
    }
    const char *logdir = keys[CMD_LOGDIR].paramValue;
    _vq_openlog(ident, logdir, logdir == nullptr ? 1 : 0, mask);
    getLogClass_(keys[DEBUG_CMD].paramValue, keys[TIME_CMD].paramValue);
    release();
    return 0;
}

// ---- Child logs ----

void openChildLog(const char *ident, const char *dir, int toStderr, char **mask) {
    const bool jex = ident != nullptr && strcmp(ident, "jex") == 0;

    const char *v = osInvokerEnv_("DYN_DBG_LOGCLASS");
    // The parent writes the word as a number that may exceed INT_MAX (bit 31);
    // keep its 32 bits.
    if (isSet(v)) logclass = static_cast<int>(static_cast<unsigned int>(strtoll(v, nullptr, 10)));
    v = osInvokerEnv_("DYN_DBG_LOGCLASSARRAY");
    if (isSet(v)) getLogClass_(v, nullptr);
    v = osInvokerEnv_("DYN_DBG_LOGLEVEL");
    if (isSet(v) && mask != nullptr) putMaskLevel(decimalClamped(v), mask);

    std::string name;
    v = osInvokerEnv_("DYN_DBG_LOGFILENAME");
    if (isSet(v)) {
        name = v;
        if (!jex) name += "c";
        if (name.size() > kChildLogNameArea - 1) name.resize(kChildLogNameArea - 1);
    } else if (ident != nullptr) {
        name = ident;
    }

    v = osInvokerEnv_("DYN_DBG_LOGDIR");
    const char *logdir = isSet(v) ? v : dir;
    const char *logmask = (toStderr != 0 && jex) ? "LOG_DEBUG" : (mask != nullptr ? *mask : nullptr);
    vq_openlog(name.c_str(), logdir, toStderr, logmask);
}

void cleanDynDbgEnv(void) {
    static const char *const kVars[] = {"DYN_DBG_LOGCLASS", "DYN_DBG_LOGCLASSARRAY", "DYN_DBG_LOGLEVEL",
                                        "DYN_DBG_LOGDIR", "DYN_DBG_LOGFILENAME"};
    for (const char *var : kVars)
        if (getenv(var) != nullptr) putEnv(var, "");
}

// ---- Settings as texts ----

void _putMaskLevel(int level, char **text) {
    static const char *const kNames[] = {"LOG_DEBUG", "LOG_DEBUG1", "LOG_DEBUG2", "LOG_DEBUG3"};
    if (text == nullptr || level < 0 || level > 3) return;
    replaceText(text, kNames[level]);
}

void putMaskLevel(int level, char **text) { _putMaskLevel(level, text); }

void putTimeLevel(int level, char **text) {
    if (text == nullptr || level < 1 || level > 5) return;
    replaceText(text, std::to_string(level).c_str());
}

void putLogClass(int word, char **text) {
    if (text == nullptr || word < 0) return;
    char work[1024] = "";
    for (const ClassName &c : kClassNames) {
        if ((word & c.bit) == 0) continue;
        vq_strcat(work, sizeof work, c.name);
        vq_strcat(work, sizeof work, " ");
    }
    replaceText(text, work);
}

// ---- The version option ----

void vq_checkOptionV_2(int argc, char **argv, const char *banner) {
    if (argv != nullptr && argv[0] != nullptr) {
        const char *slash = twc_strrchr(argv[0], '/');
        putEnv("VQD_INVOKE_CMD", slash != nullptr ? slash + 1 : argv[0]);
    }
    if (argc > 1 && argv != nullptr && argv[1] != nullptr && strcmp(argv[1], "-V") == 0) {
        if (banner != nullptr) fputs(banner, stderr);
        exit(0);
    }
}

// ---- Virtual cluster ----

int vcHostmapLookup_(FILE *fp, const char *host, int *count) {
    if (fp == nullptr || host == nullptr) return -1;
    char *line;
    while ((line = getNextLine_(fp, 1)) != nullptr) {
        char *cursor = line;
        const char *first = getNextWord_(&cursor);
        if (first == nullptr || strcmp(first, host) != 0) continue;
        const char *second = getNextWord_(&cursor);
        if (second == nullptr) return 0;
        if (count != nullptr) *count = decimalClamped(second);
        return 1;
    }
    return -1;
}

void startVirtualClusterDaemons(const char *daemon, char **argv, int argc, int debug) {
    if (daemon == nullptr) return;
    if (argv == nullptr || argc < 0) argc = 0;
    for (int i = 0; i < argc; ++i) {
        if (argv[i] == nullptr) {
            argc = i;
            break;
        }
    }

    if (virtualCluster == 1) {
        openVirtualLog(daemon, debug);
        logRunning(daemon);
        return;
    }

    const char *confDir = gp(rukEnabled ? GP_RUK_CONFDIR : GP_VQD_CONFDIR);
    FILE *fp = nullptr;
    if (confDir != nullptr) {
        std::string path = std::string(confDir) + "/hostmap";
        // Close-on-exec: the daemons started below must not inherit it.
        fp = osFopenRegular_(path.c_str());
    } else {
        errno = ENOENT;
    }
    if (fp == nullptr) {
        vq_syslog(LOG_DEBUG, "%s VIRTUAL daemon running in virtualCluster but hostmap file not found %m",
                  kVcRoutine);
        return;
    }

    replaceVqdByRuk(&genParams_[GP_VQD_KIO_PORT].paramValue, &genParams_[GP_RUK_KIO_PORT].paramValue);
    const long basePort = decimalClamped(gp(GP_RUK_KIO_PORT));
    const bool ruk = isRukMode() != 0;
    const char *serverDir = gp(ruk ? GP_RUK_SERVERDIR : GP_VQD_SERVERDIR);
    const std::string program = std::string(serverDir != nullptr ? serverDir : "") + "/" + daemon;

    const char *me = vq_getmyhostname2();
    std::string host = me != nullptr ? me : "";
    int count = 0;
    const int found = me != nullptr ? vcHostmapLookup_(fp, host.c_str(), &count) : -1;
    if (found < 0 && ferror(fp)) {
        vq_syslog(LOG_DEBUG, "%s VIRTUAL daemon running in virtualCluster but hostmap file cannot be read %m",
                  kVcRoutine);
        fclose(fp);
        return;
    }
    fclose(fp);
    if (found < 0) return;
    if (found == 0) {
        vq_syslog(LOG_DEBUG, "%s: VIRTUAL Found myself in hostmap file but no daemons to start up", kVcRoutine);
        return;
    }

    virtualCluster = 1;
    free(myVirtualHostname);
    myVirtualHostname = strdup((host + ":" + std::to_string(basePort)).c_str());
    openVirtualLog(daemon, 0);
    logRunning(daemon);

    if (serverDir == nullptr) return;  // no program to start
    for (int i = 1; i <= count; ++i) {
        const long port = basePort + 10L * i;
        if (port > kMaxPort) break;
        startOneDaemon(program.c_str(), argv, argc, host.c_str(), port);
    }
}

// ---- Plug-in path ----

int getPluginLib(const char *list, char *buf, int size) {
    if (list == nullptr || buf == nullptr || size < 1) return -1;
    char *copy = strdup(list);
    if (copy == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kMsgSet, 1, "%s: %s() failed."), "getPluginLib()", "strdup");
        return -1;
    }
    int rc = -1;
    char *piece = copy;
    while (piece != nullptr) {
        char *colon = strchr(piece, ':');
        if (colon != nullptr) *colon = '\0';
        while (isspace(static_cast<unsigned char>(*piece))) ++piece;
        size_t n = strlen(piece);
        while (n > 0 && isspace(static_cast<unsigned char>(piece[n - 1]))) piece[--n] = '\0';
        struct stat sb;
        if (n > 0 && stat(piece, &sb) == 0) {
            mystrncpy(buf, piece, size);
            rc = 0;
            break;
        }
        piece = colon != nullptr ? colon + 1 : nullptr;
    }
    if (rc != 0) buf[0] = '\0';
    free(copy);
    return rc;
}

void resetLogSetup_(void) {
    virtualCluster = 0;
    free(myVirtualHostname);
    myVirtualHostname = nullptr;
}
