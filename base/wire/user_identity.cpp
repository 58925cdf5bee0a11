#include "base/wire/user_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/runtime/clock.h"
#include "base/conf/env_file.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"
#include "base/runtime/vq_errno.h"

int nPERF_Getpwvqduser = 0;

namespace {

const char kLibName[] = "librukid.so";
// Catalogue sets of the module's texts.
const int kLibSet = 23;
const int kCommonSet = 33;

// The domain test looks at no more than this much of a user name.
const size_t kDomainTestLen = 79;

const int kDefaultRetries = 3;
const int kUserCacheSize = 10000;
const time_t kUserCachePttl = 86400;
const time_t kUserCacheNttl = 60;
// Upper bound of the scratch buffer of getpwnam_r when the entry does not fit
// the size the system suggests.
const size_t kMaxPwBuf = 1 << 20;

struct UserIdentityState {
    vqdIdLib idLib{};
    int keepDomain4BaseCmd = 0;
    int retries = -1;  // -1 until read from VQD_GETPWNAM_RETRY
    hashTable userCache{};
    int initFlag = 0;
    time_t userCachePttl = kUserCachePttl;
    time_t userCacheNttl = kUserCacheNttl;
};

UserIdentityState st;

// The text fields of a password record copy point here.
char emptyText[1] = "";

bool traceOn() { return (logclass & LC_TRACE) != 0; }

const char *userDomains() { return genParams_[GP_VQD_USER_DOMAIN].paramValue; }

// Copies text into buf[size]; 0, or 3 when it does not fit.
int copyName(const char *text, char *buf, int size) {
    size_t len = strlen(text);
    if (len + 1 > static_cast<size_t>(size)) return 3;
    memcpy(buf, text, len + 1);
    return 0;
}

// ---- default mappings ----------------------------------------------------

int defGetVQDUserByUid(uid_t uid, char *buf, int size) {
    buf[0] = '\0';
    struct passwd *pw = getpwuid(uid);
    if (pw == nullptr || pw->pw_name == nullptr) return 29;
    const char *domain = st.keepDomain4BaseCmd == 1 ? getenv("VQD_EXECUTE_DOMAIN") : nullptr;
    if (traceOn())
        vq_syslog(LOG_DEBUG, "%s VQD_EXECUTE_DOMAIN=%s", "defGetVQDUser", domain ? domain : "not defined");
    int rc;
    if (domain != nullptr && domainInUsrDomain_(domain)) {
        size_t dlen = strlen(domain);
        size_t llen = strlen(pw->pw_name);
        if (dlen + llen + 2 > static_cast<size_t>(size)) return 3;
        memcpy(buf, domain, dlen);
        buf[dlen] = '\\';
        memcpy(buf + dlen + 1, pw->pw_name, llen + 1);
        rc = 0;
    } else {
        rc = copyName(pw->pw_name, buf, size);
    }
    if (rc == 0 && traceOn()) vq_syslog(LOG_DEBUG, "%s (unix) vqdUserName is %s", "defGetVQDUser", buf);
    return rc;
}

int defGetVQDUser(char *buf, int size) {
    buf[0] = '\0';
    return defGetVQDUserByUid(getuid(), buf, size);
}

int defGetVQDUserByName(const char *login, char *buf, int size) {
    return copyName(login, buf, size);
}

int defGetOSUserName(const char *name, char *buf, int size) {
    buf[0] = '\0';
    const char *copy = name;
    const char *sep = twc_strchr(name, '\\');
    if (sep != nullptr) {
        if (userDomains() == nullptr) return 29;
        if (isUsrInUsrDomain_(name)) copy = sep + 1;
    }
    return copyName(copy, buf, size);
}

int defGetOSUid(const char *name, uid_t *uid) {
    *uid = static_cast<uid_t>(-1);
    const char *sep = twc_strchr(name, '\\');
    const char *login = (sep != nullptr && isUsrInUsrDomain_(name)) ? sep + 1 : name;
    struct passwd *pw = getpwnamEnforceRetry(login);
    if (pw == nullptr) return 29;
    *uid = pw->pw_uid;
    return 0;
}

// ---- wrappers' common checks ----------------------------------------------

// 0 when buf[size] is usable.
int checkBuffer(const char *buf, int size) { return (buf == nullptr || size <= 0) ? 3 : 0; }

// A site library writes into the caller's buffer; a result that does not end
// inside it is refused rather than handed on unterminated.
int checkResult(int rc, char *buf, int size) {
    if (rc == 0 && memchr(buf, '\0', static_cast<size_t>(size)) == nullptr) {
        buf[0] = '\0';
        return 3;
    }
    return rc;
}

int finish(int rc) {
    if (rc == 0) return 0;
    vqerrno = rc;
    return -1;
}

void clearOps(vqdIdLib *lib) {
    lib->getVQDUser_ = nullptr;
    lib->getVQDUserByName_ = nullptr;
    lib->getVQDUserByUid_ = nullptr;
    lib->getOSUserName_ = nullptr;
    lib->getOSUid_ = nullptr;
}

int failIdLib(vqdIdLib *lib) {
    lib->failed = 1;
    clearOps(lib);
    return -1;
}

// Checks the library file before it is loaded: a plain file or none at all,
// owned by root and writable by its owner only. false when it must not be
// loaded (a warning is written).
bool libraryIsSafe(const char *fname, const char *path) {
    struct stat sb;
    if (lstat(path, &sb) < 0) {
        if (logclass & (LC_EXEC | LC_TRACE))
            vq_syslog(LOG_DEBUG, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), fname, "stat");
        return true;  // nothing there: the load fails and the defaults are used
    }
    if (S_ISLNK(sb.st_mode)) {
        vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, kLibSet, 6354, "%s: Library %s must not be a symbolic link"),
                  fname, path);
        return false;
    }
    if (sb.st_uid != 0) {
        vq_syslog(LOG_WARNING, _i18n_msg_get(vq_catd, kLibSet, 6352, "%s: Library %s must be owned by root"), fname,
                  path);
        return false;
    }
    if (sb.st_mode & (S_IWGRP | S_IWOTH)) {
        vq_syslog(LOG_WARNING,
                  _i18n_msg_get(vq_catd, kLibSet, 6353, "%s: Library %s must not be writable by group or other"),
                  fname, path);
        return false;
    }
    return true;
}

