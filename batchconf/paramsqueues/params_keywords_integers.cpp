// The integer group (every keyword without a handler of its own), the
// resource-requirement order and the checks after a section's last keyword.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "batch/core/batch_errno.h"
#include "batchconf/paramsqueues/params_keywords.h"
#include "batchconf/paramsqueues/params_reader.h"
#include "batchconf/usershosts/conf_msg.h"
#include "batchconf/usershosts/value_checkers.h"

// Applies the integer keywords through one handler that adjusts a few of them by table index,
// reads the one- or two-number heartbeat refresh value, and keeps the resource-requirement order.
// Some results live outside the record, in variables of this code, and so outlast any single
// record. The checks that compare several fields are made in paramAfterWalk_, which has to run
// after the last keyword because the fields may be set in any order.
char *config_resreq_order = nullptr;
int absoluteRunLimit = 0;

namespace {

// The keyword indices the integer group treats apart.
enum {
    // These values must equal the row positions in paramKeyTable_. Inserting or removing a row
    // ahead of one of them would apply its special treatment to a different keyword.
    K_VQB_ENABLE_PJS = 18,
    K_EEVENT_CHK_INTVL = 22,
    K_FY_START = 33,
    K_EXCEPT_REPLAY_PERIOD = 35,
    K_DB_LOAD_INTVAL = 45,
    K_CHUNK_JOB_DURATION = 78,
};

// The largest number of minutes whose seconds fit the field.
const int kMaxChunkMinutes = 35791394;

// Stays 1 until a second HBD_REFRESH_TIME word is accepted. Nothing here sets it back to 1, so the
// answer carries over to later reads in the same process.
int minRefreshFlag_ = 1;

#define Q "%s: File%s in section Parameters ending at line %d: "

// One word of HBD_REFRESH_TIME in lo..hi, or 2147483647.
int refreshWord(const std::string &w, int lo) { return paramAtoi_(w.c_str(), lo, 2147483646); }

}  // namespace

int isDefMinHbdRefreshTime(void) { return minRefreshFlag_; }

int isAbsoluteRunLimitSet(void) { return absoluteRunLimit; }

// Cuts value in place at the first "ms", along with the blanks and tabs before it: "50 ms" becomes
// "50". Returns 1 when it cut, 2 when there is no "ms" and the text is untouched, and -1 for NULL.
int stripMsUnit(char *value) {
    if (value == nullptr) return -1;
    char *ms = strstr(value, "ms");
    if (ms == nullptr) return 2;
    while (ms > value && (ms[-1] == ' ' || ms[-1] == '\t')) ms--;
    *ms = '\0';
    return 1;
}

int hIntGroup(paramCtx &c, int index, const paramKeyRow &row, char *value) {
    const auto &r = *static_cast<const paramRange *>(row.rule);
    int v = paramAtoi_(value, r.lo, r.hi);
    if (v == INT32_MAX) {
        paramLog_(c, LOG_ERR, 5071,
                  PARAM_P "Value <%s> of %s is not a positive integer between 1 and %d; ignored", value,
                  row.name, 2147483646);
        vqberrno = 98;
        return PARAM_NEXT;
    }
    // The number is checked like the others but stored nowhere.
    if (index == K_VQB_ENABLE_PJS) return PARAM_NEXT;
    // A row without a field must stop here, because its offset would otherwise be used to write
    // into the record.
    if (row.type == PF_NONE) {
        paramWarn_(c, LOG_ERR, 5074, Q "Impossible cases <%d>.", index);
        return PARAM_NEXT;
    }
    switch (index) {
        case K_FY_START:
            if (v > 12) {
                paramLog_(c, LOG_ERR, 5072, PARAM_P "Value <%s> of %s is out of bound (1-12); ignored", value,
                          row.name);
                vqberrno = 98;
                return PARAM_NEXT;
            }
            // The month is stored counting from zero: 1 becomes 0 and 12 becomes 11.
            v -= 1;
            break;
        case K_DB_LOAD_INTVAL:
            if (v < 15) {
                // A value that is too small is raised rather than refused, so 15 is stored
                // although a warning is given.
                v = 15;
                paramLog_(c, LOG_ERR, 5449,
                          PARAM_P "Value <%s> of %s is less than 15 minutes; 15 minutes is used", value,
                          row.name);
                vqberrno = 98;
            }
            break;
        case K_CHUNK_JOB_DURATION:
            // Minutes become seconds, held at 2147483646 when the limit is reached: 10 gives 600.
            v = v >= kMaxChunkMinutes ? 2147483646 : v * 60;
            break;
        // This field is 64 bits wide, so it is written here and the function returns; paramInt
        // would set only four of its bytes.
        case K_EXCEPT_REPLAY_PERIOD:
            *reinterpret_cast<int64_t *>(reinterpret_cast<char *>(c.rec) + row.field) = v;
            return PARAM_NEXT;
        default:
            break;
    }
    paramInt(c, row) = v;
    if (index == K_EEVENT_CHK_INTVL) vq_syslog(LOG_DEBUG, "%s: eEventCheckIntvl =%d", "do_Param", v);
    return PARAM_NEXT;
}

