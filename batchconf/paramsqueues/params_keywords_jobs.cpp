// Keywords of compute units, resizable jobs, preemption job types, job pre-
// and post-processing, job directories, query diagnosis and the limits of
// the daemons, the multi-cluster feature and the grid layer.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batch/core/text_helpers.h"
#include "batch/core/value_check.h"
#include "batch/core/vqb_init.h"
#include "batchconf/paramsqueues/params_keywords.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "batchconf/paramsqueues/spool_dirs.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/cu_types.h"
#include "batch/jobmsg/requeue_values.h"
#include "batchconf/usershosts/value_checkers.h"

// Applies the keywords for job handling, job directories, diagnosis and multi-cluster ratios,
// handing most values to a checker and turning its result code into a stored field or a warning.
// Results go to the record, except the post-processing timeout, which is kept in this variable.
// The handlers differ in what a refusal leaves behind: some keep the earlier value, others clear
// the field or set a fixed fallback. DIAGNOSE_LOGDIR also depends on ENABLE_DIAGNOSE having been
// applied to the same record before it.
int cleanTimeoutJobWait4PDone = 0;

namespace {

struct jobType {
    const char *word;
    int bit;
};
// Each bit must stay distinct, because hPreemptJobtype ORs them into one field.
const jobType kJobTypes[] = {{"EXCLUSIVE", 1}, {"BACKFILL", 2}, {"AFFINITY", 4}};

bool isBlankChar(char ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

int hComputeUnitTypes(paramCtx &c, int, const paramKeyRow &row, char *value) {
    const char *rest = value;
    while (*rest != '\0' && isspace(static_cast<unsigned char>(*rest))) rest++;
    if (*rest == '\0') {
        paramLog_(c, LOG_ERR, 5460, PARAM_P "invalid value <%s> of <%s> : ignored;", value, row.name);
        vqberrno = 98;
        return PARAM_NEXT;
    }
    // Starts out as an empty string, so the messages below can print it even if the check writes
    // nothing there.
    char bad[512] = {0};
    int r = checkCU_param_types(rest, bad);
    // The text is stored from its first non-blank character on; trailing blanks are not removed
    // here.
    if (r >= 0) return paramSetText_(paramText(c, row), rest);
    // Routine, file and line must come in this order, because formatParamMsg fills the first three
    // conversions that way.
    const char *at = "%s: File %s at line %d: ";
    switch (r) {
        case -1:
            vq_syslog(LOG_ERR, MSG_FAILED_M, "do_Param", "malloc");
            vqberrno = 55;
            // Running out of memory is the one result that fails the read; the other negative
            // codes only leave the field unchanged with a warning.
            return PARAM_NOMEM;
        case -2:
            paramLog_(c, LOG_ERR, 6238,
                      (std::string(at) + "You specified a compute unit type name <%s> more than once for the "
                                         "parameter %s. Ignoring line.")
                          .c_str(),
                      bad, row.name);
            break;
        case -3:
            paramLog_(c, LOG_ERR, 6239,
                      (std::string(at) + "The compute unit name <%s> is not valid. No special characters are "
                                         "allowed. Ignoring line.")
                          .c_str(),
                      bad);
            break;
        case -4:
            paramLog_(
                c, LOG_ERR, 6267,
                (std::string(at) + "compute unit type name <%s> is too long; the number of characters must "
                                   "be less than or equal to %d. Ignoring line.")
                    .c_str(),
                bad, 59);
            break;
        case -5:
            paramLog_(c, LOG_ERR, 6268,
                      (std::string(at) + "The compute unit name <%s> is not valid. Ignoring line.").c_str(),
                      bad);
            break;
        default:
            break;
    }
    // Reached by every refused code, including one without a case above, which sets the warning
    // number but logs nothing.
    vqberrno = 98;
    return PARAM_NEXT;
}

int hResizable(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &field = paramInt(c, row);
    // Either cluster flag forces the field to 0 before the value is even looked at.
    if (getMeshgateExecutionFlag4Lib() == 1 || getMeshgateFlag4Lib() == 1) {
        // This text names the line before the file, so it cannot go through paramLog_, which
        // supplies them the other way round.
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 6298,
                     "%s: Ignoring RESIZABLE_JOBS in the Parameters section ending at line %d in %s for "
                     "VQD/ZQ cluster."),
            "do_Param", c.lineNum, c.fileName);
        field = 0;
        vqberrno = 98;
        return PARAM_NEXT;
    }
    bool yes = false;
    if (paramYesNo_(value, false, &yes)) {
        // Y sets the lowest bit and keeps the others, while N clears the whole field: a field of 4
        // becomes 5 with Y and 0 with N.
        field = yes ? (field | 1) : 0;
        return PARAM_NEXT;
    }
    field = 0;
    paramWarn_(c, LOG_ERR, 6297, PARAM_P "Value <%s> for keyword %s is not recognized. %s is ignored.", value,
               row.name, row.name);
    return PARAM_NEXT;
}

