// Environment files and the parameter tables: see env_file.h.
#include "base/conf/env_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "base/conf/conf_from_kio.h"
#include "base/conf/line_reader.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"

// The general parameters, with a null value until one is set. Code reaches entries by GP_ index,
// as in genParams_[GP_VQD_ENABLE_RUK], so a new key must stand at the place of its index. Values
// are owned heap copies that cleanupConfParams4Base frees; never store a literal here.
confParamEnt genParams_[] = {
    {"VQD_CONFDIR", nullptr},
    {"VQD_SERVERDIR", nullptr},
    {"VQD_KIO_DEBUG", nullptr},
    {"VQD_JEX_DEBUG", nullptr},
    {"VQD_STRIP_DOMAIN", nullptr},
    {"VQD_KIO_PORT", nullptr},
    {"VQD_JEX_PORT", nullptr},
    {"VQD_LOG_MASK", nullptr},
    {"VQD_SERVER_HOSTS", nullptr},
    {"VQD_AFS_CELLNAME", nullptr},
    {"VQD_KRB_SERVICE", nullptr},
    {"VQD_KRB_SRVTAB_FILE", nullptr},
    {"VQD_AUTH", nullptr},
    {"VQD_USE_HOSTEQUIV", nullptr},
    {"VQD_ID_PORT", nullptr},
    {"VQD_DCE_KEYFILE", nullptr},
    {"VQD_DCE_PRINCIPAL", nullptr},
    {"VQD_JEX_TIMEOUT", nullptr},
    {"VQD_API_CONNTIMEOUT", nullptr},
    {"VQD_API_RECVTIMEOUT", nullptr},
    {"VQD_AM_OPTIONS", nullptr},
    {"VQD_TMPDIR", nullptr},
    {"VQD_LOGDIR", nullptr},
    {"VQD_CLUSTER_ID", nullptr},
    {"VQD_DB_HOST", nullptr},
    {"VQD_EVENT_RECEIVER", nullptr},
    {"VQD_EVENT_PROGRAM", nullptr},
    {"VQD_SECUREDIR", nullptr},
    {"VQD_DHCP_ENV", nullptr},
    {"VQD_SYMBOLIC_LINK", nullptr},
    {"VQD_MASTER_LIST", nullptr},
    {"VQD_MLS_LOG", nullptr},
    {"VQD_ULDB_DOMAIN", nullptr},
    {"VQD_ENABLE_CSA", nullptr},
    {"VQD_INTERACTIVE_STDERR", nullptr},
    {"VQD_USER_DOMAIN", nullptr},
    {"VQD_LOG_MASK_WIN", nullptr},
    {"VQD_USE_QWM", nullptr},
    {"VQD_FL_NON_PRIVILEGED_PORTS", nullptr},
    {"VQD_GET_CONF", nullptr},
    {"VQD_GETCONF_MAX", nullptr},
    {"VQD_SECURE_COMM", nullptr},
    {"VQD_DEBUG_KIO", nullptr},
    {"VQD_TIME_KIO", nullptr},
    {"VQD_RSH", nullptr},
    {"VQD_STRICT_CHECKING", nullptr},
    {"VQD_FL_ALLOW_ADDRESS_MAPPING", nullptr},
    {"VQD_HOST_NET_FILTER", nullptr},
    {"VQD_DT_CLUSTER_WINDOW", nullptr},
    {"VQD_DT_CLUSTER_EVALUATE_INTERVAL", nullptr},
    {"VQD_NON_PRIVILEGED_PORTS", nullptr},
    {"VQD_USE_PWD_WIN", nullptr},
    {"VQD_LOGDIR_USE_WIN_REG", nullptr},
    {"VQD_SLURM_TMPDIR", nullptr},
    {"VQD_HOST_CACHE_DISABLE", nullptr},
    {"VQD_SHIFT_JIS_INPUT", nullptr},
    {"RUK_CONFDIR", nullptr},
    {"RUK_SERVERDIR", nullptr},
    {"RUK_KIO_DEBUG", nullptr},
    {"RUK_STRIP_DOMAIN", nullptr},
    {"RUK_KIO_PORT", nullptr},
    {"RUK_LOG_MASK", nullptr},
    {"RUK_MASTER_LIST", nullptr},
    {"RUK_KIO_CONNTIMEOUT", nullptr},
    {"RUK_KIO_RECVTIMEOUT", nullptr},
    {"RUK_TMPDIR", nullptr},
    {"RUK_LOGDIR", nullptr},
    {"RUK_CLUSTER_ID", nullptr},
    {"RUK_GET_CONF", nullptr},
    {"RUK_GETCONF_MAX", nullptr},
    {"RUK_DEBUG_KIO", nullptr},
    {"RUK_TIME_KIO", nullptr},
    {"RUK_PREFERRED_IP_MASK", nullptr},
    {"RUK_VQD_CONFDIR", nullptr},
    {"RUK_VQD_ENVDIR", nullptr},
    {"RUK_HOST_CACHE_DISABLE", nullptr},
    {"RUK_RSH", nullptr},
    {"VQD_DUALSTACK_PREFER_IPV6", nullptr},
    {"VQD_HOST_CACHE_PTTL", nullptr},
    {"VQD_HOST_CACHE_NTTL", nullptr},
    {"RUK_DUALSTACK_PREFER_IPV6", nullptr},
    {"RUK_HOST_CACHE_PTTL", nullptr},
    {"RUK_HOST_CACHE_NTTL", nullptr},
    {"VQD_LINUX_LEGACY_ACCT", nullptr},
    {"RUK_DHCP_ENV", nullptr},
    {"RUK_ENABLE_SUPPORT_IPV6", nullptr},
    {"VQD_ENABLE_SUPPORT_IPV6", nullptr},
    {"VQD_DT_CLUSTER_DISPATCH_WINDOW_ENH", nullptr},
    {"VQD_RUK_ENVDIR", nullptr},
    {"VQD_UNIT_FOR_LIMITS", nullptr},
    {"SIMU_LARGE_MEMINFO_FILE", nullptr},
    {"SIMU_LARGE_WTMINFO_MULTIPLIED_BY", nullptr},
    {"VQD_GETPASSWD_RETRY_COUNT", nullptr},
    {"RUK_LOGDIR_USE_WIN_REG", nullptr},
    {"VQD_LOAD_USER_PROFILE", nullptr},
    {"VQD_IO_TIMEOUT", nullptr},
    {"VQD_KIO_API_NTRIES", nullptr},
    {"RUK_SIMPLIFIED_WEM", nullptr},
    {"VQD_TIOS_PORT_RANGE", nullptr},
    {"RUK_PREDEFINED_RESOURCES", nullptr},
    {"VQD_ENABLE_RUK", nullptr},
    {"VQD_STRICT_RESREQ", nullptr},
    {"RUK_EXEC_PASSWORD_CIPHER", nullptr},
    {"VQD_EXEC_PASSWORD_CIPHER", nullptr},
    {"RUK_ENABLE_AUTO_DAEMON_SHUTDOWN", nullptr},
    {"DAEMON_SHUTDOWN_DELAY", nullptr},
    {"VQD_CRAY_PS_CLIENT", nullptr},
    {"RUK_LOGFILE_OWNER", nullptr},
    {"VQD_LOGFILE_OWNER", nullptr},
    {"RUK_TMPDIR_USE_WIN_REG", nullptr},
    {"VQD_TMPDIR_USE_WIN_REG", nullptr},
    {"VQD_SIMULATION", nullptr},
    {"VQD_JOB_PROC_CHKINTERVAL", nullptr},
    {"VQD_SIMU_DISABLE_AUTODNS", nullptr},
    {"VQB_UPPERCASE_DOMAIN_NAME", nullptr},
    {"VQD_SAVE_OLD_FORMAT_PASSWD", nullptr},
    {"VQD_PASSWD_DIR", nullptr},
    {"VQD_REMOTE_COPY_CMD", nullptr},
    {"VQD_WTM_LINUX_ENHANCE", nullptr},
    {"VQD_WINDOWS_HOST_TYPES", nullptr},
    {"VQD_WTM_REDHAT_LINUX_ENHANCE", nullptr},
    {"VQD_REG_HOSTCACHE", nullptr},
    {"VQB_SHAREDIR", nullptr},
    {"VQD_NON_SHARED_SERVERS", nullptr},
    {"VQD_VC_CONFDIR", nullptr},
    {"VQD_HVMGR_INSTALL_DIR", nullptr},
    {"VQD_VC_TIMEOUT", nullptr},
    {"VQD_PROCESS_TRACKING", nullptr},
    {"VQD_LINUX_CGROUP_ACCT", nullptr},
    {"VQD_WIN_USE_THREAD_TOKEN", nullptr},
    {"VQD_GETPWNAM_RETRY", nullptr},
    {"VQB_RESOURCE_ENFORCE", nullptr},
    {"VQB_FANOUT_TIMEOUT_PER_LAYER", nullptr},
    {"VQB_CGROUP_MEM_INCLUDE_CACHE", nullptr},
    {"VQB_CGROUP_MEMSWAP_USAGE", nullptr},
    {nullptr, nullptr},
};
// Compares the number of entries only; two keys in swapped order still pass, so check the order by
// hand.
static_assert(sizeof(genParams_) / sizeof(genParams_[0]) == GP_COUNT + 1,
              "genParams_ must hold GP_COUNT keys and the end entry");

