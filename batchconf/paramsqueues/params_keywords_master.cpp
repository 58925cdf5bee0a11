// Keywords of the master's limits and queries, service classes, the
// short-task and virtual-machine add-ons and the multi-cluster plug-in.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/core/vqb_init.h"
#include "batchconf/paramsqueues/params_keywords.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "batchconf/paramsqueues/spool_dirs.h"
#include "batchconf/usershosts/vm_addon.h"

int appendSyncHostStatMsgForTarvo = 0;

namespace {

// Longest HBD_QUERY_CPUS value kept.
const size_t kMaxCpuList = 1023;

enum { FL_RESOURCE_ONLY = 1, FL_COUNT_PREEMPTABLE = 2, FL_DYN_CLUSTER_WEIGHTING = 32 };
const paramWordBit kFlEnhance[] = {{"RESOURCE_ONLY", 1},         {"COUNT_PREEMPTABLE", 2},
                                   {"HIGH_QUEUE_PRIORITY", 4},   {"PREEMPTABLE_QUEUE_PRIORITY", 8},
                                   {"PENDING_WHEN_NOSLOTS", 16}, {"DYN_CLUSTER_WEIGHTING", 32}};

// A value, or its text between one pair of double quotes.
std::string unquoted(const char *value) {
    size_t n = strlen(value);
    if (n >= 2 && value[0] == '"' && value[n - 1] == '"') return std::string(value + 1, n - 2);
    return value;
}

}  // namespace

int hMaxJobId(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &field = paramInt(c, row);
    int v = paramAtoi_(value, 1, 2147483646);
    if (getMeshgateExecutionFlag4Lib() == 1) {
        if (v == INT32_MAX) return PARAM_NEXT;
        field = INT32_MAX;
        paramWarn_(c, LOG_ERR, 5080,
                   PARAM_P "MAX_JOBID is ignored in VQD/ZQ execution cluster, use default value %d.",
                   INT32_MAX);
        return PARAM_NEXT;
    }
    if (v != INT32_MAX && v >= 999999) {
        field = v;
        return PARAM_NEXT;
    }
    field = 999999;
    paramLog_(
        c, LOG_ERR, 5062,
        "%s: File%s in section Parameters ending at line %d: maxJobId value %s not in [%d, %d], use default "
        "value %d;",
        value, 999999, 2147483646, 999999);
    vqberrno = 98;
    return PARAM_NEXT;
}

int hCondense(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &field = paramInt(c, row);
    if (strcasecmp(value, "y") == 0 || strcasecmp(value, "all") == 0) {
        field = 1;
    } else if (strcasecmp(value, "n") == 0) {
        field = 0;
    } else if (strcasecmp(value, "partial") == 0) {
        field = 2;
    } else {
        field = 0;
        paramLog_(c, LOG_ERR, 5481,
                  PARAM_P
                  "unrecognizable value <%s> for the keyword CONDENSE_PENDING_REASONS; Default value is used",
                  value);
        vqberrno = 98;
    }
    return PARAM_NEXT;
}

int hQueryCpus(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *&field = paramText(c, row);
    if (strlen(value) > kMaxCpuList) {
        paramWarn_(c, LOG_WARNING, 5393,
                   PARAM_P
                   "Value <%s> of %s is too long, the length of string must be fewer than <%d> characters. "
                   "Ignored...",
                   value, row.name, 1024);
        return PARAM_NEXT;
    }
    std::string copy = value;
    char *save = nullptr;
    for (char *item = strtok_r(copy.data(), " \t;,", &save); item != nullptr;
         item = strtok_r(nullptr, " \t;,", &save)) {
        int cpu = paramAtoi_(item, 0, 2147483646);
        if (cpu == INT32_MAX) {
            paramWarn_(c, LOG_WARNING, 5703,
                       PARAM_P
                       "Value <%s> of %s must be a list of positive integers between 0 and %d. Ignored...",
                       value, row.name, 2147483646);
            paramClearText_(field);
            return PARAM_NEXT;
        }
        if (cpu == 0) {
            paramLog_(c, LOG_WARNING, 5704,
                      PARAM_P "Value <%s> of %s; you should not include CPU #0 in the CPU list", value,
                      row.name);
            vqberrno = 98;
        }
    }
    return paramSetText_(field, value);
}

int hSyncHostStat(paramCtx &c, int, const paramKeyRow &row, char *value) {
    bool yes = false;
    if (paramYesNo_(value, false, &yes)) {
        paramInt(c, row) = yes ? 1 : 0;
        appendSyncHostStatMsgForTarvo = 1;
        return PARAM_NEXT;
    }
    paramInt(c, row) = 1;
    paramLog_(c, LOG_ERR, 5502, PARAM_P "VQB_SYNC_HOST_STAT_KIO value <%s> unrecognizable; ignored.", value);
    vqberrno = 98;
    return PARAM_NEXT;
}

int hHostIntersection(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &field = paramInt(c, row);
    bool yes = false;
    if (getMeshgateFlag4Lib() == 1 || getMeshgateExecutionFlag4Lib() == 1) {
        field = 0;
        paramLog_(c, LOG_ERR, 5081,
                  PARAM_P "ENABLE_HOST_INTERSECTION is ignored in VQD/ZQ cluster. The feature is disabled.");
    } else if (paramYesNo_(value, false, &yes)) {
        field = yes ? 1 : 0;
        return PARAM_NEXT;
    } else {
        field = 0;
        paramLog_(c, LOG_ERR, 6237, PARAM_P "incorrect value <%s> for the keyword %s; ignored", value,
                  row.name);
    }
    vqberrno = 98;
    return PARAM_NEXT;
}

