// Automount-aware file operations.
#include "base/wire/automount_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef VQ_HAVE_NIS
#include <rpc/rpc.h>
#include <rpcsvc/ypclnt.h>
#endif

#include "base/conf/env_file.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/os_shim.h"
#include "base/wire/child_proc.h"

char chosenPath[AM_PATH_SIZE];

namespace {

const char kTmpMnt[] = "/tmp_mnt";
constexpr size_t kTmpMntLen = sizeof(kTmpMnt) - 1;

struct AutomountState {
    std::string netRoot = "/net/";
    char prefix[AM_PATH_SIZE] = {};
    hashTable hashTab{};
    bool tableMade = false;
    bool firstSearch = true;
    std::vector<std::string> seamKeys;
    bool useSeam = false;
};
AutomountState am;

bool startsWith(const char *s, const char *p) { return strncmp(s, p, strlen(p)) == 0; }

const char *amOptions() {
    const char *v = genParams_[GP_VQD_AM_OPTIONS].paramValue;
    return v ? v : osInvokerEnv_("VQD_AM_OPTIONS");
}
bool amNever() {
    const char *o = amOptions();
    return o && strstr(o, "AMNEVER");
}
bool amFirst() {
    const char *o = amOptions();
    return o && strstr(o, "AMFIRST");
}

bool netOrTmpMnt(const char *path) {
    return startsWith(path, am.netRoot.c_str()) || startsWith(path, "/net/") || startsWith(path, "/tmp_mnt/");
}

int enter(const std::string &path) {
    char *p = usePath(path.c_str());
    return p ? chdir(p) : -1;
}

// The text from the second '/' on (the path without its first component),
// or the whole text when it has only one.
const char *dropFirst(const char *s) {
    const char *n = *s ? strchr(s + 1, '/') : nullptr;
    return n ? n : s;
}

// Runs the steps shared by the one-path members. op returns the attempt's
// result; ok tells success at the first and last tries, okNet at the "/net"
// try.
template <typename Op, typename Ok>
int runSteps(const char *path, const struct addrinfo *host, Op op, Ok ok) {
    if (host == nullptr || path[0] != '/' || amNever()) return op(path);
    if (!amFirst()) {
        int r = op(path);
        if (ok(r)) return r;
    }
    if (netOrTmpMnt(path)) return op(path);
    char *prefix = mountNet_(host);
    if (prefix == nullptr) return op(path);
    std::string net = std::string(prefix) + path;
    int r = op(net.c_str());
    if (r >= 0) return r;
    return op(path);
}

// The same for members whose attempts record chosenPath.
template <typename Op>
int runRecorded(const char *path, const struct addrinfo *host, Op op) {
    return runSteps(
        path, host,
        [&](const char *p) {
            char *c = usePath(p);
            return c ? op(c) : -1;
        },
        [](int r) { return r != -1; });
}

}  // namespace

void vq_setAutomountNetRoot_(const char *netRoot) { am.netRoot = netRoot ? netRoot : "/net/"; }

void vq_setAutomountMapKeys_(const char *const *keys) {
    am.seamKeys.clear();
    am.useSeam = keys != nullptr;
    for (; keys && *keys; ++keys) am.seamKeys.push_back(*keys);
}

void vq_resetAutomountMap_(void) {
    if (am.tableMade) h_freeRefTab_(&am.hashTab);
    am.tableMade = false;
    am.firstSearch = true;
}

char *usePath(const char *path) {
    if (path == nullptr || strlen(path) >= AM_PATH_SIZE) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    strcpy(chosenPath, path);
    return chosenPath;
}

char *mountNet_(const struct addrinfo *host) {
    char saved[AM_PATH_SIZE];
    if (host == nullptr || host->ai_canonname == nullptr || getcwd(saved, sizeof saved) == nullptr)
        return nullptr;
    std::string name(host->ai_canonname, strnlen(host->ai_canonname, 255));
    std::vector<std::string> tries;
    size_t dot = name.find('.');
    if (dot != std::string::npos) tries.push_back(am.netRoot + name.substr(0, dot));
    tries.push_back(am.netRoot + name);
    for (const std::string &t : tries) {
        if (t.size() >= AM_PATH_SIZE || chdir(t.c_str()) != 0) continue;
        if (chdir(saved) != 0) return nullptr;
        strcpy(am.prefix, t.c_str());
        return am.prefix;
    }
    return nullptr;
}