// ---- user cache -------------------------------------------------------------

void createUserCache() {
    h_initTab_(&st.userCache, kUserCacheSize);
    st.initFlag = 1;
}

void releaseUserCache() {
    if (st.initFlag) h_freeTab_(&st.userCache, freeUserCacheEntry);
    st.userCache = hashTable{};
    st.initFlag = 0;
}

int retryCount() {
    if (st.retries < 0) {
        st.retries = kDefaultRetries;
        const char *value = genParams_[GP_VQD_GETPWNAM_RETRY].paramValue;
        if (value != nullptr && isint_(value)) {
            long n = strtol(value, nullptr, 10);
            st.retries = n < 0 ? kDefaultRetries : static_cast<int>(n);
        }
    }
    return st.retries;
}

// Maps a product name to its login name in a buffer of VQD_USER_NAMELEN
// bytes; false when it cannot be mapped.
bool mapToLogin(const char *name, char *login) {
    return getOSUserName_(name, login, VQD_USER_NAMELEN) == 0;
}

}  // namespace

// ---- library handling ---------------------------------------------------------

void initIdLibDefaults(struct vqdIdLib *lib) {
    lib->getVQDUser_ = defGetVQDUser;
    lib->getVQDUserByName_ = defGetVQDUserByName;
    lib->getVQDUserByUid_ = defGetVQDUserByUid;
    lib->getOSUserName_ = defGetOSUserName;
    lib->getOSUid_ = defGetOSUid;
}

