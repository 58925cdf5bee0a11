// The job slot counters; see batch/core/job_counters.h.
#include "batch/core/job_counters.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/runtime/str_util.h"
#include "base/wire/user_identity.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/core/job_query.h"
#include "batch/core/job_query_kv.h"

char *errorMsg = nullptr;

namespace {

// State-selection bits of the query options.
constexpr int kOptPendSel = 0x4;
constexpr int kOptRunSel = 0x8;
constexpr int kOptSuspSel = 0x40;
constexpr int kEntries = 14;

// The job ids as the master reads them: "id,id[index],...".
std::string joinJobIds(const queryInfo *info) {
    std::string text;
    char buf[VQB_JOBID_STRLEN];
    for (int i = 0; i < info->jobListNum && info->jobList != nullptr; i++) {
        if (i > 0) text += ",";
        text += vqb_jobid2str_r(info->jobList[i], buf);
    }
    return text;
}

// The source clusters of the job ids, comma-separated; a missing name adds
// neither itself nor a separator.
std::string joinSourceClusters(const queryInfo *info) {
    std::string text;
    for (int i = 0; i < info->jobListNum; i++) {
        if (info->sourceClusterName[i] == nullptr) continue;
        if (!text.empty()) text += ",";
        text += info->sourceClusterName[i];
    }
    return text;
}

bool setEntry(param_entry *e, const char *key, const char *value) {
    e->key = strdup(key);
    if (value != nullptr) e->value = strdup(value);
    return e->key != nullptr && (value == nullptr || e->value != nullptr);
}

// The request list of table order; false when memory runs out.
bool buildList(PKVPs *list, const queryInfo *info, const char *user, const char *hosts) {
    list->params = static_cast<param_entry *>(calloc(kEntries, sizeof(param_entry)));
    if (list->params == nullptr) return false;
    list->count = kEntries;
    time_t now = time(nullptr);
    char when[32] = "";
    ctime_r(&now, when);
    list->name = strdup(when);
    if (list->name == nullptr) return false;

    const bool haveIds = info->jobListNum > 0;
    const std::string num = std::to_string(info->jobListNum);
    const std::string ids = haveIds ? joinJobIds(info) : "";
    const std::string opts = std::to_string(info->options);
    std::string clusters;
    const char *clusterText = "";
    if (info->sourceClusterName != nullptr) {
        clusters = haveIds ? joinSourceClusters(info) : "";
        clusterText = haveIds ? clusters.c_str() : nullptr;
    }
    const struct {
        const char *key;
        const char *value;
    } rows[kEntries] = {{"jobListNum", num.c_str()},
                        {"jobList", haveIds ? ids.c_str() : nullptr},
                        {"options", opts.c_str()},
                        {"userName", user},
                        {"jobName", info->jobName},
                        {"queueName", info->queueName},
                        {"hostName", hosts},
                        {"appName", info->appName},
                        {"jobGroupName", info->jobGroupName},
                        {"projectName", info->projectName},
                        {"licenseProjectName", info->licenseProjectName},
                        {"serviceClassName", info->serviceClassName},
                        {"jobDescription", info->jobDescription},
                        {"sourceClusterName", clusterText}};
    for (int i = 0; i < kEntries; i++)
        if (!setEntry(&list->params[i], rows[i].key, rows[i].value)) return false;
    return true;
}

// Reads the reply's counters into `c` and keeps its error text.
void readReply(const PKVPs *list, jobCounters *c) {
    *c = jobCounters{};
    const struct {
        const char *key;
        int32_t *field;
    } keys[] = {{"Slots of run jobs", &c->runSlots},     {"Slots of SSUSP jobs", &c->ssuspSlots},
                {"Slots of USUSP jobs", &c->ususpSlots}, {"Slots of UNKNOWN jobs", &c->unknownSlots},
                {"Slots of PEND jobs", &c->pendSlots},   {"Slots of FWDPEND jobs", &c->fwdpendSlots},
                {"Slots of PROV jobs", &c->provSlots}};
    for (int i = 0; list->params != nullptr && i < list->count; i++) {
        const param_entry &e = list->params[i];
        if (e.key == nullptr) continue;
        if (strcmp(e.key, "Error Message") == 0) {
            char *copy = e.value != nullptr ? strdup(e.value) : nullptr;
            free(errorMsg);
            errorMsg = copy;
            continue;
        }
        for (const auto &k : keys)
            if (strcmp(e.key, k.key) == 0) *k.field = e.value != nullptr ? atoi(e.value) : 0;
    }
}

// Marks the states the option word leaves out (a query of no job ids only).
void selectStates(int options, jobCounters *c) {
    const bool pend = options & kOptPendSel, run = options & kOptRunSel, susp = options & kOptSuspSel;
    if (pend) {
        if (!run) c->ssuspSlots = c->ususpSlots = -1;
        if (!susp) c->runSlots = -1;
    }
    if (susp && !run) c->ssuspSlots = c->ususpSlots = -1;
    if (run) {
        if (!susp) c->runSlots = -1;
        if (!susp && !pend) c->unknownSlots = c->pendSlots = c->fwdpendSlots = -1;
    }
}

}  // namespace

jobCounters *vqb_queryjobcounters(const queryInfo *info) {
    vqberrno = 0;
    auto *counters = static_cast<jobCounters *>(calloc(1, sizeof(jobCounters)));
    PKVPs list{};
    char *cluster = nullptr;
    char *hosts = nullptr;
    bool ok = false;
    if (counters == nullptr) {
        vqberrno = VQBE_NO_MEM;
    } else if ((vqberrno = checkQueryInfo(info)) == 0) {
        char me[512] = "";
        const char *user = nullptr;
        if (info->userName == nullptr)
            user = getVQDUser_(me, sizeof me) == 0 ? me : nullptr;
        else if (strcmp(info->userName, "all") != 0)
            user = info->userName;
        hosts = getQueryHosts(info->hostName, &cluster, info->options);
        if (!buildList(&list, info, user, hosts)) {
            vqberrno = VQBE_NO_MEM;
        } else if (vqb_queryjobinfo2(&list, cluster) >= 0) {
            const int status = vqberrno;
            readReply(&list, counters);
            if (info->jobListNum < 1) selectStates(info->options, counters);
            vqberrno = status;
            ok = true;
        }
    }
    free(hosts);
    free_PKVPs(&list);
    const int err = vqberrno;
    vqb_closejobinfo();
    vqberrno = err;
    free(cluster);
    if (!ok) {
        free(counters);
        return nullptr;
    }
    return counters;
}
