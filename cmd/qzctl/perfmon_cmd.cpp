// perfmon and perflog: the master batch daemon's performance instrumentation.
#include "cmd/qzctl/perfmon_cmd.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/str_util.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"
#include "batch/extras/debug_req.h"
#include "batch/objmsg/msg_generic.h"
#include "batch/objmsg/msg_perfmon.h"
#include "cmd/qzctl/admin_shell.h"
#include "cmd/qzctl/daemon_debug.h"

namespace {

const char *msg(int num, const char *text) { return _i18n_msg_get(vq_catd, ADMIN_NL_SETN, num, text); }

// The file-descriptor metric's position in the table.
constexpr int kFdMetric = 10;
// First metric of the scheduler table.
constexpr int kFirstSchedMetric = 11;

const char kRule[] = "------------------------------------------------------------------------------\n";

bool_t decodeView(XDR *xdrs, void *body, VQDHeader *hdr);

struct PerfmonState {
    bool decoded;  // the last view reply carried a body that was decoded
};
PerfmonState gPerf;

bool_t decodeView(XDR *xdrs, void *body, VQDHeader *hdr) {
    gPerf.decoded = true;
    return xdr_perfmonInfo(xdrs, static_cast<struct perfmonInfo *>(body), hdr);
}

std::string timeText(time_t t) { return i18n_ctime(vq_catd, 3, &t); }

// The master's descriptor figures come as texts. The free count (total less
// used, below 0 when the master counts more used than there are) is shown
// only when both are whole counts (digits within the 64-bit range), so that
// the difference always fits; otherwise its column holds "-", and the two
// texts still show as they came.
void printFdUsage(const char *used, const char *total) {
    static const char kLabel[] = "HBD file descriptor usage";
    const bool counts = islongint_(used) && islongint_(total);
    const int64_t u = counts ? atoi64_(used) : 0;
    const int64_t t = counts ? atoi64_(total) : 0;
    if (counts)
        printf("%-35s%8ld %12s %20s\n", kLabel, static_cast<long>(t - u), used, total);
    else
        printf("%-35s%8s %12s %20s\n", kLabel, "-", used, total);
}

}  // namespace

int checkSamplePeriod(const char *period) {
    if (my_atoi(period, PERFMON_PERIOD_MAX + 1, PERFMON_PERIOD_MIN - 1) != PERFMON_PERIOD_MAX + 1) return 0;
    vqberrno = 0;
    fprintf(stderr, msg(2592, "Sampling period must be an integer between %d and %d.\n"), PERFMON_PERIOD_MIN,
            PERFMON_PERIOD_MAX);
    return -1;
}

int perfmonCtrl(int operation, const char *period) {
    if (period != nullptr && checkSamplePeriod(period) < 0) return -1;
    char zero[] = "0";
    char name[] = "hbd";
    std::string text = period != nullptr ? period : zero;
    controlReq req{operation, name, text.data()};

    int cc = -1;
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) == 0) {
        VQDHeader hdr;
        initVQDHeader_(&hdr);
        hdr.opCode = BATCH_PERFMON_CTRL;
        cc = vqbExchange_(
            VQB_ROUTE_MASTER, nullptr, &hdr, &auth, &req,
            [](XDR *x, void *b, VQDHeader *h) { return xdr_controlReq(x, static_cast<controlReq *>(b), h); },
            VQB_CTRL_BODY_ALLOWANCE, nullptr, nullptr, nullptr);
    }
    if (cc == 0) {
        if (operation == 1)
            fputs(msg(2588, "Performance metric sampling started.\n"), stdout);
        else if (operation == 2)
            fputs(msg(2589, "Performance metric sampling stopped.\n"), stdout);
        else
            printf(msg(2590, "Sampling period reset to sampling period: %s seconds.\n"), text.c_str());
        fflush(stdout);
        return 0;
    }
    if (vqberrno == VQBE_PERFMON_PERIOD_SET)
        fprintf(stderr, msg(2591, "Current sampling period has already been set to %s second(s). Ignored.\n"),
                text.c_str());
    else if (vqberrno != 0)
        vqb_perror(nullptr);
    return -1;
}

int perfmonInfo(void) {
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = BATCH_PERFMON_INFO;
    struct perfmonInfo info {};
    gPerf.decoded = false;
    int cc =
        vqbExchange_(VQB_ROUTE_MASTER, nullptr, &hdr, &auth, nullptr, nullptr, 0, &info, decodeView, nullptr);
    if (cc < 0) {
        vqb_perror(nullptr);
        return -1;
    }
    if (gPerf.decoded) {
        printPerfmonInfo(&info);
        xdr_vqdfree(xdrElemCodecOf<xdr_perfmonInfo>, &info, &hdr);
    }
    return 0;
}

