// The controller road of the start-up: the grid service controller starts
// the daemon's service instance on each host.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hosts/name_service.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/str_util.h"
#include "base/runtime/vq_errno.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/reconfig_cmd.h"
#include "cmd/qzctl/startup_state.h"
#include "grid/kernel/vem_conf.h"
#include "grid/svcctl/rsc_errno.h"
#include "grid/svcctl/rsc_ops.h"
#include "grid/transport/sec_context.h"
#include "grid/transport/sec_cred.h"
#include "grid/transport/sec_plugin.h"

namespace {

const int kSet = 25;

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, kSet, num, text); }

struct KindTexts {
    const char *service;
    const char *display;
    const char *file;
    int local, question, named, all;
    const char *localText, *questionText, *namedText, *allText;
};

const KindTexts kJex = {
    "jex",
    "JEX",
    "jex.xml",
    446,
    448,
    452,
    450,
    "RUK Service Controller is now starting JEX on",
    "Start JEX on",
    "RUK Service Controller is now starting JEX on",
    "RUK Service Controller will now start JEX(s). Do you want to start the daemon on all hosts? "
    "[y/n]"};
const KindTexts kNoded = {
    "noded",
    "slave batch daemon",
    "noded.xml",
    447,
    449,
    453,
    451,
    "RUK Service Controller is now starting the slave batch daemon on",
    "Start the slave batch daemon on",
    "RUK Service Controller is now starting the slave batch daemon on",
    "RUK Service Controller will now start the slave batch daemon(s). Do you want to start the "
    "daemon on all hosts? [y/n]"};

// The texts of kind 8, else those of kind 11.
const KindTexts &textsOf(int kind) { return kind == STARTUP_JEX ? kJex : kNoded; }

bool pluginLoaded = false;
char *storedCred = nullptr;

// Wipes and releases a secret.
void wipe(char **text) {
    if (*text == nullptr) return;
    explicit_bzero(*text, strlen(*text));
    free(*text);
    *text = nullptr;
}

// "done" for a start the controller made or that was already running (30).
bool started(int rc) { return rc == 0 || rscerrno == RSCE_NOT_BLOCKED; }

int loadSecPlugin() {
    if (pluginLoaded) return 0;
    const char *envDir = osInvokerEnv_("RUK_LIBDIR");
    char *confDir = envDir == nullptr ? vem_getconfparam("RUK_LIBDIR", nullptr) : nullptr;
    const char *dir = envDir != nullptr ? envDir : confDir;
    char *name = vem_getconfparam("RUK_SEC_PLUGIN", nullptr);
    char *param = vem_getconfparam("RUK_SEC_CONF", nullptr);
    char file[1024];
    int n = dir != nullptr
                ? snprintf(file, sizeof(file), "%s/%s.so", dir, name != nullptr ? name : "sec_ruk_default")
                : snprintf(file, sizeof(file), "%s.so", name != nullptr ? name : "sec_ruk_default");
    if (n > 0 && n < static_cast<int>(sizeof(file)) && sec_initialize(file, param) == 0) pluginLoaded = true;
    free(confDir);
    free(name);
    free(param);
    return 0;
}

int getRukCredential(char **cred) {
    if (cred == nullptr) return -1;
    loadSecPlugin();
    sec_ctx *ctx = nullptr;
    if (sec_client_initialize(&ctx, nullptr) != 0) return -1;
    sec_cred stored = {nullptr, 0};
    int rc = -1;
    if (sec_read_cred(ctx) == 0 && sec_cred_get(ctx, &stored) == 0 && stored.cred != nullptr) {
        char *text = static_cast<char *>(malloc(static_cast<size_t>(stored.len) + 1));
        if (text != nullptr) {
            memcpy(text, stored.cred, static_cast<size_t>(stored.len));
            text[stored.len] = '\0';
            wipe(cred);
            *cred = text;
            rc = 0;
        }
    }
    sec_cred_release(&stored);
    sec_client_finalize(&ctx);
    return rc;
}