int initIdLib(struct vqdIdLib *lib) {
    static const char fname[] = "initIdLib";
    lib->initialized = 1;
    const char *dir = genParams_[GP_VQD_SERVERDIR].paramValue;
    if (dir == nullptr) {
        if (traceOn()) vq_syslog(LOG_DEBUG, "%s: No id library found, using defaults", fname);
        initIdLibDefaults(lib);
        return 0;
    }
    size_t len = strlen(dir) + 1 + sizeof(kLibName);
    char *path = static_cast<char *>(malloc(len));
    if (path == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), fname, "malloc");
        return failIdLib(lib);
    }
    snprintf(path, len, "%s/%s", dir, kLibName);
    if (!libraryIsSafe(fname, path)) {
        free(path);
        return failIdLib(lib);
    }
    if (traceOn()) vq_syslog(LOG_DEBUG, "%s: Loading library from path %s", fname, path);
    void *handle = soOpen_(path);
    if (handle == nullptr) {
        if (traceOn()) vq_syslog(LOG_DEBUG, "%s: No id library loaded (%k), using defaults", fname);
        free(path);
        initIdLibDefaults(lib);
        return 0;
    }
    lib->handle = handle;
    static const char *const names[] = {"getVQDUser_", "getVQDUserByName_", "getVQDUserByUid_", "getOSUserName_",
                                        "getOSUid_"};
    void *syms[5];
    for (int i = 0; i < 5; ++i) {
        syms[i] = soSym_(handle, names[i]);
        if (syms[i] == nullptr) {
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, kLibSet, 6351, "%s: Error loading symbol %s from library %s: %k"),
                      fname, names[i], path);
            free(path);
            return failIdLib(lib);
        }
    }
    lib->getVQDUser_ = reinterpret_cast<decltype(lib->getVQDUser_)>(syms[0]);
    lib->getVQDUserByName_ = reinterpret_cast<decltype(lib->getVQDUserByName_)>(syms[1]);
    lib->getVQDUserByUid_ = reinterpret_cast<decltype(lib->getVQDUserByUid_)>(syms[2]);
    lib->getOSUserName_ = reinterpret_cast<decltype(lib->getOSUserName_)>(syms[3]);
    lib->getOSUid_ = reinterpret_cast<decltype(lib->getOSUid_)>(syms[4]);
    free(path);
    return 0;
}

int checkInit(void) {
    if (!st.idLib.initialized) initIdLib(&st.idLib);
    if (st.idLib.failed) {
        vqerrno = 83;
        return 0;
    }
    return 1;
}

int getVQDUser_(char *buf, int size) {
    if (!checkInit()) return -1;
    int rc = checkBuffer(buf, size);
    if (rc == 0) rc = checkResult(st.idLib.getVQDUser_(buf, size), buf, size);
    return finish(rc);
}

int getVQDUserByName_(const char *login, char *buf, int size) {
    if (!checkInit()) return -1;
    int rc = login == nullptr ? 3 : checkBuffer(buf, size);
    if (rc == 0) rc = checkResult(st.idLib.getVQDUserByName_(login, buf, size), buf, size);
    return finish(rc);
}

int getVQDUserByUid_(uid_t uid, char *buf, int size) {
    if (!checkInit()) return -1;
    int rc = checkBuffer(buf, size);
    if (rc == 0) rc = checkResult(st.idLib.getVQDUserByUid_(uid, buf, size), buf, size);
    return finish(rc);
}

int getOSUserName_(const char *name, char *buf, int size) {
    if (!checkInit()) return -1;
    int rc = name == nullptr ? 3 : checkBuffer(buf, size);
    if (rc == 0) rc = checkResult(st.idLib.getOSUserName_(name, buf, size), buf, size);
    return finish(rc);
}

int getOSUid_(const char *name, uid_t *uid) {
    if (!checkInit()) return -1;
    int rc = (name == nullptr || uid == nullptr) ? 3 : st.idLib.getOSUid_(name, uid);
    return finish(rc);
}

int setUseDomainName_(int flag) {
    if (flag != 0 && flag != 1) return 3;
    int old = st.keepDomain4BaseCmd;
    st.keepDomain4BaseCmd = flag;
    return old;
}

// ---- user domains -------------------------------------------------------------

int domainInUsrDomain_(const char *domain) {
    const char *configured = userDomains();
    if (domain == nullptr || configured == nullptr) return 0;
    std::string list(configured);
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find_first_of(": ", pos);
        if (end == std::string::npos) end = list.size();
        if (end > pos && strcasecmp(list.substr(pos, end - pos).c_str(), domain) == 0) return 1;
        pos = end + 1;
    }
    return 0;
}