int hHbdRefresh(paramCtx &c, int, const paramKeyRow &, char *value) {
    std::vector<std::string> w = paramWords_(value);
    int v = w.empty() ? 5 : refreshWord(w[0], 1);
    if (v >= 5 && v <= 300) {
        c.rec->hbdRefreshTime = v;
    } else {
        // Out-of-range numbers go to the nearer limit: 400 gives 300 and 3 gives 5. The failure
        // result INT32_MAX is also above 300, so it is excluded first and gives 5.
        c.rec->hbdRefreshTime = (v != INT32_MAX && v > 300) ? 300 : 5;
        paramWarn_(
            c, LOG_WARNING, 5498,
            Q "HBD_REFRESH_TIME value %s is not valid. Specify an integer between %d and %d. Using value %d.",
            w.empty() ? "NULL" : w[0].c_str(), 5, 300, c.rec->hbdRefreshTime);
    }
    // Without a second word the minimum and its flag keep their present state.
    if (w.size() < 2) return PARAM_NEXT;
    int m = refreshWord(w[1], 0);
    // A failed conversion gives INT32_MAX and so fails this test as well; refreshWord has already
    // ruled out negatives.
    if (m <= 300) {
        c.rec->minHbdRefreshTime = m;
        minRefreshFlag_ = 0;
        return PARAM_NEXT;
    }
    // A number above 300 becomes 300 and an unreadable word becomes 10. minRefreshFlag_ is not
    // cleared on this path.
    c.rec->minHbdRefreshTime = m != INT32_MAX ? 300 : 10;
    paramWarn_(c, LOG_ERR, 6213,
               Q
               "minimum HBD_REFRESH_TIME value %s is not valid. Specify an integer between %d and %d or let "
               "minimum HBD_REFRESH_TIME use a system generated default value.",
               w[1].c_str(), 0, 300);
    return PARAM_NEXT;
}

int hResreqOrder(paramCtx &, int, const paramKeyRow &, char *value) {
    // The old order is released first, so a failed copy or a blank value leaves NULL, not the
    // previous setting.
    free(config_resreq_order);
    config_resreq_order = nullptr;
    char *copy = strdup(value);
    if (copy == nullptr) return paramNoMem_(value);
    trimBlanks(copy);
    // A value of blanks only is kept as NULL, so readers of the variable never meet an empty text.
    if (copy[0] == '\0')
        free(copy);
    else
        config_resreq_order = copy;
    return PARAM_NEXT;
}

void paramAfterWalk_(paramCtx &c) {
    parameterInfo *p = c.rec;
    // Priority growth over time needs a maximum user priority of at least 1. Otherwise both its
    // value and its interval go to -1, which also makes this test fail if it is run again.
    if (p->maxUserPriority < 1 && p->jobPriorityOverTimeValue > 0 && p->jobPriorityOverTimeInterval > 0) {
        vq_syslog(
            LOG_ERR,
            CONF_MSG(13, 5453,
                     "%s: File%s in section Parameters : MAX_USER_PRIORITY should be defined first so that "
                     "JOB_PRIORITY_OVER_TIME can be used: job priority control disabled"),
            "do_Param", c.fileName);
        p->jobPriorityOverTimeValue = -1;
        p->jobPriorityOverTimeInterval = -1;
        vqberrno = 98;
    }
    // Either trigger still at -1 is enough to switch the feature off; giving just one of the two
    // does not do.
    if (p->enableAutoadjust == 1 && (p->autoadjustAtNumPend == -1 || p->autoadjustAtPercent == -1.0f)) {
        p->enableAutoadjust = 0;
        vq_syslog(
            LOG_ERR,
            CONF_MSG(
                13, 5462,
                "%s: File %s ENABLE_AUTOADJUST defined but no valid values supplied for "
                "AUTOADJUST_AT_NUM_PEND or/and AUTOADJUST_AT_PERCENT. ENABLE_AUTOADJUST has been disabled"),
            "do_Param", c.fileName);
    }
    // This fallback has to wait until the walk is over, since runJobFactor may be set by a later
    // keyword than fwdPendJobFactor.
    if (p->fwdPendJobFactor == PARAM_FLOAT_UNSET) p->fwdPendJobFactor = p->runJobFactor;
}
