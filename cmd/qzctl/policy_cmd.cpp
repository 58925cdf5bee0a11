// grlckconfig and grlrestart.
#include "cmd/qzctl/policy_cmd.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/conf/master_list.h"
#include "base/hosts/cluster_info.h"
#include "base/runtime/i18n.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "batch/extras/grl_ctrl.h"
#include "base/runtime/log.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/reconfig_cmd.h"

namespace {

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, ADMIN_NL_SETN, num, text); }

// Scans the options of `allowed` ("v|" or "v|f|"); -2 for anything else or a
// word after them.
int scanOptions(int argc, char **argv, const char *allowed, bool *verbose, bool *force) {
    char *opt;
    while ((opt = myGetOpt(argc, argv, allowed)) != nullptr) {
        if (opt[0] == 'v')
            *verbose = true;
        else if (opt[0] == 'f' && force != nullptr)
            *force = true;
        else
            return -2;
    }
    return optind < argc ? -2 : 0;
}

}  // namespace

bool checkPolicyCluster(void) {
    initMasterList_();
    if (!getIsMasterCandidate_()) {
        fputs(msg(2608, "This command can only be executed on master candidate.\n"), stderr);
        return false;
    }
    const char *cluster = vq_getclustername();
    if (cluster == nullptr) {
        vq_perror("vq_getclustername");
        return false;
    }
    const char *grl = vqbParams[BP_VQB_GRL_CLUSTER].paramValue;
    if (grl == nullptr || grl[0] == '\0') {
        fputs(msg(2606, "Cannot find VQB_GRL_CLUSTER in vqd.conf\n"), stderr);
        return false;
    }
    if (strcmp(grl, cluster) != 0) {
        fputs(msg(2607, "This command can only be executed on grl cluster.\n"), stderr);
        return false;
    }
    return true;
}

int policyCkconfigCmd(int argc, char **argv, int) {
    bool verbose = false;
    if (scanOptions(argc, argv, "v|", &verbose, nullptr) < 0) return -2;
    if (!checkPolicyCluster()) return -1;
    checkConfFiles(CKCONF_GRL, verbose, 1);
    return 0;
}

int policyRestartCmd(int argc, char **argv, int) {
    bool verbose = false;
    bool force = false;
    if (scanOptions(argc, argv, "v|f|", &verbose, &force) < 0) return -2;
    if (!checkPolicyCluster()) return -1;
    int checked = checkConfFiles(CKCONF_GRL, verbose, !force);
    if (checked == -1) return -1;
    if (checked == -2 && !force && !getConfirm(msg(2602, "\nDo you want to restart GRL? [y/n] "))) {
        fputs(msg(2603, "GRL restart aborted.\n"), stderr);
        return 0;
    }
    if (vqb_grlCtrl(GRL_CTRL_RESTART, "qzctl grlrestart", 0) < 0) {
        int err = vqberrno;
        vqb_perror(msg(2604, "Failed"));
        if (err == VQBE_PERMISSION)
            vq_CC_logEvent(
                3, "Batch grlrestart permission denied. uid <%ld> not allowed to perform control operation.",
                static_cast<long>(getuid()));
        return -1;
    }
    printf("%s\n", msg(2605, "GRL restart initiated"));
    fflush(stdout);
    return 0;
}