int netHostChdir(const char *path, const struct addrinfo *host) {
    if (!(amFirst() && !amNever()) && enter(path) == 0) return 0;
    if (netOrTmpMnt(path) || host == nullptr) return -1;
    char *prefix = mountNet_(host);
    if (prefix == nullptr) return -1;
    return enter(std::string(prefix) + path);
}

int tryPwd(const char *path, const char *pwd) {
    if (pwd == nullptr || strcmp(pwd, "/") == 0 || path == nullptr) return -1;
    const char *second = *pwd ? strchr(pwd + 1, '/') : nullptr;
    std::string p1 = second ? std::string(pwd, static_cast<size_t>(second - pwd)) : pwd;
    const char *third = second ? strchr(second + 1, '/') : nullptr;
    std::string p2 = third ? std::string(pwd, static_cast<size_t>(third - pwd)) : pwd;
    std::string t1 = dropFirst(path);
    std::string t2 = dropFirst(t1.c_str());
    for (const std::string &c : {p1 + path, p1 + t1, p2 + t2, p2 + t1})
        if (enter(c) == 0) return 0;
    return -1;
}

int putin_(int status, char *key, int keyLen, char *, int, char *) {
#ifdef VQ_HAVE_NIS
    if (ypprot_err(status) != 0) return 1;
#else
    if (status != 1) return 1;
#endif
    if (key == nullptr || keyLen < 0) return 0;
    std::string k(key, static_cast<size_t>(keyLen));
    if (k == "/-") return 0;
    h_addEnt_(&am.hashTab, k.c_str(), nullptr);
    return 0;
}

int getMap_(void) {
    if (!am.tableMade) {
        h_initTab_(&am.hashTab, 64);
        am.tableMade = true;
    }
    if (am.useSeam) {
        for (std::string &k : am.seamKeys)
            putin_(1, k.data(), static_cast<int>(k.size()), nullptr, 0, nullptr);
        return 0;
    }
#ifdef VQ_HAVE_NIS
    char *domain = nullptr;
    int rc = yp_get_default_domain(&domain);
    if (rc != 0) return rc;
    struct ypall_callback cb;
    cb.foreach = reinterpret_cast<int (*)(int, char *, int, char *, int, char *)>(putin_);
    cb.data = nullptr;
    return yp_all(domain, "auto.master", &cb);
#else
    return 12;  // the map service's "no domain" code
#endif
}

int mychdir_(const char *path, const struct addrinfo *host) {
    if (path == nullptr || path[0] != '/' || amNever()) return enter(path ? path : "");
    if (host && netHostChdir(path, host) == 0) return 0;
    bool tmpMnt = startsWith(path, kTmpMnt);
    if (enter(tmpMnt ? path + kTmpMntLen : path) == 0) return 0;
    if (errno != ENOENT && errno != ENOTDIR) return -1;

    char saved[AM_PATH_SIZE];
    if (getcwd(saved, sizeof saved) != nullptr) {
        const char *home = getenv("HOME");
        if (home && chdir(home) == 0 && chdir(saved) != 0) return -1;
    }
    const char *exp = strstr(path, "/exp/vqd");
    if (exp && enter(exp) == 0) return 0;
    const char *base;
    if (tmpMnt) {
        base = path + kTmpMntLen;
    } else {
        if (enter(path) == 0 || tryPwd(path, getenv("PWD")) == 0) return 0;
        base = exp ? exp : path;
    }
    const char *tail = *base ? strchr(base + 1, '/') : nullptr;
    if (tail == nullptr) return -1;
    if (enter(tail) == 0) return 0;
    if (am.firstSearch) {
        am.firstSearch = false;
        if (getMap_() != 0) return -1;
    }
    if (!am.tableMade || am.hashTab.numEnts == 0) {
        errno = ENOENT;
        return -1;
    }
    std::vector<std::string> keys;
    hashIter it;
    for (hashEnt *e = h_firstEnt_(&am.hashTab, &it); e; e = h_nextEnt_(&it)) keys.push_back(e->keyname);
    for (const std::string &k : keys)
        if (enter(k + tail) == 0) return 0;
    const char *shorter = strchr(tail + 1, '/');
    if (shorter == nullptr) return -1;
    for (const std::string &k : keys)
        if (enter(k + shorter) == 0) return 0;
    if (enter(shorter) == 0) return 0;
    if (!tmpMnt) return -1;

    std::string rest = path + kTmpMntLen;
    if (rest.empty()) return -1;
    std::vector<std::string> comps;  // each with its leading '/'
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t next = rest.find('/', pos + 1);
        comps.push_back(rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        pos = next == std::string::npos ? rest.size() : next;
    }
    auto joinFrom = [&](size_t from) {
        std::string s = comps[0] + comps[1];
        for (size_t i = from; i < comps.size(); ++i) s += comps[i];
        return s;
    };
    if (comps.size() < 4) return -1;
    if (enter(joinFrom(3)) == 0) return 0;
    if (comps.size() < 5) return -1;
    if (enter(joinFrom(4)) == 0) return 0;
    return enter(path);
}

