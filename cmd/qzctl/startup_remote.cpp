// The remote road of the start-up: a remote shell runs "qzctl hstartup"
// (without host names) on the other host, where the local road follows.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hosts/name_service.h"
#include "base/runtime/admin_hosts.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/cmd_util.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/startup_state.h"

namespace {

const int kSet = 25;
const size_t kMaxEnvDir = 512;

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, kSet, num, text); }

bool isYes(const char *v) { return v != nullptr && strcasecmp(v, "y") == 0; }
bool isNo(const char *v) { return v != nullptr && strcasecmp(v, "n") == 0; }

bool hasRukConf(const char *dir) {
    if (dir == nullptr) return false;
    std::string path = std::string(dir) + "/ruk.conf";
    struct stat st;
    return path.size() <= 255 && stat(path.c_str(), &st) == 0;
}

struct GridDirs {
    const char *conf = nullptr;   // grid configuration directory
    const char *env = nullptr;    // grid environment directory
    const char *local = nullptr;  // local grid configuration directory
};

GridDirs gridDirs() {
    GridDirs d;
    if (!isNo(g_su.param(SU_VQD_ENABLE_RUK))) {
        d.conf = osInvokerEnv_("RUK_CONFDIR");
        if (d.conf == nullptr) d.conf = g_su.param(SU_RUK_CONFDIR);
        const char *candidates[] = {osInvokerEnv_("RUK_ENVDIR"), osInvokerEnv_("RUK_CONFDIR"),
                                    g_su.param(SU_VQD_RUK_ENVDIR), "/etc"};
        for (const char *c : candidates) {
            if (hasRukConf(c)) {
                d.env = c;
                break;
            }
        }
    }
    d.local = osInvokerEnv_("RUK_LOCAL_CONFDIR");
    return d;
}

bool directCall() {
    const char *link = g_su.param(SU_VQD_LINK_PATH);
    if (link != nullptr && strcmp(link, "n") != 0) return true;
    return osInvokerEnv_("VQD_SERVERDIR") == nullptr && osInvokerEnv_("VQD_BINDIR") == nullptr;
}

const char *programOf(int kind, const char **sub) {
    *sub = kind == STARTUP_KIO ? "kiostartup" : kind == STARTUP_JEX ? "jexstartup" : "hstartup";
    return kind == STARTUP_NODED ? "qzctl" : "vqctl";
}

const char *labelOf(int kind) {
    switch (kind) {
        case STARTUP_KIO:
            return msg(411, "Start up KIO on");
        case STARTUP_JEX:
            return msg(412, "Start up JEX on");
        default:
            return msg(413, "Start up slave batch daemon on");
    }
}

const char *allQuestion(int kind) {
    switch (kind) {
        case STARTUP_KIO:
            return msg(404, "Do you really want to start up KIO on all hosts ? [y/n]");
        case STARTUP_JEX:
            return msg(405, "Do you really want to start up JEX on all hosts ? [y/n]");
        default:
            return msg(406, "Do you really want to start up slave batch daemon on all hosts ? [y/n] ");
    }
}

// Statements that set and export the grid directories on the remote side.
void gridStatements(std::string &s, const GridDirs &d) {
    s += "RUK_CMD_EXEC_REMOTE=y; export RUK_CMD_EXEC_REMOTE; ";
    s += "RUK_CONF_FILE=/etc/ruk.conf; RUK_CONFDIR=/etc; ";
    s += "if [ -f /etc/ruk.conf ]; then export RUK_CONFDIR; fi; ";
    s += "RUK_ENVDIR=/etc; ";
    auto confDir = [&s](const char *dir) {
        s += "RUK_CONFDIR=" + shellQuote(dir) + "; ";
        s += "if [ -f \"$RUK_CONFDIR/ruk.conf\" ]; then export RUK_CONFDIR; "
             "RUK_CONF_FILE=\"$RUK_CONFDIR/ruk.conf\"; fi; ";
    };
    if (d.local != nullptr && d.conf == nullptr) confDir(d.local);
    if (d.conf != nullptr) confDir(d.conf);
    if (d.env != nullptr) {
        s += "if [ -d " + shellQuote(d.env) + " ]; then RUK_ENVDIR=" + shellQuote(d.env) +
             "; else RUK_ENVDIR=\"$VQD_ENVDIR\"; fi; ";
        s += "if [ -f \"$RUK_ENVDIR/ruk.conf\" ]; then RUK_CONF_FILE=\"$RUK_ENVDIR/ruk.conf\"; fi; ";
    }
    s += "if [ -f \"$RUK_CONF_FILE\" ]; then . \"$RUK_CONF_FILE\"; fi; ";
    s += "if [ -f \"$RUK_CONFDIR/profile.ruk\" ]; then . \"$RUK_CONFDIR/profile.ruk\"; fi; ";
}

}  // namespace