int isUsrInUsrDomain_(const char *name) {
    if (name == nullptr) return 0;
    char buf[kDomainTestLen + 1] = {};
    strncpy(buf, name, kDomainTestLen);
    char *start = buf;
    while (*start == '\\') ++start;
    char *sep = twc_strchr(start, '\\');
    if (sep != nullptr) *sep = '\0';
    return domainInUsrDomain_(start);
}

char *stripDomainFromUsrName(char *name) {
    if (name == nullptr) return nullptr;
    char *sep = twc_strchr(name, '\\');
    if (sep != nullptr && isUsrInUsrDomain_(name)) return sep + 1;
    return name;
}

// ---- password-database helpers ------------------------------------------------

struct passwd *getpwnamEnforceRetry(const char *login) {
    if (login == nullptr) return nullptr;
    struct passwd *pw = getpwnam(login);
    if (pw == nullptr) pw = getpwnam(login);
    return pw;
}

struct group *getgrnamEnforceRetry(const char *group) {
    if (group == nullptr) return nullptr;
    struct group *gr = getgrnam(group);
    if (gr == nullptr) gr = getgrnam(group);
    return gr;
}

struct passwd *getpwvqduser_(const char *name) {
    ++nPERF_Getpwvqduser;
    char login[VQD_USER_NAMELEN];
    if (!mapToLogin(name, login)) {
        vqerrno = 83;
        return nullptr;
    }
    struct passwd *pw = getpwnamEnforceRetry(login);
    if (pw == nullptr) vqerrno = 29;
    return pw;
}

struct passwd *getpwvqduser_r(const char *name) {
    ++nPERF_Getpwvqduser;
    char login[VQD_USER_NAMELEN];
    if (!mapToLogin(name, login)) {
        vqerrno = 83;
        return nullptr;
    }
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    size_t size = suggested > 0 ? static_cast<size_t>(suggested) : 1024;
    struct passwd entry;
    struct passwd *found = nullptr;
    char *scratch = nullptr;
    int rc;
    // An entry larger than the suggested size is asked again with more room.
    for (;;) {
        char *grown = static_cast<char *>(realloc(scratch, size));
        if (grown == nullptr) {
            free(scratch);
            vqerrno = 98;
            return nullptr;
        }
        scratch = grown;
        rc = getpwnam_r(login, &entry, scratch, size, &found);
        if (rc != ERANGE || size >= kMaxPwBuf) break;
        size *= 2;
    }
    if (rc != 0 || found == nullptr) {
        free(scratch);
        vqerrno = 29;
        return nullptr;
    }
    struct passwd *copy = duppw(found);
    free(scratch);
    if (copy == nullptr) vqerrno = 98;
    return copy;
}

struct passwd *getpwdirvqduser_(const char *name) {
    char login[VQD_USER_NAMELEN];
    if (!mapToLogin(name, login)) {
        vqerrno = 83;
        return nullptr;
    }
    struct passwd *pw = getpwnam(login);
    if (pw == nullptr) vqerrno = 29;
    return pw;
}

struct passwd *my_getpwnamRetry(const char *name, const char *label) {
    int count = retryCount();
    struct passwd *pw = getpwvqduser_(name);
    for (int failed = 1; pw == nullptr && failed <= count; ++failed) {
        if (logclass & LC_EXEC)
            vq_syslog(LOG_DEBUG1, "%s: getpwvqduser_(%s) failed %d times:%m", label ? label : "",
                      name ? name : "", failed);
        millisleep_(1000);
        pw = getpwvqduser_(name);
    }
    return pw;
}

struct passwd *duppw(const struct passwd *pw) {
    if (pw == nullptr) return nullptr;
    struct passwd *copy = static_cast<struct passwd *>(calloc(1, sizeof(struct passwd)));
    char *name = copy != nullptr ? strdup(pw->pw_name != nullptr ? pw->pw_name : "") : nullptr;
    if (name == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), "duppw", "calloc");
        free(copy);
        return nullptr;
    }
    copy->pw_name = name;
    copy->pw_passwd = emptyText;
    copy->pw_uid = pw->pw_uid;
    copy->pw_gid = pw->pw_gid;
    copy->pw_gecos = emptyText;
    copy->pw_dir = emptyText;
    copy->pw_shell = emptyText;
    return copy;
}