int hPreemptJobtype(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &field = paramInt(c, row);
    // Starting from 0 makes the keyword replace an earlier setting rather than add to it. Unknown
    // words are skipped one by one: "BACKFILL foo AFFINITY" warns about "foo" and stores 2 | 4 =
    // 6.
    field = 0;
    const char *p = value;
    while (*p != '\0') {
        while (isBlankChar(*p)) p++;
        if (*p == '\0') break;
        bool matched = false;
        for (const jobType &t : kJobTypes) {
            size_t n = strlen(t.word);
            // The character after the match must end the word, so "BACKFILLS" is not taken for
            // BACKFILL.
            if (strncasecmp(p, t.word, n) == 0 && (p[n] == '\0' || isBlankChar(p[n]))) {
                field |= t.bit;
                p += n;
                matched = true;
                break;
            }
        }
        if (matched) continue;
        const char *end = p;
        while (*end != '\0' && !isBlankChar(*end)) end++;
        std::string word(p, end);
        paramWarn_(c, LOG_ERR, 6210, PARAM_P "the value <%s> for keyword <%s> is not valid.  Value ignored.",
                   word.c_str(), row.name);
        // Moving past the unknown word is what lets the loop advance; without it the same word
        // would be reported forever.
        p = end;
    }
    return PARAM_NEXT;
}

int hPreexecExclude(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *list = nullptr;
    // The list the check hands back becomes the record's property as it stands, even after a
    // negative result, and is NULL if the check sets none. The earlier list is freed in either
    // case.
    int r = requeueEValuesCheck(&list, value, c.fileName, nullptr, c.lineNum, REQUEUE_KIND_PREEXEC);
    char *&field = paramText(c, row);
    free(field);
    field = list;
    // vqberrno is only looked at after a failure, since it may still hold 55 from something
    // earlier.
    if (r < 0 && vqberrno == 55) return PARAM_NOMEM;
    return PARAM_NEXT;
}

int hEnableDiagnose(paramCtx &c, int, const paramKeyRow &row, char *value) {
    // The word is accepted with or without double quotes and in any case, but always stored as
    // plain lower-case query.
    if (strcasecmp(value, "query") == 0 || strcasecmp(value, "\"query\"") == 0) {
        char *&field = paramText(c, row);
        free(field);
        field = strdup("query");
        return PARAM_NEXT;
    }
    paramLog_(c, LOG_ERR, 5938, PARAM_P "ENABLE_DIAGNOSE value <%s> unrecognizable; ignored", value);
    vqberrno = 98;
    return PARAM_NEXT;
}

int hDiagnoseLogdir(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *&field = paramText(c, row);
    // This works only if ENABLE_DIAGNOSE has already been applied, so its row must be handled
    // first. When it is missing, the directory field is left as it was, whereas a bad directory
    // below clears it.
    if (c.rec->enableDiagnose == nullptr) {
        paramLog_(c, LOG_ERR, 5939,
                  PARAM_P "DIAGNOSE_LOGDIR should always be used with ENABLE_DIAGNOSE parameter; ignored");
        vqberrno = 98;
        return PARAM_NEXT;
    }
    if (checkJobAttaDir(value) == 1) return paramSetText_(field, value);
    paramClearText_(field);
    paramLog_(c, LOG_ERR, 5940, PARAM_P "Value <%s> of DIAGNOSE_LOGDIR not valid; ignored", value);
    vqberrno = 98;
    return PARAM_NEXT;
}

int hDefaultJobCwd(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *&field = paramText(c, row);
    if (checkJobCwdDir(value, row.name) == 0) return paramSetText_(field, value);
    // A refused directory leaves NULL, not the directory set before.
    paramClearText_(field);
    vq_syslog(LOG_ERR, CONF_MSG(13, 6292, "%s: DEFAULT_JOB_CWD is not valid, ignored"), "do_Param");
    vqberrno = 98;
    return PARAM_NEXT;
}

