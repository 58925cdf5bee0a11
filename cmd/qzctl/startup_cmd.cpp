#include "cmd/qzctl/startup_cmd.h"

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/cluster_file.h"
#include "base/conf/conf_from_kio.h"
#include "base/conf/env_file.h"
#include "base/conf/env_startup.h"
#include "base/conf/line_reader.h"
#include "base/conf/master_list.h"
#include "base/conf/shared_file.h"
#include "base/hosts/name_service.h"
#include "base/runtime/i18n.h"
#include "base/runtime/invoker_rights.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/signals.h"
#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/child_proc.h"
#include "base/wire/log_setup.h"
#include "base/wire/user_identity.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/reconfig_cmd.h"
#include "cmd/qzctl/startup_state.h"
#include "grid/transport/grid_conf.h"

StartupState g_su;

namespace {

const int kSet = 25;

const char *msg(int set, int num, const char *text) { return _i18n_msg_get(vq_catd, set, num, text); }

bool isNo(const char *v) { return v != nullptr && strcasecmp(v, "n") == 0; }

std::string envDirOf() {
    const char *dir = osInvokerEnv_("VQD_ENVDIR");
    return dir != nullptr ? dir : "/etc";
}

// A file or directory an unprivileged user cannot have put or changed.
bool rootControlled(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool canRead(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

// The cluster record of `name` when the local host is one of its hosts.
clusterConf *findMyCluster(const char *name, vqInfo *info) {
    char *me = vq_getmyhostname2();
    if (me == nullptr) {
        vqerrno = 46;
        fprintf(stderr, msg(33, 4, "%s: %s() failed, %s."), "findMyCluster", "vq_getmyhostname2", "");
        fputs("\n", stderr);
        return nullptr;
    }
    std::string local = me;
    const char *live = g_su.param(SU_VQD_LIVE_CONFDIR);
    std::string path;
    if (live != nullptr && live[0] != '\0' && canRead(std::string(live) + "/vqd.cluster." + name)) {
        path = std::string(live) + "/vqd.cluster." + name;
    } else {
        const char *ruk = g_su.param(SU_RUK_CONFDIR);
        const char *en = g_su.param(SU_VQD_ENABLE_RUK);
        std::string rukPath = std::string(ruk != nullptr ? ruk : "") + "/ruk.cluster." + name;
        if (en != nullptr && strcasecmp(en, "y") == 0 && ruk != nullptr && canRead(rukPath))
            path = rukPath;
        else
            path = std::string(g_su.param(SU_VQD_CONFDIR)) + "/vqd.cluster." + name;
    }
    g_su.clusterPath = path;
    clusterConf *conf = vq_readcluster(path.c_str(), info);
    if (conf == nullptr) {
        vq_syslog(LOG_DEBUG, "vq_readcluster <%s> failed: %m", path.c_str());
        if (vqerrno == 0) vqerrno = 25;
        return nullptr;
    }
    for (int i = 0; i < conf->numHosts; i++)
        if (local == conf->hosts[i].hostName) return conf;
    return nullptr;
}

const char *labelOf(int kind) {
    switch (kind) {
        case STARTUP_KIO:
            return msg(kSet, 408, "Starting up KIO on");
        case STARTUP_JEX:
            return msg(kSet, 409, "Starting up JEX on");
        default:
            return msg(kSet, 410, "Starting up slave batch daemon on");
    }
}

// The environment of a daemon started as root: a fixed command path and the
// configuration directory only when root controls it. Nothing else of the
// invoker's passes (TZ, for one, names a file the daemon would read).
std::vector<std::string> rootEnvironment() {
    std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    const char *dir = osInvokerEnv_("VQD_ENVDIR");
    if (dir != nullptr && rootControlled(dir)) env.push_back(std::string("VQD_ENVDIR=") + dir);
    return env;
}

// In the child of a root start: the process the daemon begins with is none
// of the invoker's. The identity of root with root's groups (the raised id
// is the saved one here), a fixed file-creation mask, every signal at its
// default and none blocked, no descriptor but 0, 1 and 2, and "/" as the
// working directory. Exits with 255 after perror when a step fails.
void becomeCleanRootChild(uid_t uid) {
    struct passwd pw, *found = nullptr;
    std::vector<char> buf(16384);
    gid_t gid = 0;
    const char *name = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr) {
        gid = found->pw_gid;
        name = found->pw_name;
    }
    // The target's group is taken as the effective one first: root can take
    // any group back, so the invoker's would fail the check for no way back.
    if (seteuid(uid) != 0 || setegid(gid) != 0 || osBecomeUser_(uid, gid, name) != 0) {
        perror("setuid");
        _exit(255);
    }
    umask(022);
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (close_range(3, ~0U, 0) != 0) {
        long limit = sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (limit > 0 ? limit : 1024); fd++) close(fd);
    }
    if (chdir("/") != 0) {
        perror("chdir");
        _exit(255);
    }
}

// A set-user-ID install keeps its raised id as the saved id, with the
// invoker's as the effective id, between sub-commands; hstartup takes the
// raised id back for its checks and gives it up again before its roads.
bool raisedIdSaved() {
    uid_t r, e, s;
    return getresuid(&r, &e, &s) == 0 && r != 0 && s == 0;
}

// Holds the raised id while hstartup reads what only root may; the
// invoker's effective id comes back when it is released or goes away.
class RaisedRights {
public:
    RaisedRights() {
        if (raisedIdSaved() && seteuid(0) != 0) perror("seteuid");
    }
    ~RaisedRights() { release(); }
    RaisedRights(const RaisedRights &) = delete;
    RaisedRights &operator=(const RaisedRights &) = delete;
    void release() {
        if (lowerToInvoker_() < 0) {
            perror("seteuid");
            exit(255);
        }
    }
};

}  // namespace

