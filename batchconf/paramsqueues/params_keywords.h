// Inside the parameters reader: the keyword table and the handlers of its
// rows. A row names the keyword, its handler, the record field it fills,
// the field's default and, for the handlers shared by many keywords, the
// accepted range or words and the refusal message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/conf/section_reader.h"
#include "batch/objmsg/parameter_info.h"

// The common beginning of the keyword messages: routine, file, End line.
#define PARAM_P "%s: File %s in section Parameters ending at line %d: "

// The keyword being applied and where its messages point.
struct paramCtx {
    const char *fileName;
    int lineNum;         // the section's End line
    confKeyEnt *keys;    // the section's values, indexed like the table
    parameterInfo *rec;  // the record being filled
};

// Handler results.
#define PARAM_NEXT 0      // go on with the next keyword
#define PARAM_END (-1)    // the section ends here, not counted as read
#define PARAM_NOMEM (-2)  // memory ran out (logged): the read fails

// Arguments of a refusal message after routine, file and line.
enum paramMsgArgs {
    MA_NONE,   // no message and no warning number
    MA_V,      // value
    MA_VK,     // value, keyword
    MA_VKK,    // value, keyword, keyword
    MA_VN,     // value, n[0]
    MA_VKN,    // value, keyword, n[0]
    MA_VKNN,   // value, keyword, n[0], n[1]
    MA_VKNNN,  // value, keyword, n[0], n[1], n[2]
    MA_K,      // keyword
};

// The refusal message of a row.
struct paramMsg {
    int num;  // catalogue number (set 13)
    int level;
    const char *text;
    paramMsgArgs args;
    int n[3];
};

// Where a refused value leaves the field.
#define PARAM_KEEP INT32_MIN

// Rule of the shared integer and float handlers: the accepted closed range
// and the field's value after a refusal (PARAM_KEEP: unchanged).
struct paramRange {
    int lo, hi;
    int onRefuse;
    paramMsg msg;
};

// Rule of the shared yes/no handler: what Y, N and any other value store
// (PARAM_KEEP: unchanged); with words, "yes" and "no" count too.
struct paramFlag {
    int yes, no, other;
    bool words;
    paramMsg msg;
};

enum paramFieldType { PF_NONE, PF_INT, PF_INT64, PF_FLOAT, PF_TEXT };

struct paramKeyRow;
typedef int (*paramHandler)(paramCtx &c, int index, const paramKeyRow &row, char *value);

struct paramKeyRow {
    const char *name;
    paramHandler handler;
    paramFieldType type;
    size_t field;      // offset in parameterInfo (type PF_NONE: none)
    double dflt;       // default of a number field
    const void *rule;  // paramRange, paramFlag or a handler's own data
};

// The table: PARAM_KEY_COUNT rows indexed by keyword number.
#define PARAM_KEY_COUNT 218
extern const paramKeyRow paramKeyTable_[PARAM_KEY_COUNT];

// ---- Field access ----
int32_t &paramInt(paramCtx &c, const paramKeyRow &row);
float &paramFloat(paramCtx &c, const paramKeyRow &row);
char *&paramText(paramCtx &c, const paramKeyRow &row);

// ---- Messages ----
// Logs text with routine, file and End line first, then the arguments.
void paramLog_(const paramCtx &c, int level, int num, const char *text, ...);
// paramLog_, then vqberrno 98 (a warning).
void paramWarn_(const paramCtx &c, int level, int num, const char *text, ...);
// Logs the row's refusal message for the value; sets vqberrno 98 (not for
// MA_NONE, which logs nothing).
void paramRefuse_(const paramCtx &c, const paramMsg &m, const char *value, const char *key);
// The memory failure of a text copy (33/9, vqberrno 55); PARAM_NOMEM.
int paramNoMem_(const char *value);
// Replaces the text field with a copy of value. PARAM_NEXT or PARAM_NOMEM.
int paramSetText_(char *&field, const char *value);

// Sets the text field NULL.
void paramClearText_(char *&field);
// The blank-separated words of a value.
std::vector<std::string> paramWords_(const char *value);

// A word of a bit-set keyword and its bit.
struct paramWordBit {
    const char *word;
    int bit;
};
// ORs the bits of the value's words (case ignored) from the table of n rows;
// the words that are none of them go to *unknown in order.
int paramWordBits_(const char *value, const paramWordBit *table, size_t n, std::vector<std::string> *unknown);

// 1 for Y/N (and yes/no with words) ignoring case: *yes set; else 0.
int paramYesNo_(const char *value, bool words, bool *yes);
// The value in lo..hi through my_atoi, or 2147483647.
int paramAtoi_(const char *value, int lo, int hi);

// ---- Shared handlers ----
int hInt(paramCtx &c, int index, const paramKeyRow &row, char *value);
int hFloat(paramCtx &c, int index, const paramKeyRow &row, char *value);
int hFlag(paramCtx &c, int index, const paramKeyRow &row, char *value);
int hText(paramCtx &c, int index, const paramKeyRow &row, char *value);
int hTextSoft(paramCtx &c, int index, const paramKeyRow &row, char *value);