void freepw(struct passwd *pw) {
    if (pw == nullptr) return;
    free(pw->pw_name);
    free(pw);
}

int updateUserCacheEntry(struct userCacheEntry *ent, const struct passwd *pw) {
    if (ent == nullptr) return 3;
    freepw(ent->pw);
    ent->pw = nullptr;
    if (pw != nullptr) {
        ent->pw = duppw(pw);
        if (ent->pw == nullptr) {
            // Without its copy the record would pass for a missing user.
            ent->stamp = 0;
            return 98;
        }
    }
    ent->stamp = vq_time_();
    return 0;
}

void freeUserCacheEntry(void *ent) {
    if (ent == nullptr) return;
    freepw(static_cast<userCacheEntry *>(ent)->pw);
    free(ent);
}

struct passwd *getpwvqduserEnh(const char *name) {
    static const char fname[] = "getpwvqduserEnh";
    ++nPERF_Getpwvqduser;
    char login[VQD_USER_NAMELEN];
    if (!mapToLogin(name, login)) {
        vqerrno = 83;
        return nullptr;
    }
    if (!st.initFlag) {
        if (logclass & LC_TRACE) vq_syslog(LOG_DEBUG3, "%s: initFlag, h_initTab", fname);
        createUserCache();
    }
    hashEnt *hent = h_addEnt_(&st.userCache, login, nullptr);
    auto *rec = hent != nullptr ? static_cast<userCacheEntry *>(hent->hData) : nullptr;
    if (rec != nullptr) {
        time_t age = vq_time_() - rec->stamp;
        if (rec->pw != nullptr && age < st.userCachePttl) return rec->pw;
        if (rec->pw == nullptr && age < st.userCacheNttl) return nullptr;
    }
    struct passwd *pw = getpwvqduser_(name);
    if (hent == nullptr) {
        vq_syslog(LOG_ERR, "%s: h_addEnt_() failed", fname);
        return pw;
    }
    if (rec == nullptr) {
        rec = static_cast<userCacheEntry *>(calloc(1, sizeof(userCacheEntry)));
        if (rec == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), fname, "calloc");
            vqerrno = 98;
            return pw;
        }
        hent->hData = rec;
    }
    updateUserCacheEntry(rec, pw);
    return pw;
}

int initUserTable(void) {
    static const char fname[] = "initUserTable";
    bool trace = (logclass & LC_TRACE) != 0;
    if (st.initFlag) {
        if (trace) vq_syslog(LOG_DEBUG3, "%s: rebuild userCache", fname);
        releaseUserCache();
    } else if (trace) {
        vq_syslog(LOG_DEBUG3, "%s: initFlag, h_initTab", fname);
    }
    createUserCache();
    setpwent();
    if (trace) vq_syslog(LOG_DEBUG3, "%s: getpwent(), all table start", fname);
    int rc = 0;
    struct passwd *pw;
    while ((pw = getpwent()) != nullptr) {
        if (pw->pw_name == nullptr) continue;
        if (trace) vq_syslog(LOG_DEBUG3, "%s: getpwent() ent=%s", fname, pw->pw_name);
        int isNew = 0;
        hashEnt *hent = h_addEnt_(&st.userCache, pw->pw_name, &isNew);
        if (hent == nullptr || !isNew) continue;  // a repeated login keeps its first entry
        auto *rec = static_cast<userCacheEntry *>(calloc(1, sizeof(userCacheEntry)));
        if (rec == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kCommonSet, 2, "%s: %s() failed, %m."), fname, "calloc");
            rc = -1;
            break;
        }
        hent->hData = rec;
        updateUserCacheEntry(rec, pw);
    }
    if (rc == 0 && trace) vq_syslog(LOG_DEBUG3, "%s: getpwent(), all table over", fname);
    endpwent();
    return rc;
}

void resetUserIdentity_(void) {
    soClose_(st.idLib.handle);
    releaseUserCache();
    st = UserIdentityState{};
}
