// Keywords of scheduling, preemption and fair share.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/core/value_check.h"
#include "batchconf/paramsqueues/params_keywords.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "batchconf/usershosts/conf_msg.h"

namespace {

const paramWordBit kPreemptFor[] = {{"GROUP_MAX", 1},        {"GROUP_JLP", 2}, {"USER_JLP", 4},
                                    {"HOST_JLU", 8},         {"MINI_JOB", 16}, {"LEAST_RUN_TIME", 32},
                                    {"OPTIMAL_MINI_JOB", 64}};

// Largest number of seconds whose milliseconds fit the field.
const int kMaxIntervalSeconds = 2147483646 / 1000;

}  // namespace

int hHistHours(paramCtx &c, int, const paramKeyRow &row, char *value) {
    float v = my_atof(value, 2147483648.0f, -0.001f);
    if (v != PARAM_FLOAT_UNSET && std::floor(v) == v) {
        paramFloat(c, row) = v;
        return PARAM_NEXT;
    }
    paramLog_(c, LOG_ERR, 5070, PARAM_P "Value <%s> of %s is not a positive integer; ignored", value,
              row.name);
    vqberrno = 98;
    return PARAM_NEXT;
}

int hPreemptFor(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &bits = paramInt(c, row);
    std::vector<std::string> unknown;
    bits |= paramWordBits_(value, kPreemptFor, std::size(kPreemptFor), &unknown);
    for (const std::string &w : unknown) {
        paramLog_(c, LOG_ERR, 5064, PARAM_P "PREEMPT_FOR value <%s> unrecognizable; ignored", w.c_str());
        vqberrno = 98;
    }
    if ((bits & 16) && (bits & 64)) {
        bits &= ~16;
        paramLog_(c, LOG_ERR, 6219,
                  PARAM_P
                  "PREEMPT_FOR value <%s>, MINI_JOB and OPTIMAL_MINI_JOB cannot be defined at the same "
                  "time; ignoring MINI_JOB",
                  value);
        vqberrno = 98;
    }
    return PARAM_NEXT;
}

int hNoPreemptCount(paramCtx &c, int, const paramKeyRow &row, char *value) {
    const auto &r = *static_cast<const paramRange *>(row.rule);
    int v = ext_atoi(value);
    if (v != EXT_ATOI_NOT_INT && v >= r.lo) {
        paramInt(c, row) = v;
        return PARAM_NEXT;
    }
    paramInt(c, row) = r.onRefuse;
    paramRefuse_(c, r.msg, value, row.name);
    return PARAM_NEXT;
}

int hSchedInterval(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int unit = stripMsUnit(value);
    int v = paramAtoi_(value, 0, unit == 1 ? 2147483646 : kMaxIntervalSeconds);
    if (v == INT32_MAX) {
        paramLog_(c, LOG_ERR, 6204,
                  PARAM_P "job scheduling interval value <%s> is not an integer between 0 and %d; ignored",
                  value, 2147483646);
        vqberrno = 98;
        return PARAM_NEXT;
    }
    paramInt(c, row) = unit == 1 ? v : v * 1000;
    return PARAM_NEXT;
}

int hNoPreemptTime(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &minutes = paramInt(c, row);
    int32_t &percent = *reinterpret_cast<int32_t *>(reinterpret_cast<char *>(c.rec) +
                                                    *static_cast<const size_t *>(row.rule));
    int v = paramAtoi_(value, 1, 2147483646);
    if (v != INT32_MAX) {
        minutes = v;
        return PARAM_NEXT;
    }
    v = my_atop(value, 100, 0);
    if (v != INT32_MAX) {
        percent = v;
        return PARAM_NEXT;
    }
    minutes = -1;
    percent = -1;
    paramLog_(c, LOG_ERR, 5459,
              PARAM_P
              "Value <%s> of %s is not a positive integer between 1 and %d or a percentage between 1%% and "
              "99%%; ignored",
              value, row.name, 2147483646);
    vqberrno = 98;
    return PARAM_NEXT;
}

int hPriorityOverTime(paramCtx &c, int, const paramKeyRow &row, char *value) {
    std::string text = value;
    size_t slash = text.find('/');
    int v = INT32_MAX, t = INT32_MAX;
    if (slash != std::string::npos) {
        v = paramAtoi_(text.substr(0, slash).c_str(), 1, 2147483646);
        t = paramAtoi_(text.substr(slash + 1).c_str(), 1, 2147483646);
    }
    if (v == INT32_MAX || t == INT32_MAX) {
        paramLog_(c, LOG_ERR, 5451,
                  PARAM_P
                  "Value <%s> of %s is not in format value/time (time in minutes) or value is not "
                  "positive; ignored",
                  value, row.name);
        vqberrno = 98;
        return PARAM_NEXT;
    }
    c.rec->jobPriorityOverTimeValue = v;
    c.rec->jobPriorityOverTimeInterval = t;
    return PARAM_NEXT;
}

int hObsolete(paramCtx &c, int, const paramKeyRow &row, char *) {
    warnObsoleteParam("do_Param", c.fileName, c.lineNum, row.name);
    if (strcmp(row.name, "ENABLE_AUTOADJUST") == 0) paramInt(c, row) = 0;
    return PARAM_NEXT;
}

int hUserAdvRsv(paramCtx &c, int, const paramKeyRow &row, char *) {
    paramLog_(c, LOG_ERR, 5117, PARAM_P "Keyword USER_ADVANCE_RESERVATION is obsoleted; parameter ignored");
    paramInt(c, row) = 0;
    vqberrno = 98;
    return PARAM_NEXT;
}

int hExpiredTime(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &field = paramInt(c, row);
    int v = paramAtoi_(value, 1, 2147483646);
    if (v != INT32_MAX) {
        field = v;
    } else {
        field = -1;
        paramWarn_(c, LOG_WARNING, 6221,
                   PARAM_P "Value <%s> of EXPIRED_TIME is not a positive integer between 1 and %d. Ignored",
                   value, 2147483646);
    }
    if (c.rec->enableHistRunTime == 0 || c.rec->histHours > 0.01f) {
        field = -1;
        paramWarn_(c, LOG_ERR, 6221,
                   PARAM_P "when ENABLE_HIST_RUN_TIME=n or HIST_HOURS!=0, EXPIRED_TIME is ignored.");
    }
    return PARAM_NEXT;
}

int hSlotResReserve(paramCtx &c, int, const paramKeyRow &row, char *value) {
    // RESOURCE_RESERVE_PER_SLOT, when given, decides instead.
    const char *perSlot = c.keys[77].val;
    if (perSlot != nullptr && perSlot[0] != '\0') return PARAM_NEXT;
    paramInt(c, row) = strcasecmp(value, "y") == 0 ? 1 : 0;
    return PARAM_NEXT;
}

int hResReservePerSlot(paramCtx &c, int, const paramKeyRow &row, char *value) {
    const char *old = c.keys[67].val;
    if (old != nullptr && old[0] != '\0') {
        vq_syslog(
            LOG_WARNING,
            CONF_MSG(
                13, 5076,
                "%s: SLOT_RESOURCE_RESERVE and RESOURCE_RESERVE_PER_SLOT are both set in vqb.params. "
                "SLOT_RESOURCE_RESERVE is obsolete; parameter ignored. Using RESOURCE_RESERVE_PER_SLOT."),
            "do_Param");
        vqberrno = 98;
    }
    paramInt(c, row) = strcasecmp(value, "y") == 0 ? 1 : 0;
    return PARAM_NEXT;
}