const char *StartupState::param(int pos) const { return startupParams[pos].paramValue; }

void resetStartup_(void) {
    _freeValues_(g_su.startupParams);
    g_su.view = {};
    g_su.haveView = false;
    g_su.targetUid = getuid();
    g_su.rukControl = 0;
    g_su.sudoersPassed = false;
    g_su.user.clear();
}

int isRukDaemonControl(void) {
    if (isNo(g_su.param(SU_VQD_ENABLE_RUK))) return 0;
    const char *v = g_su.param(SU_VQD_RUK_DAEMON_CONTROL);
    return v != nullptr && strcasecmp(v, "y") == 0 ? 1 : 0;
}

int isClusterAdmin(const char *user) {
    if (!g_su.haveView || g_su.view.cluster == nullptr || user == nullptr) return 0;
    for (int i = 0; i < g_su.view.cluster->nAdmins; i++) {
        if (g_su.view.cluster->admins[i] != nullptr && strcmp(g_su.view.cluster->admins[i], user) == 0) {
            vq_syslog(LOG_DEBUG1, "%s is allowed to run this prog", user);
            return 1;
        }
    }
    return 0;
}

int initStartup(int needRecords) {
    _freeValues_(g_su.startupParams);
    g_su.haveView = false;
    g_su.view = {};
    std::string dir = envDirOf();
    vq_syslog(LOG_DEBUG, "VQD_ENVDIR is %s", dir.c_str());
    if (initenv_(g_su.startupParams, dir.c_str()) < 0) {
        vq_perror(dir.c_str());
        return -1;
    }
    const char *notDefined = msg(kSet, 400, "not defined in");
    if (g_su.param(SU_VQD_CONFDIR) == nullptr) {
        fprintf(stderr, "%s %s %s/vqd.conf\n", "VQD_CONFDIR", notDefined, dir.c_str());
        return -1;
    }
    if (g_su.param(SU_VQD_SERVERDIR) == nullptr && g_su.param(SU_VQD_LINK_PATH) != nullptr) {
        fprintf(stderr, "%s %s %s/vqd.conf or environment\n", "VQD_SERVERDIR", notDefined, dir.c_str());
        return -1;
    }
    if (g_su.param(SU_VQD_BINDIR) == nullptr && g_su.param(SU_VQD_LINK_PATH) != nullptr) {
        fprintf(stderr, "%s %s %s/vqd.conf  or environment\n", "VQD_BINDIR", notDefined, dir.c_str());
        return -1;
    }
    initMasterList_();
    if (getConfFromKio()) {
        g_su.haveView = true;
        if (!needRecords) return 0;
        char *name = vq_getclustername();
        if (name == nullptr) {
            vq_perror("vq_getclustername");
            return -1;
        }
        char *names[] = {name};
        int n = 1;
        g_su.view.cluster = vq_clusterinfo(nullptr, &n, names, 1, 0);
        if (g_su.view.cluster == nullptr) {
            vq_perror("vq_clusterinfo");
            return -1;
        }
        g_su.view.hosts = vq_gethostinfo(nullptr, &g_su.view.numHosts, nullptr, 0, 0);
        if (g_su.view.hosts == nullptr) {
            vq_perror("vq_gethostinfo");
            return -1;
        }
        return 0;
    }
    std::string shared;
    const char *ruk = g_su.param(SU_RUK_CONFDIR);
    if (!isNo(g_su.param(SU_VQD_ENABLE_RUK)) && ruk != nullptr && canRead(std::string(ruk) + "/ruk.shared"))
        shared = std::string(ruk) + "/ruk.shared";
    else
        shared = std::string(g_su.param(SU_VQD_CONFDIR)) + "/vqd.shared";
    sharedConf *sc = vq_readshared(shared.c_str());
    bool master = getIsMasterCandidate_() != 0;
    if (sc == nullptr) {
        if (!master) return 0;
        vq_perror("vq_readshared");
        return -1;
    }
    g_su.sharedPath = shared;
    for (int i = 0; i < sc->numCls; i++) {
        clusterConf *cc = findMyCluster(sc->clusterNames[i], sc->info);
        if (cc != nullptr) {
            g_su.haveView = true;
            g_su.view.cluster = cc->clinfo;
            g_su.view.numHosts = cc->numHosts;
            g_su.view.hosts = cc->hosts;
            return 0;
        }
        if (vqerrno != 0 && vqerrno != 80) return -1;
    }
    return master ? -1 : 0;
}

