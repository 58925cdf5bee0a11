// hopen, hclose, hrestart and hshutdown: batch hosts opened and closed for
// work, and the hosts' batch daemons restarted or shut down.
#include "cmd/qzctl/queue_host_ctl.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/conf_from_kio.h"
#include "base/conf/master_list.h"
#include "base/hosts/cluster_info.h"
#include "base/hosts/name_service.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/control_req.h"
#include "batch/core/host_info.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/host_select.h"
#include "cmd/support/column_print.h"

namespace {

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, ADMIN_NL_SETN, num, text); }

// Batch errors the handler sets itself.
constexpr int kBadHostName = 459;   // "Host name or host group name is not valid"
constexpr int kNoPermission = 194;  // "You do not have permission to do this operation"

// Query options: open or close of all hosts, restart or shutdown of all.
constexpr int kAllOpenClose = 0x10;
constexpr int kAllDaemons = 0x30;

// Status bits that keep an opened host closed, with their reasons, in the
// order they are reported.
struct ClosedReason {
    int bit;
    int num;
    const char *text;
};
const ClosedReason kReasons[] = {
    {HOST_STAT_DISABLED, 911, "being locked; "},
    {HOST_STAT_LOCKED_MASTER, 917, "being locked by master KIO;"},
    {HOST_STAT_WIND, 912, "dispatch window; "},
    {HOST_STAT_FULL, 913, "job limit; "},
    {HOST_STAT_BUSY, 914, "load threshold; "},
    {HOST_STAT_CU_EXCLUSIVE, 949, "compute unit exclusive job; "},
};

const char *opText(int op) {
    switch (op) {
        case HOST_OPEN:
            return msg(901, "Open");
        case HOST_CLOSE:
            return msg(902, "Close");
        case HOST_REBOOT:
            return msg(903, "Restart slave batch daemon on");
        default:
            return msg(904, "Shut down slave batch daemon on");
    }
}

const char *deniedText(int op) {
    switch (op) {
        case HOST_OPEN:
            return "Host <%s> open permission denied. uid <%ld> not allowed to perform the operation.";
        case HOST_CLOSE:
            return "Host <%s> close permission denied. uid <%ld> not allowed to perform the operation.";
        case HOST_REBOOT:
            return "Host <%s> restart permission denied. uid <%ld> not allowed to perform the operation.";
        default:
            return "Host <%s> shutdown permission denied. uid <%ld> not allowed to perform the operation.";
    }
}

bool isDaemonOp(int op) { return op == HOST_REBOOT || op == HOST_SHUTDOWN; }

// Controls one host; false when it was refused.
bool controlHost(const hostInfoEnt &h, int op, const char *comment) {
    if (isDaemonOp(op) && strchr(h.host, '@') != nullptr) {
        vqberrno = kNoPermission;
        vqb_perror(msg(931, "Host control failed"));
        return false;
    }
    std::string name = h.host;
    hostCtrlReq req{name.data(), op, const_cast<char *>(comment)};
    if (vqb_hostcontrol(&req) < 0) {
        int err = vqberrno;
        vqb_perror(msg(928, "Host control failed"));
        if (err == VQBE_PERMISSION) vq_CC_logEvent(4, deniedText(op), h.host, static_cast<long>(getuid()));
        return false;
    }
    if (op == HOST_OPEN) {
        for (const ClosedReason &r : kReasons) {
            if (!(h.status & r.bit)) continue;
            fputs(msg(910, "done : host remains closed due to "), stderr);
            fputs(msg(r.num, r.text), stderr);
            fputs(" \n", stderr);
            return true;
        }
    }
    fputs(msg(915, "done\n"), stderr);
    return true;
}