// ---- Own handlers, by family ----
// Defaults, directories, accounting and the event stream.
int hManager(paramCtx &, int, const paramKeyRow &, char *);
int hDefaultProject(paramCtx &, int, const paramKeyRow &, char *);
int hDefaultJobgroup(paramCtx &, int, const paramKeyRow &, char *);
int hSpoolDir(paramCtx &, int, const paramKeyRow &, char *);
int hAttaDir(paramCtx &, int, const paramKeyRow &, char *);
int hAcctArchiveTime(paramCtx &, int, const paramKeyRow &, char *);
int hDbSelectLoad(paramCtx &, int, const paramKeyRow &, char *);
int hEventStreamFile(paramCtx &, int, const paramKeyRow &, char *);
int hMaxEventStreamSize(paramCtx &, int, const paramKeyRow &, char *);
// Scheduling, preemption and fair share.
int hHistHours(paramCtx &, int, const paramKeyRow &, char *);
int hPreemptFor(paramCtx &, int, const paramKeyRow &, char *);
int hNoPreemptCount(paramCtx &, int, const paramKeyRow &, char *);
int hSchedInterval(paramCtx &, int, const paramKeyRow &, char *);
int hNoPreemptTime(paramCtx &, int, const paramKeyRow &, char *);
int hPriorityOverTime(paramCtx &, int, const paramKeyRow &, char *);
int hObsolete(paramCtx &, int, const paramKeyRow &, char *);
int hUserAdvRsv(paramCtx &, int, const paramKeyRow &, char *);
int hExpiredTime(paramCtx &, int, const paramKeyRow &, char *);
int hSlotResReserve(paramCtx &, int, const paramKeyRow &, char *);
int hResReservePerSlot(paramCtx &, int, const paramKeyRow &, char *);
// Master limits, service classes, add-ons and multi-cluster.
int hMaxJobId(paramCtx &, int, const paramKeyRow &, char *);
int hCondense(paramCtx &, int, const paramKeyRow &, char *);
int hQueryCpus(paramCtx &, int, const paramKeyRow &, char *);
int hSyncHostStat(paramCtx &, int, const paramKeyRow &, char *);
int hHostIntersection(paramCtx &, int, const paramKeyRow &, char *);
int hSchedulerThreads(paramCtx &, int, const paramKeyRow &, char *);
int hResReqDisplay(paramCtx &, int, const paramKeyRow &, char *);
int hDefaultRukSla(paramCtx &, int, const paramKeyRow &, char *);
int hUseRukMxj(paramCtx &, int, const paramKeyRow &, char *);
int hSwrunMaxRuntime(paramCtx &, int, const paramKeyRow &, char *);
int hSwrunAcctDir(paramCtx &, int, const paramKeyRow &, char *);
int hVmSize(paramCtx &, int, const paramKeyRow &, char *);
int hFlPluginEnhance(paramCtx &, int, const paramKeyRow &, char *);
// Pending reasons, event stream options, priorities and exit rates.
int hAllowEventType(paramCtx &, int, const paramKeyRow &, char *);
int hRuntimeLogInterval(paramCtx &, int, const paramKeyRow &, char *);
int hEventText(paramCtx &, int, const paramKeyRow &, char *);
int hEventFlag(paramCtx &, int, const paramKeyRow &, char *);
int hPendingTmpDir(paramCtx &, int, const paramKeyRow &, char *);
int hGlobalExitRate(paramCtx &, int, const paramKeyRow &, char *);
int hExitRateType(paramCtx &, int, const paramKeyRow &, char *);
int hRemoveHung(paramCtx &, int, const paramKeyRow &, char *);
int hSchedMetricPeriod(paramCtx &, int, const paramKeyRow &, char *);
// The integer group and the resource-requirement order.
int hIntGroup(paramCtx &, int, const paramKeyRow &, char *);
int hHbdRefresh(paramCtx &, int, const paramKeyRow &, char *);
int hResreqOrder(paramCtx &, int, const paramKeyRow &, char *);
// Job processing, directories and daemon limits.
int hComputeUnitTypes(paramCtx &, int, const paramKeyRow &, char *);
int hResizable(paramCtx &, int, const paramKeyRow &, char *);
int hPreemptJobtype(paramCtx &, int, const paramKeyRow &, char *);
int hPreexecExclude(paramCtx &, int, const paramKeyRow &, char *);
int hEnableDiagnose(paramCtx &, int, const paramKeyRow &, char *);
int hDiagnoseLogdir(paramCtx &, int, const paramKeyRow &, char *);
int hDefaultJobCwd(paramCtx &, int, const paramKeyRow &, char *);
int hJobCwdTtl(paramCtx &, int, const paramKeyRow &, char *);
int hDefaultJobOutdir(paramCtx &, int, const paramKeyRow &, char *);
int hCleanPdone(paramCtx &, int, const paramKeyRow &, char *);
int hZqResRatio(paramCtx &, int, const paramKeyRow &, char *);
int hDistribute(paramCtx &, int, const paramKeyRow &, char *);

// The checks between keywords after the last one of a section.
void paramAfterWalk_(paramCtx &c);