int checkStartupUsers(int) {
    g_su.targetUid = getuid();
    g_su.sudoersPassed = false;
    if (getuid() == 0) return 0;
    // Debug mode: no sudoers check, and nothing of the file is used.
    if (g_su.param(SU_VQD_KIO_DEBUG) != nullptr || g_su.param(SU_VQD_JEX_DEBUG) != nullptr ||
        g_su.param(SU_VQB_DEBUG) != nullptr)
        return 0;
    std::string path = std::string(vqSysConfDir_ != nullptr ? vqSysConfDir_ : "/etc") + "/vqd.sudoers";
    const char *shown = "/etc/vqd.sudoers";
    // The file's secrets are wiped, not only released.
    for (int i = 0; i < SP_COUNT; i++)
        if (sudoParams_[i].paramValue != nullptr)
            explicit_bzero(sudoParams_[i].paramValue, strlen(sudoParams_[i].paramValue));
    _freeValues_(sudoParams_);
    vqerrno = 0;
    if (vq_readconfenv(sudoParams_, path.c_str()) < 0 || vqerrno == 93 || vqerrno == 94) {
        vq_perror(shown);
        return -1;
    }
    const char *notDefined = msg(kSet, 400, "not defined in");
    if (sudoParams_[SP_VQD_STARTUP_PATH].paramValue == nullptr) {
        fprintf(stderr, "%s %s /etc/vqd.sudoers\n", "VQD_STARTUP_PATH", notDefined);
        return -1;
    }
    if (sudoParams_[SP_VQD_STARTUP_USERS].paramValue == nullptr) {
        fprintf(stderr, "%s %s /etc/vqd.sudoers\n", "VQD_STARTUP_USERS", notDefined);
        return -1;
    }
    std::string users = sudoParams_[SP_VQD_STARTUP_USERS].paramValue;
    char *cursor = users.data();
    for (char *word; (word = getNextWord_(&cursor)) != nullptr;) {
        vq_syslog(LOG_DEBUG1, "Allowed users: %s", word);
        if (strcmp(word, "all_admins") == 0) {
            if (!g_su.haveView || g_su.view.cluster == nullptr) {
                fprintf(stderr, "%s %s\n",
                        msg(kSet, 416,
                            "Can not access cluster shared configuration files, so can not resolve "
                            "\"all_admins\" in"),
                        shown);
                return -1;
            }
            // The administrators only count when root controls the files
            // that name them.
            bool trusted = g_su.clusterPath.empty() ||
                           (rootControlled(g_su.clusterPath) && rootControlled(g_su.sharedPath));
            if (trusted && isClusterAdmin(g_su.user.c_str())) {
                g_su.targetUid = 0;
                g_su.sudoersPassed = true;
                return 0;
            }
        } else if (g_su.user == word) {
            g_su.targetUid = 0;
            g_su.sudoersPassed = true;
            return 0;
        }
    }
    fprintf(stderr, "%s %s\n", msg(kSet, 403, "Invoker not found in"), shown);
    return -1;
}