int myopen_(const char *path, int flags, int mode, const struct addrinfo *host) {
    return runRecorded(path, host, [&](const char *p) { return open(p, flags, mode); });
}

FILE *myfopen_(const char *path, const char *mode, const struct addrinfo *host) {
    FILE *fp = nullptr;
    runRecorded(path, host, [&](const char *p) {
        fp = fopen(p, mode);
        return fp ? 0 : -1;
    });
    return fp;
}

int mystat_(const char *path, struct stat *st, const struct addrinfo *host) {
    return runRecorded(path, host, [&](const char *p) { return stat(p, st); });
}

int mychmod_(const char *path, mode_t mode, const struct addrinfo *host) {
    return runRecorded(path, host, [&](const char *p) { return chmod(p, mode); });
}

int mymkdir_(const char *path, mode_t mode, const struct addrinfo *host) {
    return runRecorded(path, host, [&](const char *p) { return mkdir(p, mode); });
}

int myexecv_(const char *path, char *const argv[], const struct addrinfo *host) {
    auto run = [&](const char *p) {
        char *c = usePath(p);
        return c ? vqdExecX(c, argv, execv) : -1;
    };
    if (host == nullptr || path[0] != '/' || amNever() || !amFirst()) return run(path);
    if (netOrTmpMnt(path)) return run(path);
    char *prefix = mountNet_(host);
    if (prefix == nullptr) return run(path);
    run((std::string(prefix) + path).c_str());
    return run(path);
}

int myunlink_(const char *path, const struct addrinfo *host, int netFlag) {
    auto attempt = [](const char *p) {
        char *c = usePath(p);
        return c ? unlink(c) : -1;
    };
    if (host == nullptr || path[0] != '/' || amNever()) return attempt(path) == 0 ? 1 : -1;
    if (!amFirst()) {
        if (attempt(path) == 0) return 1;
        if (!netFlag) return attempt(path) == 0 ? 1 : -1;
    }
    if (netOrTmpMnt(path)) return attempt(path) == 0 ? 1 : -1;
    char *prefix = mountNet_(host);
    if (prefix == nullptr) return attempt(path) == 0 ? 1 : -1;
    if (attempt((std::string(prefix) + path).c_str()) == 0) return 0;
    return attempt(path) == 0 ? 1 : -1;
}

int myrename_(const char *from, const char *to, const struct addrinfo *host) {
    if (host == nullptr || amNever()) return rename(from, to);
    if (!amFirst() && rename(from, to) == 0) return 0;
    bool bothNet = startsWith(from, "/net/") && startsWith(to, "/net/");
    bool bothTmp = startsWith(from, "/tmp_mnt/") && startsWith(to, "/tmp_mnt/");
    if (bothNet || bothTmp) return rename(from, to);
    char *prefix = mountNet_(host);
    if (prefix == nullptr) return rename(from, to);
    std::string f = from[0] == '/' ? std::string(prefix) + from : from;
    std::string t = to[0] == '/' ? std::string(prefix) + to : to;
    if (rename(f.c_str(), t.c_str()) == 0) return 0;
    return rename(from, to);
}