// Same layout and ownership as genParams_.
confParamEnt sudoParams_[] = {
    {"VQD_STARTUP_USERS", nullptr},
    {"VQD_STARTUP_PATH", nullptr},
    {"VQB_PRE_POST_EXEC_USER", nullptr},
    {"VQD_EWRAP_USER", nullptr},
    {"VQD_IDGATE_USER", nullptr},
    {"VQD_IDGATE_KEY", nullptr},
    {"VQD_LOAD_PLUGINS", nullptr},
    {"VQB_PRE_POST_EXEC_LABEL", nullptr},
    {"RUK_STARTUP_USERS", nullptr},
    {"RUK_STARTUP_PATH", nullptr},
    {"VQD_AUDIT_ENABLE", nullptr},
    {"VQD_AUDIT_DIR", nullptr},
    {"VQD_RUK_ADMIN_USER", nullptr},
    {"VQD_RUK_ADMIN_PASSWD", nullptr},
    {"RUK_STARTUP_ALTERNATE_PATHS", nullptr},
    {nullptr, nullptr},
};
static_assert(sizeof(sudoParams_) / sizeof(sudoParams_[0]) == SP_COUNT + 1,
              "sudoParams_ must hold SP_COUNT keys and the end entry");

char *vqTmpDir_ = nullptr;
// Line of the first bad line in the file read last, or 0; readfileconfenv resets it for each file
// that it opens and accepts.
int errLineNum_ = 0;
// Written only when an environment file cannot be opened; a later success does not clear it, so
// read it together with the error code.
char confFullPath[256] = "";
// The errno of a failed open of "vqd.conf"; goes back to 0 once "ruk.conf" has been read.
int errOfOpenVqdConf = 0;
// Turned off by VQD_ENABLE_RUK=n. No function below turns it on again, so later reads leave out
// the RUK files too.
int rukEnabled = 1;