int runDaemonCmd(uid_t uid, char **argv) {
    fflush(nullptr);
    // The exit status decides: SIGCHLD keeps its default until it is read.
    SigchldDefault chld;
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return -1;
    }
    if (pid == 0) {
        bool asRoot = uid == 0 && getuid() != 0;
        if (asRoot) {
            becomeCleanRootChild(uid);
            std::vector<std::string> env = rootEnvironment();
            std::vector<char *> envp;
            for (auto &e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(argv[0], argv, envp.data());
        } else {
            // Every other child runs as the invoker for good: groups,
            // group and user, saved ids included.
            if (osDropToInvoker_() < 0) {
                perror("setuid");
                _exit(255);
            }
            vqdExecX(argv[0], argv, strchr(argv[0], '/') != nullptr ? execv : execvp);
        }
        perror(argv[0]);
        _exit(254);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? 0 : -1;
}

namespace {

std::string daemonPath(const char *name) {
    const char *dir = getuid() == g_su.targetUid ? g_su.param(SU_VQD_SERVERDIR)
                                                 : sudoParams_[SP_VQD_STARTUP_PATH].paramValue;
    std::string path = std::string(dir != nullptr ? dir : "") + "/" + name;
    vq_syslog(LOG_DEBUG, "daemonPath %s", path.c_str());
    return path;
}

std::string kioDaemonPath(const char *name) {
    bool elevated = getuid() != g_su.targetUid;
    const char *dir = elevated ? sudoParams_[SP_RUK_STARTUP_PATH].paramValue : g_su.param(SU_RUK_SERVERDIR);
    struct stat st;
    if (dir != nullptr && stat((std::string(dir) + "/" + name).c_str(), &st) == 0)
        return std::string(dir) + "/" + name;
    return daemonPath(name);
}

}  // namespace

void startUpHost(int kind) {
    char *me = vq_getmyhostname2();
    std::string host = me != nullptr ? me : "localhost";
    if (getenv("RUK_CMD_EXEC_REMOTE") == nullptr && getenv("VQD_CMD_EXEC_REMOTE") == nullptr) {
        fprintf(stderr, "%s <%s> ...... ", labelOf(kind), host.c_str());
        fflush(stderr);
    }
    std::string bin =
        kind == STARTUP_KIO ? kioDaemonPath("kio") : daemonPath(kind == STARTUP_JEX ? "jex" : "noded");
    char *argv[] = {bin.data(), nullptr};
    if (runDaemonCmd(g_su.targetUid, argv) == 0) fprintf(stderr, "%s\n", msg(33, 1615, "done"));
    fflush(stderr);
}

int lowerToInvoker_(void) {
    if (geteuid() == getuid()) return 0;
    return seteuid(getuid()) == 0 && geteuid() == getuid() ? 0 : -1;
}

int startup(int argc, char **argv, int kind) {
    RaisedRights rights;
    if (vq_initdebug(argv[0]) < 0) {
        vq_perror("vq_initdebug");
        return -1;
    }
    int confirm = 1;
    for (char *opt; (opt = myGetOpt(argc, argv, "f|")) != nullptr;) {
        if (opt[0] == 'f') {
            confirm = 0;
            continue;
        }
        return -1;
    }
    int nargs = argc - optind;
    char **args = argv + optind;
    bool all = nargs == 1 && strcmp(args[0], "all") == 0;
    if (kind != STARTUP_KIO && kind != STARTUP_JEX && kind != STARTUP_NODED) {
        fprintf(stderr, "%s %d\n", msg(kSet, 407, "Unknown operation code"), kind);
        return -1;
    }
    if (initStartup(all ? 1 : 0) < 0) return -1;
    char name[512];
    if (getVQDUser_(name, sizeof(name)) < 0) {
        fprintf(stderr, "%s", msg(kSet, 402, "Unable to get user name\n"));
        return -1;
    }
    g_su.user = name;
    g_su.rukControl = isRukDaemonControl();
    if (checkStartupUsers(kind) < 0) {
        fprintf(stderr, "%s %s\n", msg(kSet, 414, "Not authorized to start up as"), name);
        if (kind == STARTUP_NODED)
            vq_CC_logEvent(9, "Host%s could not be started up. %s not allowed to perform control operation.",
                           "", name);
        else
            vq_CC_logEvent(9,
                           "<%s>: Daemon could not be started. %s not allowed to perform control operation.",
                           kind == STARTUP_KIO ? "kio" : "jex", name);
        return -1;
    }
    // The raised id goes back to being only the saved one: every road runs
    // with the invoker's effective id, a root start takes it up in its child
    // alone, and the next hstartup can still read the sudoers file.
    rights.release();
    if (!getConfFromKio() && !getIsMasterCandidate_() && nargs > 0) {
        char *me = vq_getmyhostname2();
        bool self = nargs == 1 && me != nullptr && strcmp(args[0], me) == 0;
        if (!self) {
            fprintf(stderr, "%s\n",
                    msg(kSet, 415, "Should not start remote deamons from a slave only or client host"));
            return -1;
        }
    }
    if (g_su.rukControl && kind != STARTUP_KIO) return startupThroughController(kind, confirm, nargs, args);
    if (nargs == 0)
        startUpHost(kind);
    else if (all)
        startupAllHosts(kind, confirm);
    else
        for (int i = 0; i < nargs; i++) startupRemoteHost(args[i], kind, confirm);
    return 0;
}