int hSchedulerThreads(paramCtx &c, int, const paramKeyRow &row, char *) {
    paramInt(c, row) = 0;
    paramWarn_(c, LOG_WARNING, 6245, PARAM_P "SCHEDULER_THREADS is not supported at current platform.");
    return PARAM_NEXT;
}

int hResReqDisplay(paramCtx &c, int, const paramKeyRow &row, char *value) {
    std::string word = unquoted(value);
    for (const char *known : {"none", "brief", "full"})
        if (strcasecmp(word.c_str(), known) == 0) return paramSetText_(paramText(c, row), known);
    paramWarn_(c, LOG_WARNING, 5927,
               PARAM_P
               "Value for QZLIST_RES_REQ_DISPLAY <%s> is not valid. Default value <brief> used instead",
               value);
    return paramSetText_(paramText(c, row), "brief");
}

int hDefaultRukSla(paramCtx &c, int, const paramKeyRow &row, char *value) {
    if (strchr(value, '/') != nullptr) {
        paramWarn_(c, LOG_WARNING, 5199,
                   PARAM_P "ENABLE_DEFAULT_RUK_SLA contains illegal character '/', default SLA is not set.");
        return PARAM_END;
    }
    return paramSetText_(paramText(c, row), value);
}

int hUseRukMxj(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &field = paramInt(c, row);
    field = 0;
    if (c.rec->enableDefaultRukSla != nullptr) {
        if (strcasecmp(value, "y") == 0 || strcasecmp(value, "yes") == 0) field = 1;
        return PARAM_NEXT;
    }
    paramWarn_(c, LOG_WARNING, 5920,
               PARAM_P "ENABLE_DEFAULT_RUK_SLA is not defined, HBD_USE_RUK_MXJ setting %s ignored", value);
    return PARAM_NEXT;
}

int hSwrunMaxRuntime(paramCtx &c, int index, const paramKeyRow &row, char *value) {
    // An earlier section's value stands.
    if (paramInt(c, row) != INT32_MAX) return PARAM_NEXT;
    return hInt(c, index, row, value);
}

int hSwrunAcctDir(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *&field = paramText(c, row);
    if (checkJobAttaDir(value) == 1) return paramSetText_(field, value);
    if (checkSpoolDir(value) < 0) {
        paramClearText_(field);
        paramLog_(c, LOG_ERR, 5933, PARAM_P "Value <%s> of SWRUN_ACCT_DIR not valid; ignored", value);
        vqberrno = 98;
        return PARAM_NEXT;
    }
    int r = paramSetText_(field, value);
    if (r != PARAM_NEXT) return r;
    paramWarn_(c, LOG_ERR, 5926,
               PARAM_P
               "Value <%s> of SWRUN_ACCT_DIR must be an absolute directory path to an existing directory. "
               "Make sure the swrun accounting directory exists before running swrun.",
               value);
    return PARAM_NEXT;
}

int hVmSize(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t *field = &paramInt(c, row);
    bool step = strcmp(row.name, "VC_VM_MEMSIZE_STEP") == 0;
    int r = step ? setMemsizeRoundupUnit(value, c.fileName, c.lineNum, row.name, field)
                 : setVmJobDefaultMemsize(value, c.fileName, c.lineNum, row.name, field);
    if (r < 0) vqberrno = 98;
    return PARAM_NEXT;
}

int hFlPluginEnhance(paramCtx &c, int, const paramKeyRow &row, char *value) {
    std::vector<std::string> unknown;
    int bits = paramWordBits_(value, kFlEnhance, std::size(kFlEnhance), &unknown);
    bool refused = !unknown.empty();
    for (const std::string &w : unknown) {
        paramLog_(
            c, LOG_ERR, 5720,
            "%s: File %s ending at line %d: FL_PLUGIN_SCHEDULE_ENHANCE value <%s> is not valid; Line ignored",
            w.c_str());
        vqberrno = 98;
    }
    if (bits != 0) {
        if ((bits & FL_RESOURCE_ONLY) && bits != FL_RESOURCE_ONLY) {
            paramWarn_(c, LOG_ERR, 5721,
                       "%s: File %s ending at line %d: RESOURCE_ONLY cannot be used with other "
                       "FL_PLUGIN_SCHEDULE_ENHANCE settings. Line ignored.");
            refused = true;
        } else if ((bits & FL_DYN_CLUSTER_WEIGHTING) && bits != FL_DYN_CLUSTER_WEIGHTING) {
            paramWarn_(c, LOG_ERR, 6273,
                       "%s: File %s ending at line %d: DYN_CLUSTER_WEIGHTING cannot be used with other "
                       "FL_PLUGIN_SCHEDULE_ENHANCE settings. Line ignored.");
            refused = true;
        } else if (!(bits & FL_COUNT_PREEMPTABLE)) {
            paramWarn_(c, LOG_ERR, 7003,
                       "%s: File %s ending at line %d: if any one of HIGH_QUEUE_PRIORITY, "
                       "PREEMPTABLE_QUEUE_PRIORITY "
                       "or PENDING_WHEN_NOSLOTS is set, COUNT_PREEMPTABLE is automatically set.");
        }
    }
    if (bits & (4 | 8 | 16)) bits |= FL_COUNT_PREEMPTABLE;
    if (!refused) paramInt(c, row) = bits;
    return PARAM_NEXT;
}