namespace {

// The RUK_ keys that "vqd.conf" may set; every other RUK_ key read from it
// is dropped again.
const char *const vqdRukParams[] = {
    "RUK_PREDEFINED_RESOURCES",
    "RUK_WORKDIR",
    "RUK_DAEMONS_CPUS",
    "RUK_DEFINE_NCPUS",
    "RUK_SLAVE_CTRL_REMOTE_HOST",
    "RUK_WTM_SWAP_REPORT",
    "RUK_DISABLE_UNRESOLVABLE_HOST",
    "RUK_ESKIO_TIMEOUT",
    "RUK_ENABLE_AUTO_DAEMON_SHUTDOWN",
};

// Keys of the batch library's job packing that its start-up keeps away from
// the environment while VQB_INTERNAL_DISABLE_PACK_ENV is set.
const char *const packEnvKeys[] = {"VQB_PACK_MESIFT", "VQB_MAX_PACK_JOBS",
                                   "VQB_PACK_SKIP_ERROR"};

// Size of the buffers environment-file paths are built in: a longer path is
// a failed open, never a shortened one.
constexpr size_t kPathBufSize = 256;
// Size of parseLine's key and value buffers; a line of kLineBufSize - 1
// characters or more is refused.
constexpr size_t kLineBufSize = 4096;

// What the functions below share between calls: the mode switches, the two cached paths and the
// buffers that parseLine hands out. There is one instance without a lock, so these functions must
// not run in two threads at once.
struct EnvFileState {
    int rukModeFlag = 0;
    int initenvMode = 0;
    int calledByVqReadconfenv = 0;
    char *vqdConfPath = nullptr;  // cached, found once
    char *rukConfPath = nullptr;
    // parseLine returns pointers into these two buffers, and the next parsed line overwrites them.
    char keyBuf[kLineBufSize] = "";
    char valueBuf[kLineBufSize] = "";