int runRukshLogon() {
    const char *bin = g_su.param(SU_RUK_BINDIR);
    if (bin == nullptr) return -2;
    std::string path = std::string(bin) + "/ruksh";
    struct stat st;
    if (path.size() > 255 || stat(path.c_str(), &st) != 0) return -2;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (changeUserEUId() < 0) _exit(0);
        char user[] = "user", logon[] = "logon";
        char *argv[] = {path.data(), user, logon, nullptr};
        execv(path.c_str(), argv);
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

// Fills the logon data: the grid administrator of the sudoers file when
// the invoker passed the sudoers check and the test logon works, else the
// invoker's stored credential. 0, or -1 after the messages.
int logonData(const KindTexts &k, rsc_user_info *cred) {
    char *user = sudoParams_[SP_VQD_RUK_ADMIN_USER].paramValue;
    char *&secret = sudoParams_[SP_VQD_RUK_ADMIN_PASSWD].paramValue;
    bool mayUse = g_su.sudoersPassed || getuid() == 0;
    if (mayUse && user != nullptr && secret != nullptr) {
        // The password lives in this copy only from here on.
        char *password = strdup(secret);
        wipe(&secret);
        rsc_handle *h = password != nullptr ? rsc_logon(user, password, nullptr) : nullptr;
        if (h != nullptr) {
            rsc_logoff(h);
            closeHandle(h);
            cred->user = strdup(user);
            cred->password = password;
            return 0;
        }
        wipe(&password);
        fprintf(stderr, "%s %s.\n", msg(431, "The cluster is using RUK Service Controller to manage"),
                k.display);
        fprintf(stderr, "%s VQD_RUK_ADMIN_USER/VQD_RUK_ADMIN_PASSWD %s vqd.sudoers %s.\n",
                msg(432, "The configured "), msg(433, "in"), msg(434, "is not correct"));
    } else if (secret != nullptr) {
        wipe(&secret);
    }
    if (getRukCredential(&storedCred) < 0) {
        fprintf(stderr, "%s %s.\n", msg(435, "The cluster is using RUK Service Controller to manage "),
                k.display);
        fprintf(stderr, "%s\n", msg(436, "You must log on to the RUK cluster."));
        if (runRukshLogon() != 0) {
            fprintf(stderr, "%s.\n",
                    msg(437, "Cannot run ruksh. Run \"ruksh user logon\" to log on manually"));
            return -1;
        }
        if (getRukCredential(&storedCred) < 0) return -1;
    }
    cred->credential = strdup(storedCred);
    return 0;
}

}  // namespace

void startUpHost_rsc(int kind, rsc_user_info *cred, rsc_service_instance_location *loc) {
    const KindTexts &k = textsOf(kind);
    char *me = vq_getmyhostname2();
    if (me == nullptr) {
        fprintf(stderr, "%s\n", msg(445, "Failed to get local host name"));
        return;
    }
    fprintf(stderr, "%s <%s> ...... ", msg(k.local, k.localText), me);
    fflush(stderr);
    free(loc->hostName);
    loc->hostName = strdup(me);
    if (started(rsc_controlinstance(loc, cred)))
        fprintf(stderr, "done\n");
    else
        fprintf(stderr, "<%s>\n", rsc_strerror(rscerrno));
    fflush(stderr);
}

int startupRemoteHost_rsc(const char *host, int kind, int confirm, rsc_user_info *cred,
                          rsc_service_instance_location *loc) {
    const KindTexts &k = textsOf(kind);
    if (strchr(host, '@') != nullptr) {
        fprintf(stderr, "<%s> is a remote host: You do not have permission to do this operation\n", host);
        return -1;
    }
    if (confirm) {
        std::string q = std::string(msg(k.question, k.questionText)) + " <" + host + "> ? [y/n] ";
        if (!getConfirm(q.c_str())) return -1;
    }
    fprintf(stderr, "%s <%s> ...... ", msg(k.named, k.namedText), host);
    fflush(stderr);
    char official[1024];
    if (ns_getHostNameByName_(host, official, sizeof(official)) == nullptr) {
        fprintf(stderr, "%s", msg(454, "failed: Bad host name\n"));
        return -1;
    }
    free(loc->hostName);
    loc->hostName = strdup(official);
    int rc = rsc_controlinstance(loc, cred);
    if (started(rc)) {
        fprintf(stderr, "done\n");
        fflush(stderr);
        return 0;
    }
    fprintf(stderr, "%s\n", rsc_strerror(rscerrno));
    fflush(stderr);
    return -1;
}