// The remote guard of restart and shutdown of named hosts: false after the
// refusal when this host may not reach other hosts' daemons.
bool mayReachDaemons(char **names, int count) {
    if (getIsMasterCandidate_() || getConfFromKio()) return true;
    const char *local = vq_getmyhostname2();
    if (local == nullptr) {
        const char *why = vq_sysmsg();
        fprintf(stderr, _i18n_msg_get(vq_catd, COMMON_NL_SETN, 4, "%s: %s() failed, %s."), "kioCtrl",
                "vq_getmyhostname2", why != nullptr ? why : "");
        fputs("\n", stderr);
        return false;
    }
    if (count == 1 && strcmp(names[0], local) == 0) return true;
    fprintf(stderr, "%s\n", msg(265, "Should not operate remote nbd from slave only or client host"));
    return false;
}

}  // namespace

int qzhctl(int argc, char **argv, int opCode) {
    initMasterList_();
    bool daemonOp = isDaemonOp(opCode);
    std::string comment;
    bool haveComment = false;
    bool force = false;
    char *opt;
    while ((opt = myGetOpt(argc, argv, daemonOp ? "f|" : "C:f|")) != nullptr) {
        switch (opt[0]) {
            case 'C':
                if (!takeComment(optarg, &comment)) return -2;
                haveComment = true;
                break;
            case 'f':
                force = true;
                break;
            default:
                return -2;
        }
    }
    const char *op = opText(opCode);

    char **names = nullptr;
    int all = 0;
    int count = getNames(argc, argv, optind, &names, &all, "hostC");
    if (all) count = 0;
    for (int i = 0; i < count; i++) {
        if (vq_isclustername(names[i]) > 0) {
            vqberrno = kBadHostName;
            vqb_perror(nullptr);
            return -1;
        }
    }

    hostInfoEnt *hosts = nullptr;
    int numHosts = 0;
    std::vector<hostInfoEnt> local;
    std::vector<std::string> localNames;
    if (!daemonOp || all) {
        hosts =
            queryHostNames(names, count, all, all ? (daemonOp ? kAllDaemons : kAllOpenClose) : 0, &numHosts);
        if (hosts == nullptr) {
            if (vqberrno == VQBE_BAD_HOST) vqberrno = kBadHostName;
            vqb_perror(nullptr);
            return -1;
        }
        qsort(hosts, static_cast<size_t>(numHosts), sizeof(hostInfoEnt), sortHostByCluster);
    } else {
        if (count == 0) {
            const char *me = vq_getmyhostname2();
            localNames.emplace_back(me != nullptr ? me : "localhost");
        }
        for (int i = 0; i < count; i++) localNames.emplace_back(names[i]);
        local.resize(localNames.size());
        for (size_t i = 0; i < localNames.size(); i++) local[i].host = localNames[i].data();
        hosts = local.data();
        numHosts = static_cast<int>(local.size());
    }
    if (daemonOp && count > 0 && !mayReachDaemons(names, count)) return -1;

    bool askEach = false;
    if (daemonOp && all && !force) {
        char question[512];
        snprintf(question, sizeof question, msg(916, "\n%s %s? [y/n] "), op, "all the hosts");
        askEach = !getConfirm(question);
    }
    int status = 0;
    for (int i = 0; i < numHosts; i++) {
        const hostInfoEnt &h = hosts[i];
        if (daemonOp && isLostAndFound(h.host)) {
            if (!all) fputs(msg(906, "<lost_and_found> is not a real host, ignored\n"), stderr);
            continue;
        }
        if (askEach) {
            char question[512];
            snprintf(question, sizeof question, msg(916, "\n%s %s? [y/n] "), op, h.host);
            if (!getConfirm(question)) continue;
        }
        if (daemonOp && (h.attributes & HOST_ATTR_SKIP)) continue;
        if (daemonOp && all && strchr(h.host, '@') != nullptr) continue;
        fprintf(stderr, "%s <%s> ...... ", op, h.host);
        fflush(stderr);
        if (!controlHost(h, opCode, haveComment ? comment.c_str() : nullptr)) status = -1;
    }
    fflush(stderr);
    return status;
}