    // Forgets the cached paths (the clean-up of free4initVar).
    void resetPaths() {
        // Pointers handed out by the two path functions end here; the null makes the next call
        // search again.
        free(vqdConfPath);
        vqdConfPath = nullptr;
        free(rukConfPath);
        rukConfPath = nullptr;
    }
};

EnvFileState st;

// Unlike isspace, the result does not depend on the locale, and a negative char is a valid
// argument.
bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool startsWith(const char *s, const char *prefix) {
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

bool fileExists(const std::string &path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0;
}

// With no vqSysConfDir_, "vqd.conf" becomes "/etc/vqd.conf".
std::string sysConfPath(const char *name) {
    return std::string(vqSysConfDir_ ? vqSysConfDir_ : "/etc") + "/" + name;
}

// Stores the path of a file that failed to open in confFullPath; a path that
// does not fit is shortened visibly ("...") so it is never taken for another.
void setConfFullPath(const std::string &path) {
    // Strictly less, to leave room for the terminating null: 255 characters still fit whole.
    if (path.size() < sizeof(confFullPath)) {
        memcpy(confFullPath, path.c_str(), path.size() + 1);
        return;
    }
    // 256 - 4 keeps 252 characters; the three dots and the terminating null fill the last 4 bytes.
    const size_t keep = sizeof(confFullPath) - 4;
    memcpy(confFullPath, path.c_str(), keep);
    memcpy(confFullPath + keep, "...", 4);
}

// An entry set to "" counts as having a value, since only the pointer is tested.
bool tableHasValues(const confParamEnt *table) {
    if (table == nullptr) return false;
    for (const confParamEnt *e = table; e->paramName != nullptr; e++)
        if (e->paramValue != nullptr) return true;
    return false;
}

// Null stands both for an unknown key and for a key without a value. The text still belongs to the
// table.
const char *tableValue(const confParamEnt *table, const char *key) {
    if (table == nullptr) return nullptr;
    for (const confParamEnt *e = table; e->paramName != nullptr; e++)
        if (strcmp(e->paramName, key) == 0) return e->paramValue;
    return nullptr;
}

bool isVqdRukParam(const char *key) {
    for (const char *k : vqdRukParams)
        if (strcmp(k, key) == 0) return true;
    return false;
}

// Frees the values of the RUK_ keys that "vqd.conf" may not set.
void dropForeignRukKeys(confParamEnt *table) {
    if (table == nullptr) return;
    for (confParamEnt *e = table; e->paramName != nullptr; e++) {
        // RUK_LOGDIR is freed here, while RUK_PREDEFINED_RESOURCES is on the list and stays; VQD_
        // keys are not concerned.
        if (e->paramValue != nullptr && startsWith(e->paramName, "RUK_") &&
            !isVqdRukParam(e->paramName)) {
            free(e->paramValue);
            e->paramValue = nullptr;
        }
    }
}

// The stream buffer a sudoers file is read through.
struct SecretStreamBuf {
    char bytes[BUFSIZ];
};

// Wipes what parsing a line left in the parser's and the line reader's
// buffers.
void wipeParsed() {
    // explicit_bzero, because a plain memset of memory that is not read again may be optimised
    // away.
    explicit_bzero(st.valueBuf, sizeof st.valueBuf);
    wipeLineWords_();
}

// Overwrites the stack below the caller, where the frames of the parser and
// the line reader left pieces of the lines they handled.
[[gnu::noinline]] void wipeStackBelow() {
    // The function must stay a real call: only then does this array lie over the frames of calls
    // that have returned. Inlined, it would be part of the caller's own frame.
    char room[16384];
    explicit_bzero(room, sizeof room);
}

// Reads one sudoers file for readconfenv_; returns the vqerrno of a failed
// read, or 0.
int readSudoersFile(confParamEnt *first, confParamEnt *second, const std::string &path,
                    const char *skipPrefix) {
    // The code is fetched at once, because readconfenv_ may read a second file that changes
    // vqerrno.
    if (readfileconfenv(first, second, path.c_str(), skipPrefix) < 0) return vqerrno;
    return 0;
}

}  // namespace

void setRukMode(void) { st.rukModeFlag = 1; }
void unsetRukMode(void) { st.rukModeFlag = 0; }
// Once rukEnabled is 0 the result is 0, even with the flag still set.
int isRukMode(void) { return st.rukModeFlag && rukEnabled; }

// Holds for one read: readconfenv_ clears the mode on entry, so set it directly before each
// start-up read.
void setInitenvMode(int on) { st.initenvMode = on ? 1 : 0; }
int isInitenvMode(void) { return st.initenvMode; }
// Tells readconfenv_ to look for VQD_ENABLE_RUK in its first table instead of genParams_.
void setCallByvq_readconfenv(int on) { st.calledByVqReadconfenv = on ? 1 : 0; }
int isCalledByvq_readconfenv(void) { return st.calledByVqReadconfenv; }

int matchEnv(const char *key, const confParamEnt *table) {
    if (key == nullptr || table == nullptr) return 0;
    for (const confParamEnt *e = table; e->paramName != nullptr; e++)
        if (strcmp(e->paramName, key) == 0) return 1;
    return 0;
}

// A result of 1 means that memory did not run out, not that something was stored: an unknown key,
// a null table and a value kept because override is 0 all give 1. Only a failed copy gives 0, with
// vqerrno 23.
int setConfEnvOv(const char *key, const char *value, confParamEnt *table, int override) {
    if (key == nullptr || table == nullptr) return 1;
    for (confParamEnt *e = table; e->paramName != nullptr; e++) {
        if (strcmp(e->paramName, key) != 0) continue;
        if (e->paramValue != nullptr && !override) return 1;
        // Copied before the old value is freed, so a failure keeps the old value, and value may
        // even point to it. A null value is stored as "".
        char *copy = putstr_(value ? value : "");
        if (copy == nullptr) {
            vqerrno = 23;
            return 0;
        }
        free(e->paramValue);
        // No break here: a key listed twice in the table gets a copy of its own in each entry.
        e->paramValue = copy;
    }
    return 1;
}

// Overrides, so the last of several lines with the same key wins.
int setConfEnv(const char *key, const char *value, confParamEnt *table) {
    return setConfEnvOv(key, value, table, 1);
}

int setConfEnv2(const char *key, const char *value, confParamEnt *table) {
    // A null table means genParams_ here, whereas setConfEnv stores nothing for it.
    return setConfEnvOv(key, value, table ? table : genParams_, 1);
}

// Splits "KEY=value" into the two module buffers. Blanks may stand before the key but not beside
// the '=': "A=b" and "A=" are accepted, while "A =b", "A= b" and "A=b c" fail with vqerrno 68. The
// results hold until the next call.
int parseLine(char *line, char **key, char **value) {
    if (line == nullptr || key == nullptr || value == nullptr) {
        vqerrno = 68;
        return -1;
    }
    // The longest line accepted has 4094 characters. Key and value are parts of the line, so each
    // fits its buffer.
    if (strlen(line) >= kLineBufSize - 1) {
        vqerrno = 25;
        return -1;
    }

    char *p = line;
    while (isWhite(*p)) p++;
    char *wordEnd = p;
    while (*wordEnd != '\0' && !isWhite(*wordEnd)) wordEnd++;
    // Searched in the first word only, so a '=' further along is not taken for the separator. The
    // first one counts: "A=b=c" has the key "A". A line such as "=x" gives an empty key, which no
    // table entry matches.
    char *eq = static_cast<char *>(memchr(p, '=', static_cast<size_t>(wordEnd - p)));
    if (eq == nullptr) {
        vqerrno = 68;
        return -1;
    }
    const size_t keyLen = static_cast<size_t>(eq - p);  // < kLineBufSize by the test above
    memcpy(st.keyBuf, p, keyLen);
    st.keyBuf[keyLen] = '\0';

    char *cursor = eq + 1;
    if (isWhite(*cursor)) {
        vqerrno = 68;
        return -1;
    }
    // Handled apart, because at the end of the line the value reader returns null, which is an
    // error below.
    if (*cursor == '\0') {
        st.valueBuf[0] = '\0';
    } else {
        // Cleared so that, after a null result, a non-zero vqerrno is the reader's own error;
        // without one the line counts as malformed.
        vqerrno = 0;
        char *v = getNextValueQ_(&cursor, '"', '"');
        if (v == nullptr) {
            if (vqerrno == 0) vqerrno = 68;
            return -1;
        }
        // The value is taken from the line, so it fits; bound the copy anyway.
        mystrncpy(st.valueBuf, v, sizeof st.valueBuf);
        if (getNextWord_(&cursor) != nullptr) {
            vqerrno = 68;
            return -1;
        }
    }
    *key = st.keyBuf;
    *value = st.valueBuf;
    return 0;
}

// Stores the file's known keys in both tables; either table may be null. A bad line does not stop
// the reading: the good lines after it are stored, and the first error is reported at the end.
// After -1 the tables may therefore hold new values.
int readfileconfenv(confParamEnt *first, confParamEnt *second, const char *path,
                    const char *skipPrefix) {
    if (path == nullptr) return -1;

    // Decides three things below: the error code of a failed read (93 instead of 24), the check of
    // owner and mode, and the wiping.
    const bool sudoers = sysConfPath("ruk.sudoers") == path || sysConfPath("vqd.sudoers") == path;
    FILE *fp = osFopenRegular_(path);
    if (fp == nullptr) {
        vqerrno = sudoers ? 93 : 24;
        return -1;
    }
    // A sudoers file holds passwords: it is read through a stream buffer of
    // our own, and that buffer, each line and what the parser and the line
    // reader kept of it are wiped, so that the values copied into the tables
    // are the only copies left.
    SecretStreamBuf secretBuf;
    // setvbuf has to come before the first read, and the buffer must outlive the stream, which is
    // why secretBuf belongs to the whole function.
    if (sudoers) setvbuf(fp, secretBuf.bytes, _IOFBF, sizeof secretBuf.bytes);
    // Each return after the open goes through here. fclose comes first, since the stream may use
    // secretBuf until then; vqerrno is set after the call, so nothing done here can replace it.
    auto closeFile = [&] {
        fclose(fp);
        if (sudoers) {
            explicit_bzero(secretBuf.bytes, sizeof secretBuf.bytes);
            wipeParsed();
            wipeStackBelow();
        }
    };
    if (sudoers) {
        // The sudoers files give root's powers away: only a file that root
        // owns and nobody else may read or write is taken.
        struct stat sb;
        // Asks the open file, not the path, so the file checked is the one read even if the path
        // is replaced in between.
        if (fstat(fileno(fp), &sb) < 0) {
            closeFile();
            vqerrno = 93;
            return -1;
        }
        // 077 covers all group and other bits: mode 0600 passes, 0640 and 0604 give vqerrno 94.
        if (sb.st_uid != 0 || (sb.st_mode & 077) != 0) {
            closeFile();
            vqerrno = 94;
            return -1;
        }
    }

    errLineNum_ = 0;
    int lineNum = 0;
    int firstErr = 0;
    char *line;
    while ((line = getNextLineC_(fp, &lineNum, 1)) != nullptr) {
        // The destructor runs at the end of each pass, including continue and return. key and
        // value point into the wiped buffer, so they must not be used after the pass.
        struct WipeLine {
            bool on;
            ~WipeLine() {
                if (on) wipeParsed();
            }
        } wipeLine{sudoers};
        char *key;
        char *value;
        if (parseLine(line, &key, &value) < 0) {
            // Later errors do not replace the first one or its line number.
            if (firstErr == 0) {
                firstErr = vqerrno;
                errLineNum_ = lineNum;
            }
            continue;
        }
        // Tested before the tables are consulted: with "VQD_", a VQD_LOGDIR line in "ruk.conf"
        // cannot replace the value from "vqd.conf". Such a line must still parse, or it counts as
        // an error.
        if (skipPrefix != nullptr && startsWith(key, skipPrefix)) continue;
        // Keys in neither table are passed over without an error.
        if (!matchEnv(key, first) && !matchEnv(key, second)) continue;
        if (!setConfEnv(key, value, first) || !setConfEnv(key, value, second)) {
            closeFile();
            vqerrno = 23;
            return -1;
        }
    }
    // This and the stream's error flag are fetched before closeFile, after which the stream is
    // gone.
    const int readErr = vqerrno;
    // A file that could not be read to its end is one that cannot be read.
    const bool unreadable = ferror(fp) != 0;
    closeFile();
    // Goes before a parse error: a file not read to its end matters more than one bad line in it.
    if (unreadable) {
        vqerrno = sudoers ? 93 : 24;
        return -1;
    }
    if (readErr == 23) {  // the line reader ran out of memory
        vqerrno = 23;
        return -1;
    }
    if (firstErr != 0) {
        vqerrno = firstErr;
        return -1;
    }
    return 0;
}

// Looks in the invoker's VQD_ENVDIR, then in directory, then in the system directory. The last is
// taken untested, so a missing file shows only when it is opened. The first result is cached:
// later calls ignore directory until free4initVar. *pathOut points into the cache and must not be
// freed.
int getVqdConfPath_(const char *directory, char **pathOut) {
    if (st.vqdConfPath == nullptr) {
        std::string path;
        const char *envDir = osInvokerEnv_("VQD_ENVDIR");
        if (envDir != nullptr && fileExists(std::string(envDir) + "/vqd.conf"))
            path = std::string(envDir) + "/vqd.conf";
        else if (directory != nullptr && fileExists(std::string(directory) + "/vqd.conf"))
            path = std::string(directory) + "/vqd.conf";
        else
            path = sysConfPath("vqd.conf");
        st.vqdConfPath = putstr_(path.c_str());
        if (st.vqdConfPath == nullptr) {
            vqerrno = 23;
            return -1;
        }
    }
    if (pathOut != nullptr) *pathOut = st.vqdConfPath;
    return 0;
}

int getRukConfPath_(const char *directory, char **pathOut) {
    if (st.rukConfPath == nullptr) {
        std::string path;
        // In order of preference. The third entry comes from "vqd.conf", so that file has to be
        // read into genParams_ before this search runs, as readconfenv_ does.
        const char *candidates[] = {osInvokerEnv_("RUK_ENVDIR"), osInvokerEnv_("RUK_CONFDIR"),
                                    genParams_[GP_VQD_RUK_ENVDIR].paramValue, directory};
        for (const char *dir : candidates) {
            if (dir != nullptr && fileExists(std::string(dir) + "/ruk.conf")) {
                path = std::string(dir) + "/ruk.conf";
                break;
            }
        }
        if (path.empty()) path = sysConfPath("ruk.conf");
        st.rukConfPath = putstr_(path.c_str());
        if (st.rukConfPath == nullptr) {
            vqerrno = 23;
            return -1;
        }
    }
    if (pathOut != nullptr) *pathOut = st.rukConfPath;
    return 0;
}

// Reads the sudoers files when place is the path of one, else "vqd.conf" and then "ruk.conf". That
// order is needed, because "vqd.conf" can switch the second file off or name its directory.
// Outside start-up mode, place "/a" gives "/a/vqd.conf", and in ruk mode "/a/ruk.conf" as well.
int readconfenv_(confParamEnt *first, confParamEnt *second, const char *place) {
    // Taken and cleared ahead of every return, so the mode cannot carry over to the next call.
    const int fromStartup = st.initenvMode;
    st.initenvMode = 0;
    // Both tables must be empty, or the call fails with vqerrno 3; for the tables of this module,
    // run cleanupConfParams4Base before reading again.
    if (tableHasValues(first) || tableHasValues(second)) {
        vqerrno = 3;
        return -1;
    }

    // The sudoers case: problems show only in vqerrno, never in the result.
    const std::string rukSudoers = sysConfPath("ruk.sudoers");
    const std::string vqdSudoers = sysConfPath("vqd.sudoers");
    if (place != nullptr && (rukSudoers == place || vqdSudoers == place)) {
        int err = 0;
        // Naming the ruk file reads both. Each read skips the other family's prefix, so neither
        // file can overwrite the other's keys. If both fail, the error of the vqd file is the one
        // kept.
        if (rukSudoers == place) {
            if (rukEnabled) err = readSudoersFile(first, second, rukSudoers, "VQD_");
            const int vqdErr = readSudoersFile(first, second, vqdSudoers, "RUK_");
            if (vqdErr != 0) err = vqdErr;
        } else {
            err = readSudoersFile(first, second, vqdSudoers, "RUK_");
        }
        // A successful read clears vqerrno; keep the problem of either file
        // visible.
        if (err != 0) vqerrno = err;
        return 0;
    }

    // The environment case.
    std::string vqdPath;
    // At start-up, place is only one candidate of the cached search; otherwise it is the directory
    // itself and nothing is cached.
    if (fromStartup || place == nullptr) {
        char *cached;
        if (getVqdConfPath_(place, &cached) < 0) return -1;
        vqdPath = cached;
    } else {
        vqdPath = std::string(place) + "/vqd.conf";
    }

    int vqdResult;
    // 255 characters still pass; a path of 256 is treated as a failed open.
    if (vqdPath.size() >= kPathBufSize) {
        vqerrno = 24;
        errOfOpenVqdConf = ENAMETOOLONG;
        vqdResult = -1;
    } else {
        // Cleared so that an older errno is not recorded as the cause of a failed open.
        errno = 0;
        vqdResult = readfileconfenv(first, second, vqdPath.c_str(), nullptr);
        if (vqdResult < 0 && vqerrno == 24) errOfOpenVqdConf = errno;
    }
    // Kept now, since the choice between a fatal and a tolerated error comes only after further
    // calls.
    const int vqdErr = vqerrno;

    const char *enableRuk = isCalledByvq_readconfenv()
                                ? tableValue(first, "VQD_ENABLE_RUK")
                                : genParams_[GP_VQD_ENABLE_RUK].paramValue;
    // Only "n" or "N" switches it off; "no", an empty value or a missing key changes nothing.
    if (enableRuk != nullptr && strcasecmp(enableRuk, "n") == 0) rukEnabled = 0;

    // Must run before "ruk.conf" is read, because afterwards the RUK_ values of the two files
    // could not be told apart.
    dropForeignRukKeys(first);
    dropForeignRukKeys(second);

    if (vqdResult < 0) {
        // Ruk mode can do without "vqd.conf", so a failed open (24) is passed over; a bad line
        // (68) is still fatal. With VQD_ENABLE_RUK=n found above, isRukMode is already 0 here.
        if (!(isRukMode() && vqdErr == 24)) {
            if (vqdErr == 24) setConfFullPath(vqdPath);
            vqerrno = vqdErr;
            return -1;
        }
    }

    if (rukEnabled) {
        std::string rukPath;
        // Only in ruk mode does place name the directory of "ruk.conf"; otherwise it is the last
        // candidate of the search.
        if (!fromStartup && place != nullptr && isRukMode()) {
            rukPath = std::string(place) + "/ruk.conf";
        } else {
            char *cached;
            if (getRukConfPath_(place, &cached) < 0) return -1;
            rukPath = cached;
        }
        int rukResult;
        if (rukPath.size() >= kPathBufSize) {
            vqerrno = 24;
            rukResult = -1;
        } else {
            rukResult = readfileconfenv(first, second, rukPath.c_str(), "VQD_");
        }
        if (rukResult < 0) {
            // Separate codes tell the caller which file failed: a bad line is 68 in "vqd.conf" but
            // 115 in "ruk.conf". Lack of memory, 23, passes unchanged.
            switch (vqerrno) {
            case 24: vqerrno = 113; setConfFullPath(rukPath); break;
            case 25: vqerrno = 114; break;
            case 68: vqerrno = 115; break;
            default: break;
            }
            return -1;
        }
        // With "ruk.conf" read, a failed open of "vqd.conf" that was tolerated above no longer
        // counts.
        errOfOpenVqdConf = 0;
    }

    // Comes last, because VQD_SERVER_HOSTS must already have been read into genParams_.
    if (getConfFromKio() && genParams_[GP_VQD_SERVER_HOSTS].paramValue != nullptr) {
        setupKioLog_();
        return readkioconfenv(first, second, place);
    }
    return 0;
}

int vq_readconfenv(confParamEnt *table, const char *directory) {
    // A private table for the one key that readconfenv_ needs, so the switch works even when the
    // caller's table does not list it.
    confParamEnt ownTable[] = {{"VQD_ENABLE_RUK", nullptr}, {nullptr, nullptr}};
    setCallByvq_readconfenv(1);
    const int result = readconfenv_(ownTable, table, directory);
    // Cleared again so that direct calls of readconfenv_ consult genParams_.
    setCallByvq_readconfenv(0);
    free(ownTable[0].paramValue);
    return result;
}

// Lets the invoker's environment override the table. Call it after readconfenv_: values stored
// earlier would make that call fail with vqerrno 3.
int doEnvParams_(confParamEnt *table) {
    // A privileged run takes its settings from the files alone.
    if (table == nullptr || osPrivilegedRun_()) return 0;
    const char *disablePack = getenv("VQB_INTERNAL_DISABLE_PACK_ENV");
    // A variable set to "" counts as not set.
    const bool skipPack = disablePack != nullptr && disablePack[0] != '\0';
    for (confParamEnt *e = table; e->paramName != nullptr; e++) {
        if (!rukEnabled && startsWith(e->paramName, "RUK_")) continue;
        if (skipPack) {
            bool isPack = false;
            for (const char *k : packEnvKeys)
                if (strcmp(k, e->paramName) == 0) isPack = true;
            if (isPack) continue;
        }
        const char *env = osInvokerEnv_(e->paramName);
        // An unset variable keeps the value from the file; one set to "" replaces it with "".
        if (env == nullptr) continue;
        char *copy = putstr_(env);
        if (copy == nullptr) {
            vqerrno = 23;
            return -1;
        }
        free(e->paramValue);
        e->paramValue = copy;
    }
    return 0;
}

// Needed before a read that should search the directories afresh; the parameter values stay.
int free4initVar(void) {
    st.resetPaths();
    return 0;
}

// Frees the values and keeps the keys, so both tables can be filled again. Pointers to values
// taken earlier become invalid.
int cleanupConfParams4Base(void) {
    for (confParamEnt *table : {genParams_, sudoParams_}) {
        for (confParamEnt *e = table; e->paramName != nullptr; e++) {
            free(e->paramValue);
            e->paramValue = nullptr;
        }
    }
    return 0;
}

// A null value clears the entry, where setConfEnv would store "". Both an unknown key and lack of
// memory give -1, but only the latter sets vqerrno.
int setConfParam(const char *key, const char *value) {
    if (key == nullptr) return -1;
    for (confParamEnt *e = genParams_; e->paramName != nullptr; e++) {
        if (strcmp(e->paramName, key) != 0) continue;
        char *copy = nullptr;
        if (value != nullptr && (copy = putstr_(value)) == nullptr) {
            vqerrno = 23;
            return -1;
        }
        free(e->paramValue);
        e->paramValue = copy;
        return 0;
    }
    return -1;
}

// A result of 1 says that the key is in genParams_, not that it has been given a value; on 0 the
// buffer is left as it was.
int getConfParam(const char *key, char *buffer, int size) {
    if (key == nullptr || buffer == nullptr) return 0;
    for (const confParamEnt *e = genParams_; e->paramName != nullptr; e++) {
        if (strcmp(e->paramName, key) != 0) continue;
        mystrncpy(buffer, e->paramValue, size);
        return 1;
    }
    return 0;
}
