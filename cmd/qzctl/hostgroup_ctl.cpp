// hghostadd and hghostdel: hosts join or leave a host group while the cluster
// runs.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "batch/core/batch_errno.h"
#include "batch/core/control_req.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/queue_host_ctl.h"
#include "cmd/qzctl/reconfig_cmd.h"

namespace {

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, ADMIN_NL_SETN, num, text); }

// The batch error text of a refused host's code; the table holds texts for
// 0 to VQB_NERR - 1 only.
const char *reasonText(int code) {
    if (code < 0 || code >= VQB_NERR) return msg(927, "Unknown batch system error number");
    return _i18n_msg_get(vq_catd, ADMIN_NL_SETN, code, vqb_errmsg[code]);
}

// Sends the reconfiguration that makes the change take effect.
void reconfigHbd(bool ask) {
    if (ask && !getConfirm(msg(924,
                               "\nYou need to reconfig HBD for this command to take effect. Do you want to "
                               "reconfig HBD now? [y/n] "))) {
        fputs(msg(925, "HBD reconfig aborted.\n"), stderr);
        return;
    }
    fputs(msg(925, "Starting HBD reconfig.\n"), stderr);
    char name[] = "hbd";
    char empty[] = "";
    controlReq req{RECONF_KIND_RECONFIG, name, empty};
    if (vqb_reconfig(&req) < 0) {
        vqb_perror(msg(925, "Failed"));
        return;
    }
    printf("%s\n", msg(926, "Reconfiguration initiated"));
    fflush(stdout);
}

}  // namespace

int qzhghostctrl(int argc, char **argv, int opCode) {
    bool add = opCode == HGCTRL_ADD;
    std::string comment;
    bool force = false;
    char *opt;
    while ((opt = myGetOpt(argc, argv, "C:f|")) != nullptr) {
        switch (opt[0]) {
            case 'C':
                if (!takeComment(optarg, &comment)) return -2;
                break;
            case 'f':
                if (add) return -2;
                force = true;
                break;
            default:
                return -2;
        }
    }
    if (optind >= argc) return -2;
    std::string group = argv[optind++];
    if (group.size() > ADMIN_COMMENT_MAX)
        group.resize(ADMIN_COMMENT_MAX);  // the group name's buffer holds as much

    // A word holding blanks names several hosts.
    std::vector<std::string> names;
    for (; optind < argc; optind++) {
        const char *p = argv[optind];
        while (*p != '\0') {
            while (*p == ' ') p++;
            const char *start = p;
            while (*p != '\0' && *p != ' ') p++;
            if (p > start) names.emplace_back(start, static_cast<size_t>(p - start));
        }
    }
    if (names.empty()) return -2;
    std::vector<char *> hosts;
    for (auto &n : names) hosts.push_back(n.data());

    hgCtrlReq req{opCode, group.data(), static_cast<int32_t>(hosts.size()), hosts.data(), comment.data()};
    hgCtrlReply reply{};
    if (vqb_hghostcontrol(&req, &reply) < 0) {
        vqb_perror(msg(929, "Host group control failed"));
        return -1;
    }
    for (int i = 0; i < reply.numSucc; i++)
        fprintf(stderr,
                add ? msg(920, "Host %s is added to group.\n") : msg(922, "Host %s is removed from group.\n"),
                reply.succHosts[i]);
    for (int i = 0; i < reply.numFail; i++)
        fprintf(stderr,
                add ? msg(921, "Host %s is not added to group. Reason: %s\n")
                    : msg(923, "Host %s is not removed from group. Reason: %s\n"),
                reply.failHosts[i], reasonText(reply.failReasons[i]));
    int numSucc = reply.numSucc;
    int numFail = reply.numFail;
    xdr_vqdfree(xdrElemCodecOf<xdr_hgCtrlReply>, &reply, nullptr);
    if (numSucc > 0) {
        fputs(msg(915, "done\n"), stderr);
        if (force)
            reconfigHbd(false);
        else if (!add)
            reconfigHbd(true);
    }
    fflush(stderr);
    return numFail > 0 ? -1 : 0;
}