int hJobCwdTtl(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int v = ext_atoi(value);
    // Zero is a valid lifetime. A refusal stores -1, which no accepted value can equal.
    if (v != EXT_ATOI_NOT_INT && v >= 0) {
        paramInt(c, row) = v;
        return PARAM_NEXT;
    }
    paramInt(c, row) = -1;
    vq_syslog(LOG_WARNING,
              CONF_MSG(13, 6293, "%s: JOB_CWD_TTL must be a non-negative integer between 0 and %d; ignored"),
              "do_Param", 2147483647);
    vqberrno = 98;
    return PARAM_NEXT;
}

int hDefaultJobOutdir(paramCtx &c, int, const paramKeyRow &row, char *value) {
    char *&field = paramText(c, row);
    char *copy = nullptr;
    // The check needs the path without its quotes, so the unquoted copy is made first. A NULL copy
    // is treated as running out of memory, and otherwise the record owns it.
    stripQuotes(value, &copy);
    if (copy == nullptr) return paramNoMem_(value);
    free(field);
    field = copy;
    // The earlier directory is already gone at this point, so a failed check leaves the field
    // NULL.
    if (checkJobCwdDir(field, row.name) != 0) {
        paramClearText_(field);
        vq_syslog(LOG_ERR, CONF_MSG(13, 6292, "%s: DEFAULT_JOB_OUTDIR is not valid, ignored"), "do_Param");
        vqberrno = 98;
    }
    return PARAM_NEXT;
}

// Accepts 1 to 719 and falls back to 0 for anything else. The refusal is logged as information
// and, unlike most others, leaves vqberrno alone.
int hCleanPdone(paramCtx &c, int, const paramKeyRow &, char *value) {
    int v = paramAtoi_(value, 1, 719);
    if (v != INT32_MAX) {
        cleanTimeoutJobWait4PDone = v;
    } else {
        cleanTimeoutJobWait4PDone = 0;
        vq_syslog(
            LOG_INFO,
            CONF_MSG(13, 5078,
                     "%s defined in vqb.params should be larger than 0 and less than 720, invalid setting is "
                     "ignored."),
            "do_Param");
    }
    // Written for accepted and refused values alike, so it shows the setting actually in force.
    vq_syslog(LOG_DEBUG, "%s: VQB_CLEAN_PDONE_TIMEOUT was set to %d multiple CLEAN_PERIOD", c.fileName,
              cleanTimeoutJobWait4PDone);
    return PARAM_NEXT;
}

int hZqResRatio(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int r = checkPerClusSlotFactor(value);
    if (r == 0) {
        char *&field = paramText(c, row);
        free(field);
        field = strdup(value);
        return PARAM_NEXT;
    }
    // After a failed check, 55 in vqberrno marks a memory failure, which must end the read instead
    // of being reported as a bad value.
    if (vqberrno == 55) return PARAM_NOMEM;
    // -1 is reported as a value error, -2 and -3 as a format error; any other code passes without
    // a message. The field keeps its earlier text in all of these cases.
    if (r == -1) {
        paramWarn_(
            c, LOG_ERR, 6221,
            "%s: File %s in section Parameters ending line %d: value <%s> of ZQ_RES_RATIO value error. "
            "parameter ignored",
            value);
    } else if (r == -2 || r == -3) {
        paramWarn_(
            c, LOG_ERR, 6222,
            "%s: File %s in section Parameters ending line %d: value <%s> of ZQ_RES_RATIO format error. "
            "parameter ignored",
            value);
    }
    return PARAM_NEXT;
}

int hDistribute(paramCtx &c, int, const paramKeyRow &row, char *value) {
    int32_t &field = paramInt(c, row);
    const char *const names[] = {"any", "balance", "pack"};
    // The stored number is the position in names plus one: any is 1, balance 2, pack 3. Reordering
    // the array would change the meaning of the stored values.
    for (int i = 0; i < 3; i++) {
        if (strcasecmp(value, names[i]) == 0) {
            field = i + 1;
            return PARAM_NEXT;
        }
    }
    // An unknown word stores the same 1 as "any", replacing whatever was set before.
    field = 1;
    paramWarn_(c, LOG_WARNING, 6299,
               PARAM_P
               "value <%s> for keyword JOB_DISTRIBUTE_ON_HOST not recognized. Default value \"any\" is used",
               value);
    return PARAM_NEXT;
}
