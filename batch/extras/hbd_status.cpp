// The master's runtime overview; see batch/extras/hbd_status.h.
#include "batch/extras/hbd_status.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/msg_header.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/request_auth.h"

namespace {

enum FieldKind { kInt, kTime };

struct StatusKey {
    const char *key;
    size_t offset;
    FieldKind kind;
};

#define INT_FIELD(k, f) \
    { k, offsetof(hbdStatusInfo, f), kInt }
#define TIME_FIELD(k, f) \
    { k, offsetof(hbdStatusInfo, f), kTime }
const StatusKey kKeys[] = {
    TIME_FIELD("Last boot time", lastBootTime),
    TIME_FIELD("Last reconfig time", lastReconfigTime),
    INT_FIELD("Total number of hosts", numHosts),
    INT_FIELD("Number of OK hosts", numOkHosts),
    INT_FIELD("Number of closed hosts", numClosedHosts),
    INT_FIELD("Number of unreach hosts", numUnreachHosts),
    INT_FIELD("Number of unavail hosts", numUnavailHosts),
    INT_FIELD("Total number of jobs", numJobs),
    INT_FIELD("Total number of run jobs", numRunJobs),
    INT_FIELD("Total number of suspend jobs", numSuspendJobs),
    INT_FIELD("Total number of pend jobs", numPendJobs),
    INT_FIELD("Total number of finish jobs", numFinishJobs),
    INT_FIELD("Total number of users", numUsers),
    INT_FIELD("Total number of user groups", numUserGroups),
    INT_FIELD("Total number of active users", numActiveUsers),
    INT_FIELD("Current HBD pid", hbdPid),
    TIME_FIELD("New HBD startup time", newHbdStartTime),
    INT_FIELD("New HBD pid", newHbdPid),
    INT_FIELD("Total number of clients", numClients),
    INT_FIELD("Peak number of clients", peakClients),
    INT_FIELD("Total number of servers", numServers),
    INT_FIELD("Peak number of servers", peakServers),
    INT_FIELD("Total number of CPUs", numCpus),
    INT_FIELD("Peak number of CPUs", peakCpus),
    INT_FIELD("Total number of cores", numCores),
    INT_FIELD("Peak number of cores", peakCores),
    INT_FIELD("Total number of slots", numSlots),
    INT_FIELD("Peak number of slots", peakSlots),
    INT_FIELD("Total number of VC servers", numVcServers),
    INT_FIELD("Peak number of VC servers", peakVcServers),
    INT_FIELD("Total number of VC cores", numVcCores),
    INT_FIELD("Peak number of VC cores", peakVcCores),
    INT_FIELD("VC VM Job Containers", numVcVmContainers),
    INT_FIELD("Peak VC VM Job Containers", peakVcVmContainers),
};
#undef INT_FIELD
#undef TIME_FIELD

bool_t decodeList(XDR *xdrs, void *body, VQDHeader *hdr) {
    if (xdr_PKVPs(xdrs, static_cast<PKVPs *>(body), hdr)) return TRUE;
    vqerrno = 1;
    return FALSE;
}

}  // namespace

int vqbRequestPKVPs_(int route, const char *target, int code, int withAuth, PKVPs *list) {
    if (list == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    vqdAuth auth{};
    if (withAuth && authWithoutIdgate_(&auth) < 0) return -1;
    *list = PKVPs{};
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = static_cast<int16_t>(code);
    int cc = vqbExchange_(route, target, &hdr, withAuth ? &auth : nullptr, nullptr, nullptr, 0, list,
                          decodeList, nullptr);
    if (cc < 0) {
        free_PKVPs(list);
        return -1;
    }
    return 0;
}

int requestHbdStatus(PKVPs *list) {
    if (list == nullptr) return -1;
    return vqbRequestPKVPs_(VQB_ROUTE_MASTER, nullptr, BATCH_MASTER_STATUS, 1, list);
}

void fillHbdStatusInfo(const PKVPs *list, hbdStatusInfo *info) {
    info->numVcVmContainers = -1;
    for (int i = 0; list->params != nullptr && i < list->count; i++) {
        const param_entry &e = list->params[i];
        if (e.key == nullptr) continue;
        for (const StatusKey &k : kKeys) {
            if (strcmp(e.key, k.key) != 0) continue;
            int v = e.value != nullptr ? atoi(e.value) : 0;
            char *field = reinterpret_cast<char *>(info) + k.offset;
            if (k.kind == kTime)
                *reinterpret_cast<time_t *>(field) = static_cast<time_t>(v);
            else
                *reinterpret_cast<int32_t *>(field) = v;
        }
    }
}

int vqb_gethbdstatus(hbdStatusInfo *info) {
    PKVPs list{};
    int cc = requestHbdStatus(&list);
    if (cc != 0 || info == nullptr) {
        fputs(_i18n_msg_get(vq_catd, 13, 2610, "Cannot get status information from VQD.\n"), stderr);
        free_PKVPs(&list);
        return cc != 0 ? cc : -1;
    }
    fillHbdStatusInfo(&list, info);
    free_PKVPs(&list);
    return 0;
}