void printPerfmonInfo(const struct perfmonInfo *info) {
    long span = static_cast<long>(info->endTime - info->startTime);
    bool noData = span < info->samplePeriod;
    printf(msg(2593, "Performance monitor start time:\t%-20s\n"), timeText(info->startTime).c_str());
    printf(msg(2594, "End time of last sample period:\t%-20s\n"),
           noData ? "---" : timeText(info->endTime).c_str());
    printf(msg(2595, "Sample period:                  %d Second(s)\n"), info->samplePeriod);
    fputs(kRule, stdout);
    if (noData) {
        printf(msg(2596,
                   "No performance metric data available. Please wait until first sample period ends in "
                   "%ld second(s).\n"),
               static_cast<long>(info->samplePeriod) - span);
        fflush(stdout);
        return;
    }
    fputs(msg(2597, "Metrics                                Last     Max     Min     Avg     Total\n"),
          stdout);
    fputs(kRule, stdout);
    auto text = [](const char *s) { return s != nullptr ? s : ""; };
    for (int i = 0; i < info->numMetrics - 3; i++) {
        const perfmonMetricsEnt &m = info->metrics[i];
        if (i == kFdMetric) {
            if (m.last == -1) continue;
            printf("\n%s", kRule);
            fputs(
                msg(2598, "File Descriptor Metrics                Free         Used                Total\n"),
                stdout);
            fputs(kRule, stdout);
            printFdUsage(text(m.name), text(m.total));
            continue;
        }
        printf("%-35s%8ld%8ld%8ld%8ld%10s\n", text(m.name), static_cast<long>(m.last),
               static_cast<long>(m.max), static_cast<long>(m.min), static_cast<long>(m.avg), text(m.total));
    }
    printf("\n%s", kRule);
    fputs(msg(2599, "Scheduler Metrics                       Last     Max     Min     Avg\n"), stdout);
    fputs(kRule, stdout);
    for (int i = kFirstSchedMetric; i < info->numMetrics; i++) {
        const perfmonMetricsEnt &m = info->metrics[i];
        printf("%-35s%8ld%8ld%8ld%8ld\n", text(m.name), static_cast<long>(m.last), static_cast<long>(m.max),
               static_cast<long>(m.min), static_cast<long>(m.avg));
    }
    fflush(stdout);
}

int perfmonCmd(int argc, char **argv, int) {
    if (optind >= argc) return -2;
    const char *word = argv[optind];
    int left = argc - optind - 1;  // words after this one
    if (strcmp(word, "view") == 0) return left > 0 ? -2 : perfmonInfo();
    if (strcmp(word, "stop") == 0) return left > 0 ? -2 : perfmonCtrl(2, nullptr);
    if (strcmp(word, "start") == 0) {
        if (left > 1) return -2;
        return perfmonCtrl(1, left == 1 ? argv[optind + 1] : nullptr);
    }
    if (strcmp(word, "setperiod") == 0) {
        if (left != 1) return -2;
        return perfmonCtrl(3, argv[optind + 1]);
    }
    cmdHelp(argc, argv, adminCmdTable.names, adminCmdDescs(), adminCmdTable.usages);
    return -2;
}

int perflogCmd(int argc, char **argv, int) {
    if (optind > argc) return -2;
    debugReq req{};
    req.opCode = DEBUG_HBD_PERFLOG;
    adminOpts o = adminOptsBegin(argc, argv);
    int c;
    int result = 0;
    while (result == 0 && (c = getopt(o.argc, o.argv, "+ot:d:f:")) != -1) {
        switch (c) {
            case 't':
                req.level = atoi(optarg);
                if (req.level <= 0) {
                    fputs(msg(2587,
                              "Command denied. Incorrect value. Value for performance logging period must be "
                              "greater than 0\n"),
                          stderr);
                    result = -1;
                }
                break;
            case 'd':
                req.logClass = atoi(optarg);
                if (req.logClass <= 0) {
                    fputs(
                        msg(2551,
                            "Command denied. Incorrect value. Value for performance logging duration must be "
                            "greater than 0\n"),
                        stderr);
                    result = -1;
                }
                break;
            case 'f':
                if (!setDebugLogFile(&req, optarg)) result = -1;
                break;
            case 'o':
                req.options = 1;
                break;
            default:
                result = -2;
                break;
        }
    }
    adminOptsEnd(o);
    if (result != 0) return result;
    if (vqb_debugReq(&req, nullptr) < 0) {
        vqb_perror(msg(2582, "Operation denied by HBD"));
        return -1;
    }
    return 0;
}
