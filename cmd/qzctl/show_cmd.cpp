// showconf and showstatus.
#include "cmd/qzctl/show_cmd.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/runtime/i18n.h"
#include "batch/extras/hbd_status.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/conf_params.h"
#include "cmd/qzctl/host_select.h"
#include "cmd/support/column_print.h"
#include "base/hosts/cluster_info.h"
#include "base/runtime/vq_errno.h"
#include <cstring>
#include <vector>

namespace {

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, ADMIN_NL_SETN, num, text); }

// Slot counts: 2147483647 means no limit.
std::string slotText(int32_t n) { return n == 2147483647 ? "unlimited" : std::to_string(n); }

std::string fullTime(time_t t) { return i18n_ctime(vq_catd, 1, &t); }

}  // namespace

int showconfCmd(int argc, char **argv, int) {
    static const char *const daemons[] = {"hbd", "nbd", "grl", nullptr};
    if (optind >= argc) return -2;
    int which = adminCmdIndex(argv[optind], daemons);
    if (which < 0) return -2;
    optind++;
    switch (which) {
        case 0:
            return hbd_show_confparams(argc, argv);
        case 1:
            return nbd_show_confparams(argc, argv);
        case 2:
            return grl_show_confparams(argc, argv);
        default:
            fprintf(stderr, _i18n_msg_get(vq_catd, COMMON_NL_SETN, 43, "%s Error !"), "adminCmdIndex:");
            exit(255);
    }
}

namespace {

// The master's or the policy daemon's list, shown with the keys hidden
// from both; `failed` when it cannot be had.
int showDaemonConf(int (*fetch)(PKVPs *), const char *head, const char *failed) {
    PKVPs list{};
    if (fetch(&list) == 0 && showConfList(&list, hbd_filter_params, head, nullptr) == 0) return 0;
    fputs(failed, stderr);
    return -1;
}

}  // namespace

int hbd_show_confparams(int, char **) {
    return showDaemonConf(getHbdConfParams, msg(3752, "HBD configuration at %s"),
                          msg(3751, "Cannot get parameter information from vqd.conf or ruk.conf for hubd\n"));
}

int grl_show_confparams(int, char **) {
    return showDaemonConf(getGrlConfParams, msg(3761, "GRL configuration at %s"),
                          msg(3751, "Cannot get parameter information from vqd.conf for gruled\n"));
}

int nbd_show_confparams(int argc, char **argv) {
    char **names = nullptr;
    int all = 0;
    int count = getNames(argc, argv, optind, &names, &all, "hostC");
    std::vector<char *> asked(names, names + (all ? 0 : count));
    for (char *name : asked) {
        if (vq_isclustername(name) <= 0) continue;
        const char *local = vq_getclustername();
        if (local == nullptr) {
            vq_perror("vq_getclustername()");
            return -1;
        }
        if (strcmp(name, local) != 0) {
            fprintf(stderr, msg(3759, "qzctl showconf nbd: <%s> is a remote cluster name.\n"), name);
            return -1;
        }
    }
    int numHosts = 0;
    hostInfoEnt *hosts = queryHostNames(asked.data(), static_cast<int>(asked.size()), all, 0, &numHosts);
    if (hosts == nullptr) {
        fputs(msg(3760, "qzctl showconf nbd: Bad host name.\n"), stderr);
        return -1;
    }
    int result = 0;
    for (int i = 0; i < numHosts; i++) {
        const hostInfoEnt &h = hosts[i];
        if (h.attributes & HOST_ATTR_SKIP) continue;
        if (isLostAndFound(h.host)) {
            if (!all) fputs(msg(3753, "<lost_and_found> is not a real host, ignored.\n"), stderr);
            continue;
        }
        if (strchr(h.host, '@') != nullptr) {
            fprintf(stderr, msg(3754, "Host<%s> is a remote host, ignored.\n"), h.host);
            continue;
        }
        if (h.status & HOST_STAT_UNREACH) {
            fprintf(stderr, msg(3755, "Slave batch daemon (noded) is unreachable now on host<%s>\n"), h.host);
            continue;
        }
        if (h.status & HOST_STAT_UNAVAIL) {
            fprintf(stderr, msg(3758, "Slave batch daemon (noded) is unavailable now on host<%s>\n"), h.host);
            continue;
        }
        const char *noInfo = msg(3756,
                                 "Cannot get parameter information from vqd.conf or ruk.conf for noded from "
                                 "host<%s>\n");
        PKVPs list{};
        if (getNbdConfParams(&list, h.host) < 0) {
            fprintf(stderr, noInfo, h.host);
            result = -1;
            continue;
        }
        if (showConfList(&list, nbd_filter_params, msg(3757, "NBD configuration for host <%s> at %s"),
                         h.host) < 0) {
            fprintf(stderr, noInfo, h.host);
            return -1;
        }
    }
    return result;
}

int showstatusCmd(int, char **, int) {
    hbdStatusInfo info{};
    int cc = vqb_gethbdstatus(&info);
    if (cc == 0) displayStatusInfo(&info);
    return cc;
}

void displayStatusInfo(const hbdStatusInfo *s) {
    printf("VQD runtime hubd information\n");
    printf("    Available local hosts (current/peak):\n");
    printf("        Clients:                %d/%d\n", s->numClients, s->peakClients);
    printf("        Servers:                %d/%d\n", s->numServers, s->peakServers);
    printf("           CPUs:                %d/%d\n", s->numCpus, s->peakCpus);
    printf("           Cores:               %d/%d\n", s->numCores, s->peakCores);
    printf("           Slots:               %s/%s\n", slotText(s->numSlots).c_str(),
           slotText(s->peakSlots).c_str());
    printf("\n");
    printf("    Number of servers:          %-20d\n", s->numHosts);
    printf("        Ok:                     %-20d\n", s->numOkHosts);
    printf("        Closed:                 %-20d\n", s->numClosedHosts);
    printf("        Unreachable:            %-20d\n", s->numUnreachHosts);
    printf("        Unavailable:            %-20d\n", s->numUnavailHosts);
    printf("\n");
    if (s->numVcVmContainers >= 0) {
        printf("    Vireo Cluster (current/peak):\n");
        printf("        Servers:                %d/%d\n", s->numVcServers, s->peakVcServers);
        printf("           Cores:               %d/%d\n", s->numVcCores, s->peakVcCores);
        printf("        VM Job Containers:      %d/%d\n", s->numVcVmContainers, s->peakVcVmContainers);
        printf("\n");
    }
    printf("    Number of jobs:             %-20d\n", s->numJobs);
    printf("        Running:                %-20d\n", s->numRunJobs);
    printf("        Suspended:              %-20d\n", s->numSuspendJobs);
    printf("        Pending:                %-20d\n", s->numPendJobs);
    printf("        Finished:               %-20d\n", s->numFinishJobs);
    printf("\n");
    printf("    Number of users:            %-20d\n", s->numUsers);
    printf("    Number of user groups:      %-20d\n", s->numUserGroups);
    printf("    Number of active users:     %-20d\n", s->numActiveUsers);
    printf("\n");
    printf("    Latest hubd start:       %-20s\n", fullTime(s->lastBootTime).c_str());
    printf("    Active hubd PID:         %-20d\n", s->hbdPid);
    printf("\n");
    if (s->lastReconfigTime == 0)
        printf("    Latest hubd reconfig:    -\n");
    else
        printf("    Latest hubd reconfig:    %-20s\n", fullTime(s->lastReconfigTime).c_str());
    printf("\n");
    fflush(stdout);
}