void startupAllHosts_rsc(int kind, int confirm, rsc_user_info *cred, rsc_service_instance_location *loc) {
    const KindTexts &k = textsOf(kind);
    int perHost = confirm;
    if (confirm && getConfirm(msg(k.all, k.allText))) perHost = 0;
    if (!g_su.haveView || g_su.view.hosts == nullptr) {
        vq_perror("vq_readshared");
        return;
    }
    int rc = 0;
    for (int i = 0; i < g_su.view.numHosts; i++) {
        hostInfo &h = g_su.view.hosts[i];
        if (h.serverFlag && !(h.hostType != nullptr && strncmp(h.hostType, "NT", 2) == 0))
            rc = startupRemoteHost_rsc(h.hostName, kind, perHost, cred, loc);
        vq_syslog(LOG_DEBUG1, "Number of Hosts is: %d\n", g_su.view.numHosts);
        vq_syslog(LOG_DEBUG1, "Hostname: %s\n", h.hostName);
        vq_syslog(LOG_DEBUG1, "isServer?:  %d\n", h.serverFlag);
        vq_syslog(LOG_DEBUG1, "return code: %d\n", rc);
        if (rc < 0) return;
    }
}

int startupThroughController(int kind, int confirm, int argc, char **argv) {
    const KindTexts &k = textsOf(kind);
    // The controller road needs no raised rights at all: startup has given
    // the effective one up (and keeps only the saved id for the next
    // hstartup); the grid shell child drops every id for good.
    if (osInvokerEnv_("RUK_CONFDIR") == nullptr && g_su.param(SU_RUK_CONFDIR) != nullptr &&
        putEnv("RUK_CONFDIR", g_su.param(SU_RUK_CONFDIR)) < 0) {
        fprintf(stderr, _i18n_msg_get(vq_catd, 33, 1, "%s: %s() failed."), "startup()", "putEnv");
        return -1;
    }
    rsc_service_info_reply reply = {};
    if (rsc_queryservice(k.service, &reply) < 0) {
        fprintf(stderr, "VQD_RUK_DAEMON_CONTROL %s vqd.conf.\n", msg(418, "is enabled in"));
        if (rscerrno == RSCE_NO_MASTER)
            fprintf(stderr, "%s%s\n", msg(419, "Cannot contact the master host. "),
                    msg(420, "Refer to kio or corekd log files for troubleshooting information"));
        else
            fprintf(stderr, "%s <%s>. %s.\n", msg(421, "Query RUK Service Controller failed,"),
                    rsc_strerror(rscerrno),
                    msg(422, "Refer to ruksc log files for troubleshooting information"));
        return -1;
    }
    if (reply.numServices < 1 || reply.services == nullptr) {
        fprintf(stderr, "VQD_RUK_DAEMON_CONTROL %s vqd.conf, %s <%s> %s\n", msg(423, "is enabled in"),
                msg(424, "but"), k.display, msg(425, "is not configured as RUK Service."));
        rsc_clear_serviceInfoReply(&reply);
        return -1;
    }
    const rsc_service_info &svc = reply.services[0];
    if (svc.policy.startType != 0) {
        fprintf(stderr, "VQD_RUK_DAEMON_CONTROL %s vqd.conf, %s <%s> %s %s\n", msg(423, "is enabled in"),
                msg(424, "but"), k.display, msg(425, "is not configured for AUTOMATIC startup in"), k.file);
        rsc_clear_serviceInfoReply(&reply);
        return -1;
    }
    if (svc.state != 2 && svc.state != 3) {
        fprintf(stderr, "VQD_RUK_DAEMON_CONTROL %s vqd.conf, %s <%s> %s: <%s>\n", msg(426, "is enabled in"),
                msg(427, "but"), k.service, msg(428, "service is not running. Current state"),
                servicestate2str(svc.state));
        fprintf(stderr, "%s %s %s.\n", msg(429, "Refer to ruksc and"), k.service,
                msg(430, "log files for troubleshooting information"));
        rsc_clear_serviceInfoReply(&reply);
        return -1;
    }
    rsc_clear_serviceInfoReply(&reply);

    rsc_user_info cred = {nullptr, nullptr, nullptr};
    if (logonData(k, &cred) < 0) return -1;
    rsc_service_instance_location loc = {nullptr, strdup(k.service), nullptr, RSC_INST_ONHOST};
    if (argc == 0) {
        startUpHost_rsc(kind, &cred, &loc);
    } else if (argc == 1 && strcmp(argv[0], "all") == 0) {
        startupAllHosts_rsc(kind, confirm, &cred, &loc);
    } else {
        for (int i = 0; i < argc; i++)
            if (startupRemoteHost_rsc(argv[i], kind, confirm, &cred, &loc) < 0) break;
    }
    rsc_clear_service_instance_location(&loc);
    free(cred.user);
    wipe(&cred.password);
    wipe(&cred.credential);
    return 0;
}
