// Keywords of pending reasons, the event stream's options, job priorities,
// exit rates and the scheduler metrics.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/params_keywords.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "batchconf/usershosts/value_checkers.h"

namespace {

// Longest text an event-stream option keeps.
const size_t kMaxEventText = 1023;

const char *const exitRateTypeNames[] = {"JOBEXIT", "JOBINIT", "HPCINIT", "JOBEXIT_NONVQD"};

// False (logged, vqberrno 98) while the event stream is off.
bool streamOn(paramCtx &c, const char *key) {
    if (c.rec->enableEventStream) return true;
    paramWarn_(
        c, LOG_ERR, 5120,
        PARAM_P "Value of %s will not take effect until ENABLE_EVENT_STREAM is enabled. Ignoring line.", key);
    return false;
}

// False (logged, vqberrno 98) for a text too long for an option.
bool shortEnough(paramCtx &c, const char *value, const char *key) {
    if (strlen(value) <= kMaxEventText) return true;
    paramWarn_(c, LOG_ERR, 5119, PARAM_P "Value <%s> of <%s> length greater than 1023 characters. Ignored.",
               value, key);
    return false;
}

void logBothExitTypes(paramCtx &c, const char *key) {
    paramLog_(c, LOG_ERR, 5487,
              PARAM_P
              "Both <JOBEXIT> and <JOBEXIT_NONVQD> are defined for the keyword %s ; ignoring <JOBEXIT>.",
              key);
    vqberrno = 98;
}

}  // namespace

int hAllowEventType(paramCtx &c, int, const paramKeyRow &row, char *value) {
    if (!streamOn(c, row.name)) return PARAM_NEXT;
    int line = c.lineNum;
    const char *bad = checkEventTypes(value, c.fileName, &line);
    if (bad != nullptr) {
        paramWarn_(c, LOG_ERR, 5118, PARAM_P "Value <%s> of <%s> contains unrecognized event <%s>. Ignored.",
                   value, row.name, bad);
        return PARAM_NEXT;
    }
    if (!shortEnough(c, value, row.name)) return PARAM_NEXT;
    return paramSetText_(paramText(c, row), value);
}

int hRuntimeLogInterval(paramCtx &c, int, const paramKeyRow &row, char *value) {
    if (!streamOn(c, row.name)) return PARAM_NEXT;
    int32_t &field = paramInt(c, row);
    if (!isint_(value)) {
        paramLog_(c, LOG_ERR, 5071,
                  PARAM_P "Value <%s> of %s isn't a positive integer between 1 and %d; ignored", value,
                  row.name, 2147483646);
        vqberrno = 98;
        field = -1;
    }
    field = paramAtoi_(value, 1, 2147483646);
    if (field < 5 || field > 60) {
        paramLog_(c, LOG_ERR, 5071,
                  PARAM_P "Value <%s> of %s isn't a positive integer between 5 and 60; ignored", value,
                  row.name);
        vqberrno = 98;
        field = -1;
    }
    return PARAM_NEXT;
}

int hEventText(paramCtx &c, int, const paramKeyRow &row, char *value) {
    if (!streamOn(c, row.name) || !shortEnough(c, value, row.name)) return PARAM_NEXT;
    return paramSetText_(paramText(c, row), value);
}

int hEventFlag(paramCtx &c, int index, const paramKeyRow &row, char *value) {
    if (!streamOn(c, row.name)) return PARAM_NEXT;
    return hFlag(c, index, row, value);
}

int hPendingTmpDir(paramCtx &c, int, const paramKeyRow &row, char *value) {
    if (!streamOn(c, row.name)) return PARAM_NEXT;
    struct stat st;
    if (stat(value, &st) != 0 || !S_ISDIR(st.st_mode)) {
        paramLog_(c, LOG_ERR, 5121,
                  PARAM_P
                  "Value <%s> of %s is not a directory; ignoring line. Default location (/tmp) is used",
                  value, row.name);
        vqberrno = 98;
        return PARAM_NEXT;
    }
    if (access(value, W_OK) != 0) {
        paramLog_(c, LOG_ERR, 5919,
                  PARAM_P
                  "PENDING_REASONS_TMP_DIR <%s> is not accessible; ignoring line. Default location (/tmp) "
                  "is used",
                  value);
        vqberrno = 98;
        return PARAM_NEXT;
    }
    return paramSetText_(paramText(c, row), value);
}

int hGlobalExitRate(paramCtx &c, int, const paramKeyRow &row, char *value) {
    float v = my_atof(value, 2147483648.0f, 0.0f);
    if (v != PARAM_FLOAT_UNSET) {
        paramFloat(c, row) = v;
        return PARAM_NEXT;
    }
    paramLog_(c, LOG_ERR, 5495,
              "%s: File %s at line %d: Invalid value <%s> for key <%s>; no global job exit rate threshold is "
              "assumed",
              value, row.name);
    vqberrno = 98;
    return PARAM_NEXT;
}

int hExitRateType(paramCtx &c, int, const paramKeyRow &row, char *value) {
    std::string accepted;
    bool nonVqd = false;
    for (const std::string &w : paramWords_(value)) {
        bool known = false;
        for (const char *name : exitRateTypeNames) known = known || w == name;
        if (!known) {
            paramLog_(c, LOG_ERR, 5455, PARAM_P "unrecognizable value <%s> for the keyword %s ; ignored.",
                      w.c_str(), row.name);
            vqberrno = 98;
            continue;
        }
        if (w == "JOBEXIT_NONVQD") nonVqd = true;
        // A substring search, as the list is a text: JOBEXIT occurs inside
        // JOBEXIT_NONVQD.
        if (accepted.find(w) == std::string::npos)
            accepted += w + " ";
        else if (w == "JOBEXIT" && nonVqd)
            logBothExitTypes(c, row.name);
    }
    std::string result;
    if (accepted.empty()) {
        vq_syslog(LOG_ERR,
                  _i18n_msg_get(vq_catd, 13, 5456,
                                "%s: File %s: No valid exit rate type defined. Using the default type "
                                "<JOBEXIT_NONVQD>"),
                  "do_Param", c.fileName);
        vqberrno = 98;
        result = "JOBEXIT_NONVQD";
    } else {
        for (const std::string &w : paramWords_(accepted.c_str())) {
            if (nonVqd && w == "JOBEXIT") {
                logBothExitTypes(c, row.name);
                continue;
            }
            result += w + " ";
        }
    }
    return paramSetText_(paramText(c, row), result.c_str());
}

int hRemoveHung(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *&field = paramText(c, row);
    if (parseRemoveHungJob(value, 0) == 0) return paramSetText_(field, value);
    paramClearText_(field);
    paramWarn_(c, LOG_ERR, 5472, PARAM_P "Incorrect syntax for REMOVE_HUNG_JOBS_FOR value <%s>. Ignored.",
               value);
    return PARAM_NEXT;
}

int hSchedMetricPeriod(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &field = paramInt(c, row);
    int v = paramAtoi_(value, 1, 2147483646);
    if (v == INT32_MAX) {
        paramWarn_(c, LOG_ERR, 5484, PARAM_P "invalid value <%s> of <%s> : default value <%d> will be used.",
                   value, row.name, 60);
        field = 60;
    } else if (v < 60) {
        paramWarn_(c, LOG_ERR, 5485,
                   "%s: File %s in section Parameters ending at line %d:  Value <%s> of %s is less than %d "
                   "seconds : "
                   "default value <%d> will be used.",
                   value, row.name, 60, 60);
        field = 60;
    } else {
        field = v;
    }
    return PARAM_NEXT;
}