std::string shellQuote(const std::string &text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string startupScript(int kind) {
    const char *sub = nullptr;
    const char *prog = programOf(kind, &sub);
    GridDirs d = gridDirs();
    bool direct = directCall();
    std::string s = "VQD_CMD_EXEC_REMOTE=y; export VQD_CMD_EXEC_REMOTE; ";
    const char *envDir = osInvokerEnv_("VQD_ENVDIR");
    if (envDir != nullptr) {
        s += "VQD_ENVDIR=" + shellQuote(envDir) + "; ";
        if (!isNo(g_su.param(SU_VQD_ENABLE_RUK))) gridStatements(s, d);
        s += "export VQD_ENVDIR; . \"$VQD_ENVDIR/vqd.conf\"; ";
        if (!direct) s += ". \"$VQD_CONFDIR/profile.vqd\"; ";
        s += "\"$VQD_BINDIR/" + std::string(prog) + "\" " + sub;
        return s;
    }
    if (d.conf != nullptr)
        s += "RUK_CMD_EXEC_REMOTE=y; export RUK_CMD_EXEC_REMOTE; RUK_LOCAL_CONFDIR=" + shellQuote(d.conf) +
             "; export RUK_LOCAL_CONFDIR; ";
    if (d.env != nullptr)
        s += "RUK_ENVDIR=" + shellQuote(d.env) + "; export RUK_ENVDIR; . \"$RUK_ENVDIR/ruk.conf\"; ";
    s += "RUK_CMD_EXEC_REMOTE=y; export RUK_CMD_EXEC_REMOTE; . /etc/vqd.conf; ";
    if (direct)
        s += "\"$VQD_BINDIR/" + std::string(prog) + "\" " + sub;
    else
        s += ". \"$VQD_CONFDIR/profile.vqd\"; " + std::string(prog) + " " + sub;
    return s;
}

void startupRemoteHost(const char *host, int kind, int confirm) {
    if (strchr(host, '@') != nullptr) {
        fprintf(stderr, "<%s> is a remote host: You do not have permission to do this operation\n", host);
        return;
    }
    const char *label = labelOf(kind);
    if (confirm) {
        std::string q = std::string(label) + " <" + host + "> ? [y/n] ";
        if (!getConfirm(q.c_str())) return;
    }
    fprintf(stderr, "%s <%s> ...... ", label, host);
    fflush(stderr);
    const char *envDir = osInvokerEnv_("VQD_ENVDIR");
    if (envDir != nullptr && strlen(envDir) > kMaxEnvDir) {
        fprintf(stderr, "VQD_ENVDIR is longer than <%d> chars <%s> \n", static_cast<int>(kMaxEnvDir), envDir);
        exit(255);
    }
    // The script is handed to the remote login shell as one word.
    std::string script = shellQuote(startupScript(kind));
    const char *rsh = g_su.param(SU_VQD_RSH);
    for (int attempt = 0; attempt < 2; attempt++) {
        std::vector<std::string> words;
        char **tokens = nullptr;
        int count = 0;
        bool fromRsh = attempt == 0 && rsh != nullptr;
        if (fromRsh && parseString2Tokens(rsh, 0, &tokens, &count) > 0) {
            for (int i = 0; i < count; i++) words.push_back(tokens[i]);
        }
        for (int i = 0; tokens != nullptr && i < count; i++) free(tokens[i]);
        free(tokens);
        if (words.empty()) words.push_back("rsh");
        char official[1024];
        // An official name that begins with '-' would reach the remote shell
        // as an option: it is no host name.
        if (ns_getHostNameByName_(host, official, sizeof(official)) == nullptr || official[0] == '-') {
            fprintf(stderr, "%s", msg(454, "failed: Bad host name\n"));
            return;
        }
        words.insert(words.end(), {official, "-n", "/bin/sh ", "-c ", script});
        std::vector<char *> argv;
        for (size_t i = 0; i < words.size(); i++) {
            vq_syslog(LOG_DEBUG, "startupRemoteHost: myargv[%d]=%s", static_cast<int>(i), words[i].c_str());
            argv.push_back(words[i].data());
        }
        argv.push_back(nullptr);
        int rc = runDaemonCmd(getuid(), argv.data());
        fflush(stderr);
        if (rc == 0 || !fromRsh || isYes(g_su.param(SU_VQD_RSH_ONLY))) return;
    }
}

void startupAllHosts(int kind, int confirm) {
    int perHost = confirm;
    if (confirm && getConfirm(allQuestion(kind))) perHost = 0;
    if (!g_su.haveView || g_su.view.hosts == nullptr) {
        vq_perror("vq_readshared");
        return;
    }
    for (int i = 0; i < g_su.view.numHosts; i++) {
        hostInfo &h = g_su.view.hosts[i];
        bool gridHost = false;
        for (int r = 0; r < h.nRes; r++)
            if (strcmp(h.resources[r], "jobvm") == 0 || strcmp(h.resources[r], "vxhost") == 0)
                gridHost = true;
        if (gridHost || isVNode(&h)) continue;
        vq_syslog(LOG_DEBUG1, "Number of Hosts is: %d\n", g_su.view.numHosts);
        vq_syslog(LOG_DEBUG1, "Hostname: %s\n", h.hostName);
        vq_syslog(LOG_DEBUG1, "isServer?:  %d\n", h.serverFlag);
        if (!h.serverFlag || (h.hostType != nullptr && strncmp(h.hostType, "NT", 2) == 0)) continue;
        startupRemoteHost(h.hostName, kind, perHost);
    }
}
