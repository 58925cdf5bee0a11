// The parameter record's wire form; see batch/objmsg/msg_parameter.h.
#include "batch/objmsg/msg_parameter.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/runtime/clock.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/core/value_check.h"
#include "batch/objmsg/codec_util.h"

using objmsg::freeText;
using objmsg::gate;
using objmsg::gatedFloat;
using objmsg::gatedInt;
using objmsg::gatedText;
using objmsg::leadingInt;

namespace {

using P = parameterInfo;

// Every text of the record.
constexpr char *P::*kTexts[] = {
    &P::defaultQueue,
    &P::defaultHostSpec,
    &P::defaultProject,
    &P::dbSelectLoad,
    &P::jobSpoolDir,
    &P::jobAttaDir,
    &P::systemMappingAccount,
    &P::preemptableResources,
    &P::acctArchiveTime,
    &P::jobPriorityMapping,
    &P::hbdQueryCpus,
    &P::defaultApplication,
    &P::eventStreamFile,
    &P::enableDefaultRukSla,
    &P::exitRateType,
    &P::defaultJobgroup,
    &P::swrunAcctDir,
    &P::computeUnitTypes,
    &P::preexecExcludeHostExitValues,
    &P::defaultUserGroup,
    &P::allowEventType,
    &P::groupPendJobsBy,
    &P::pendingReasonsExclude,
    &P::pendingTimeRanking,
    &P::pendingReasonsTmpDir,
    &P::zqResRatio,
    &P::qzlistResReqDisplay,
    &P::enableDiagnose,
    &P::diagnoseLogdir,
    &P::flResourceMatchingCriteria,
    &P::defaultJobCwd,
    &P::defaultJobOutdir,
    &P::defaultResreqOrder,
    &P::removeHungJobsForStr,
};

// Decode, its failure paths and the free direction all depend on this walk over kTexts, so a text
// member added to the record must be added there too or it leaks. Each pointer must be null or
// heap memory on entry.
void releaseTexts(P *p) {
    for (auto m : kTexts) freeText(&(p->*m));
}

// ---- The newer fields ----

enum class Kind {
    Int,         // "%d"; the leading decimal integer
    TruncInt,    // "%d"; a decimal number, truncated
    StrictInt,   // "%d"; ext_atoi
    Float,       // "%f"; a decimal number
    Text,        // the text, "" for null; a copy
    ResreqText,  // as Text, but null travels as "r15s:pg"
};

// What a decode stores before it reads the list.
enum class Def { Keep, Value, Null, Copy };

// One row ties a wire key to a member. Exactly one of i, f and s is set, and kind decides which:
// the three int kinds use i, Float uses f, the two text kinds use s. Parsing, formatting and
// storing defaults dereference that pointer without a check, so a kind paired with the wrong
// member pointer would crash or corrupt the record.
struct NewField {
    const char *key;
    Kind kind;
    int32_t P::*i;
    float P::*f;
    char *P::*s;
    // Matters on every decode: below PARAMINFO_PKVPS_VERSION it settles the field outright, and
    // from that version on it settles the field whenever the sender's list lacks the key.
    Def def;
    // A double serves both int and float defaults. It represents each 32-bit integer exactly, so
    // INT_MAX goes in as 2147483647 and is cast back to the same number.
    double value;      // Def::Value
    const char *text;  // Def::Copy
};

// Int row with a decode default. MAX_PROTOCOL_INSTANCES with 2, for example, becomes 2 when its
// key is absent, whatever the caller's record held before.
constexpr NewField I(const char *k, int32_t P::*m, int v) {
    return {k, Kind::Int, m, nullptr, nullptr, Def::Value, double(v), nullptr};
}
// Int row without a default. An absent key leaves the caller's number in place, so the caller has
// to initialise such a member before decoding.
constexpr NewField IK(const char *k, int32_t P::*m) {
    return {k, Kind::Int, m, nullptr, nullptr, Def::Keep, 0, nullptr};
}
// Text row that is null when its key is absent. A key that arrives with an empty value gives ""
// instead, so a reader can tell the two apart.
constexpr NewField T(const char *k, char *P::*m) {
    return {k, Kind::Text, nullptr, nullptr, m, Def::Null, 0, nullptr};
}
// Text row that storeNewDefaults skips. In a decode this does not preserve an earlier text,
// because the record's texts have all been released before the defaults are stored.
constexpr NewField TK(const char *k, char *P::*m) {
    return {k, Kind::Text, nullptr, nullptr, m, Def::Keep, 0, nullptr};
}
// Float row with a decode default; Kind::Float is also what tells storeNewDefaults to write
// through f and not i.
constexpr NewField F(const char *k, float P::*m, double v) {
    return {k, Kind::Float, nullptr, m, nullptr, Def::Value, v, nullptr};
}

// Encoder and decoder share this table, so a key and its format cannot drift apart between them.
// Row order sets the order of the sent entries, but the decoder looks entries up by key. Adding a
// row means raising PARAMINFO_PKVPS_COUNT as well: too many rows do not compile, while too few
// leave zeroed rows with a null key and null member pointers, which the index builder and the
// encoder would then dereference.
const NewField kNewFields[PARAMINFO_PKVPS_COUNT] = {
    I("DEFAULT_SLA_VELOCITY", &P::defaultSlaVelocity, 1),
    I("NEWJOB_REFRESH", &P::newjobRefresh, 0),
    I("JOB_RUNLIMIT_RATIO", &P::runlimitRatio, 0),
    I("JOB_INCLUDE_POSTPROC", &P::jobIncludePostproc, 0),
    I("JOB_POSTPROC_TIMEOUT", &P::jobPostprocTimeout, INT_MAX),
    T("DEFAULT_JOBGROUP", &P::defaultJobgroup),
    I("SWRUN_UPDATE_SUMMARY_INTERVAL", &P::swrunUpdateSummaryInterval, -1),
    I("SWRUN_UPDATE_SUMMARY_BY_TASK", &P::swrunUpdateSummaryByTask, -1),
    I("SWRUN_REQUEUE_LIMIT", &P::swrunMaxRequeue, -1),
    I("SWRUN_RETRY_LIMIT", &P::swrunRetryLimit, -1),
    I("SWRUN_MAX_TASKS", &P::swrunMaxTasks, -1),
    I("SWRUN_MAX_RUNTIME", &P::swrunMaxRuntime, -1),
    T("SWRUN_ACCT_DIR", &P::swrunAcctDir),
    I("PREEMPT_JOBTYPE", &P::preemptJobtype, 0),
    I("MAX_JOB_PREEMPT", &P::maxJobPreempt, INT_MAX),
    I("MAX_JOB_REQUEUE", &P::maxRequeuePerJob, INT_MAX),
    I("NO_PREEMPT_RUN_TIME_PERCENT", &P::noPreemptRunTimePercent, -1),
    I("NO_PREEMPT_FINISH_TIME_PERCENT", &P::noPreemptFinishTimePercent, -1),
    I("JOB_GROUP_CLEAN", &P::jobGroupClean, 0),
    I("SLOT_RESERVE_JLU_QLIMIT", &P::slotReserveJluQlimit, 0),
    I("THRESHOLD_JOBS_DISPATCHED_PER_SESSION", &P::thresholdJobsDispatchedPerSession, INT_MAX),
    I("USE_SUSP_SLOTS", &P::useSuspSlots, 1),
    I("EXPIRED_TIME", &P::expiredTime, -1),
    I("MAX_EVENT_STREAM_FILE_NUMBER", &P::maxEventStreamFileNumber, 10),
    IK("LOCAL_MAX_PREEXEC_RETRY", &P::localMaxPreexecRetry),
    I("ENABLE_HOST_INTERSECTION", &P::enableHostIntersection, 0),
    I("ENFORCE_ONE_UG_LIMITS", &P::enforceOneUgLimits, 0),
    TK("COMPUTE_UNIT_TYPES", &P::computeUnitTypes),
    F("FAIRSHARE_ADJUSTMENT_FACTOR", &P::fairshareAdjustmentFactor, 0.0),
    IK("PRIVILEGED_USER_FORCE_QZCANCEL", &P::privilegedUserForceQzcancel),
    I("VQB_STOP_ASKING_LICENSES_TO_VQ", &P::stopAskingLicensesToVq, 0),
    I("FL_SCHEDULING_ENHANCE", &P::flPluginScheduleEnhance, 0),
    I("FL_UPDATE_INTERVAL", &P::flPluginUpdateInterval, 0),
    IK("SIM_CPU_FACTOR", &P::simCpuFactor),
    {"EXTEND_JOB_EXCEPTION_NOTIFY", Kind::TruncInt, &P::extendJobExceptionNotify, nullptr, nullptr,
     Def::Value, 0, nullptr},
    T("PREEXEC_EXCLUDE_HOST_EXIT_VALUES", &P::preexecExcludeHostExitValues),
    I("RUN_TIME_DECAY", &P::runTimeDecay, 0),
    I("NO_PREEMPT_INTERVAL", &P::noPreemptInterval, -1),
    I("MAX_TOTAL_TIME_PREEMPT", &P::maxTotalTimePreempt, -1),
    I("STRICT_UG_CONTROL", &P::strictUgControl, 0),
    T("DEFAULT_USER_GROUP", &P::defaultUserGroup),
    I("ENFORCE_UG_TREE", &P::enforceUgTree, 0),
    I("ADVRSV_USER_LIMIT", &P::advrsvUserLimit, 100),
    T("ALLOW_EVENT_TYPE", &P::allowEventType),
    I("RUNTIME_LOG_INTERVAL", &P::runtimeLogInterval, -1),
    {"GROUP_PEND_JOBS_BY", Kind::Text, nullptr, nullptr, &P::groupPendJobsBy, Def::Copy, 0, "username&queue"},
    T("PENDING_REASONS_EXCLUDE", &P::pendingReasonsExclude),
    T("PENDING_TIME_RANKING", &P::pendingTimeRanking),
    I("INCLUDE_DETAIL_REASONS", &P::includeDetailReasons, 1),
    IK("PREEMPT_DELAY", &P::preemptDelay),
    I("JOB_PREPROC_TIMEOUT", &P::jobPreprocTimeout, INT_MAX),
    T("PENDING_REASONS_TMP_DIR", &P::pendingReasonsTmpDir),
    I("REMOVE_HUNG_JOBS_FOR", &P::removeHungJobsFor, 0),
    T("ZQ_RES_RATIO", &P::zqResRatio),
    I("ZQ_RES_UPDATE_INTERVAL", &P::zqResUpdateInterval, 0),
    I("DEP_JOBS_EVAL", &P::depJobsEval, 0),
    F("FWD_PEND_JOB_FACTOR", &P::fwdPendJobFactor, 0.0),
    I("SCHEDULER_THREADS", &P::schedulerThreads, 0),
    TK("QZLIST_RES_REQ_DISPLAY", &P::qzlistResReqDisplay),
    IK("JOB_SWITCH2_EVENT", &P::switch2Event),
    T("FL_RESOURCE_MATCHING_CRITERIA", &P::flResourceMatchingCriteria),
    I("EGATHER_UPDATE_INTERVAL", &P::egatherUpdateInterval, -1),
    T("ENABLE_DIAGNOSE", &P::enableDiagnose),
    T("DIAGNOSE_LOGDIR", &P::diagnoseLogdir),
    IK("SCHED_PER_JOB_SORT", &P::schedPerJobSort),
    T("DEFAULT_JOB_CWD", &P::defaultJobCwd),
    {"JOB_CWD_TTL", Kind::StrictInt, &P::jobCwdTtl, nullptr, nullptr, Def::Value, -1, nullptr},
    I("VC_VMJOB_MEM_REQ", &P::vcVmjobMemReq, 1024),
    I("VC_JOB_DISPATCH_RETRY_NUM", &P::vcJobDispatchRetryNum, 5),
    I("VC_JOBVM_RESTORE_DELAY_TIME", &P::vcJobvmRestoreDelayTime, 0),
    I("VC_VM_MEMSIZE_STEP", &P::vcVmMemsizeStep, 512),
    I("VC_PERMIT_ALTERNATIVE_RESREQ", &P::vcPermitAlternativeResreq, 0),
    T("DEFAULT_JOB_OUTDIR", &P::defaultJobOutdir),
    I("QZSHIFT_MODIFY_RUSAGE", &P::qzshiftModifyRusage, 0),
    I("RESIZABLE_JOBS", &P::resizableJobs, 0),
    I("RUK_SLOTBASED_VELOCITY_SLA", &P::rukSlotbasedVelocitySla, 1),
    I("RELEASE_MEM_FOR_SUSP_JOBS", &P::releaseMemForSuspJobs, 0),
    I("STRIPING_WITH_MINIMUM_NETWORK", &P::stripingWithMinimumNetwork, 0),
    I("MAX_PROTOCOL_INSTANCES", &P::maxProtocolInstances, 2),
    I("JOB_DISTRIBUTE_ON_HOST", &P::jobDistributeOnHost, 0),
    {"DEFAULT_RESREQ_ORDER", Kind::ResreqText, nullptr, nullptr, &P::defaultResreqOrder, Def::Null, 0,
     nullptr},
    I("VC_TIMEOUT_WAITING_NBD_START", &P::vcTimeoutWaitingNbdStart, -1),
    IK("MAX_CONCURRENT_QUERY", &P::maxConcurrentQuery),
    IK("CLEAN_PERIOD_DONE", &P::cleanPeriodDone),
    T("REMOVE_HUNG_JOBS_FOR_STR", &P::removeHungJobsForStr),
};

// Exact, case-sensitive lookup of a received key. A null result means the key is unknown, and the
// decoder skips such an entry without failing, so a peer may send keys this table lacks.
const NewField *findNewField(const char *key) {
    // Built once, on the first call; the language makes that initialisation thread-safe. The map
    // is deliberately never deleted, so it stays usable during static destruction. Its string
    // views point at the table's literals, which live as long as the program.
    static const auto *index = [] {
        auto *m = new std::unordered_map<std::string_view, const NewField *>;
        for (const NewField &f : kNewFields) (*m)[f.key] = &f;
        return m;
    }();
    // Has to come before the lookup, since building a string_view from a null pointer is
    // undefined.
    if (key == nullptr) return nullptr;
    auto it = index->find(key);
    return it == index->end() ? nullptr : it->second;
}

// Stores the decode defaults of the newer fields; false when a default text
// cannot be allocated.
bool storeNewDefaults(P *p) {
    // Visits every row whether or not its key was received. It must therefore run before received
    // values are parsed, or it would overwrite them.
    for (const NewField &f : kNewFields) {
        switch (f.def) {
            case Def::Keep:
                break;
            case Def::Value:
                // Both numeric members take their default from the same double, so the kind picks
                // the pointer. TruncInt and StrictInt rows go through the int branch, for instance
                // JOB_CWD_TTL with -1.
                if (f.kind == Kind::Float)
                    p->*f.f = static_cast<float>(f.value);
                else
                    p->*f.i = static_cast<int32_t>(f.value);
                break;
            case Def::Null:
                freeText(&(p->*f.s));
                break;
            case Def::Copy:
                freeText(&(p->*f.s));
                // The default has to be a heap copy, not the literal itself, because the field is
                // later passed to free like any received text.
                p->*f.s = strdup(f.text);
                if (p->*f.s == nullptr) return false;
                break;
        }
    }
    return true;
}

// A decimal number truncated to an int, clamped; 0 for none or not-a-number.
int32_t truncatedInt(const char *s) {
    // Accepts what strtod accepts: "3.9" gives 3, "-2.7" gives -2, "1e3" gives 1000, and "abc"
    // gives 0 because nothing converts.
    double d = strtod(s, nullptr);
    // Tested first because NaN fails both range comparisons below and would reach the cast, where
    // its conversion to int is undefined.
    if (std::isnan(d)) return 0;
    // Converting a double outside the int range is undefined, so the limits are applied before the
    // cast. "3000000000" yields INT_MAX, and "inf" does too.
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int32_t>(d);
}

// Parses one received value into its field; false when a copy cannot be
// allocated.
bool parseNewField(P *p, const NewField &f, const char *value) {
    // A null value is parsed as the empty string: text fields become "" and Float becomes 0, not
    // the row's default. Defaults apply only when the key itself is missing.
    const char *v = value != nullptr ? value : "";
    switch (f.kind) {
        case Kind::Int:
            p->*f.i = leadingInt(v);
            return true;
        case Kind::TruncInt:
            p->*f.i = truncatedInt(v);
            return true;
        case Kind::StrictInt:
            p->*f.i = ext_atoi(v);
            return true;
        case Kind::Float:
            p->*f.f = strtof(v, nullptr);
            return true;
        case Kind::Text:
        case Kind::ResreqText: {
            // Copying keeps the record independent of the received list, which can then be freed.
            // The copy is made before the old text is released, so a failed allocation leaves the
            // field as it was.
            char *copy = strdup(v);
            if (copy == nullptr) return false;
            // Releases the default text or, when a key occurs twice in the list, the copy from the
            // earlier entry. The last entry wins.
            free(p->*f.s);
            p->*f.s = copy;
            return true;
        }
    }
    return true;
}

// The value text of one newer field, as the encoder sends it.
char *formatNewField(const P *p, const NewField &f) {
    char buf[64];
    switch (f.kind) {
        case Kind::Int:
        case Kind::TruncInt:
        case Kind::StrictInt:
            snprintf(buf, sizeof buf, "%d", p->*f.i);
            return strdup(buf);
        case Kind::Float: {
            char *out = nullptr;
            // "%f" keeps six decimals, so precision is lost on the way: 0.25 travels as
            // "0.250000", but 0.0000001 travels as "0.000000" and is read back as 0. When asprintf
            // fails, the content of out is not dependable, hence the explicit null.
            if (asprintf(&out, "%f", static_cast<double>(p->*f.f)) < 0) return nullptr;
            return out;
        }
        case Kind::Text:
            // Null and "" look the same on the wire, so a null text sent by one side arrives as an
            // empty string.
            return strdup(p->*f.s != nullptr ? p->*f.s : "");
        // The decoder has no reverse mapping: a null sent here is stored by the receiver as the
        // literal text "r15s:pg". Null survives a decode only when the key is absent.
        case Kind::ResreqText:
            return strdup(p->*f.s != nullptr ? p->*f.s : "r15s:pg");
    }
    return nullptr;
}

// ---- The older fields ----

bool_t gatedBool(XDR *xdrs, VQDHeader *hdr, int v, int32_t *field) {
    // xdr_bool sends any nonzero int as 1, so a field holding 5 arrives as 1.
    if (gate(xdrs, hdr, v)) return xdr_bool(xdrs, field);
    // Below the gate nothing is on the wire, so a decode sets a definite 0 in place of stale data;
    // an encode leaves the field alone.
    if (xdrs->x_op == XDR_DECODE) *field = 0;
    return TRUE;
}

// An int field that a decode below the gate leaves as it is.
bool_t keptInt(XDR *xdrs, VQDHeader *hdr, int v, int32_t *field) {
    // Used for fyStart, noPreemptRunTime and noPreemptFinishTime among others. With a peer older
    // than v the caller's own value survives a decode, so it must be set beforehand.
    return gate(xdrs, hdr, v) ? xdr_int(xdrs, field) : TRUE;
}

// Rows 1 to 98, in wire order.
bool_t codeOlderFields(XDR *xdrs, P *p, VQDHeader *h) {
    // Fallback for subTryInterval and maxPendJobs when the version is below 14. It is one above
    // INT_MIN, so the two must not be mixed up.
    const int32_t NOTGIVEN = -2147483647;
    // The && chain is the wire layout: operands run left to right, and the first failure stops the
    // rest. Reordering, adding or dropping a call shifts everything after it for the peer. Members
    // that occur twice, such as userAdvanceReservation, take a slot each time. Used for both
    // encoding and decoding, so new fields belong in kNewFields, where position does not matter.
    return xdr_var_string(xdrs, &p->defaultQueue) && xdr_var_string(xdrs, &p->defaultHostSpec) &&
           xdr_int(xdrs, &p->hbdSleepTime) && xdr_int(xdrs, &p->nbdSleepTime) &&
           xdr_int(xdrs, &p->jobAcceptInterval) && xdr_int(xdrs, &p->maxRetry) &&
           xdr_int(xdrs, &p->maxNbdFail) && xdr_int(xdrs, &p->preemPeriod) &&
           xdr_int(xdrs, &p->cleanPeriod) && xdr_int(xdrs, &p->maxJobNum) && xdr_float(xdrs, &p->histHours) &&
           xdr_int(xdrs, &p->pgSuspIt) &&
           // 13 to 19
           gatedText(xdrs, h, 3, &p->defaultProject, "") && gatedInt(xdrs, h, 5, &p->maxJobArraySize, 0) &&
           gatedInt(xdrs, h, 5, &p->jobTerminateInterval, 10) && gatedBool(xdrs, h, 5, &p->disableUacctMap) &&
           keptInt(xdrs, h, 5, &p->maxJobArraySize) && keptInt(xdrs, h, 5, &p->fyStart) &&
           gatedBool(xdrs, h, 5, &p->enforceFairshareProj) &&
           // 20 to 29
           gatedText(xdrs, h, 8, &p->jobSpoolDir, "") && gatedInt(xdrs, h, 8, &p->maxUserPriority, -1) &&
           gatedInt(xdrs, h, 8, &p->jobPriorityOverTimeValue, -1) &&
           gatedInt(xdrs, h, 8, &p->jobPriorityOverTimeInterval, -1) &&
           gatedText(xdrs, h, 8, &p->jobAttaDir, nullptr) && gatedInt(xdrs, h, 8, &p->maxJobMsgNum, -1) &&
           gatedInt(xdrs, h, 8, &p->maxJobAttaSize, -1) && gatedInt(xdrs, h, 8, &p->hbdRefreshTime, -1) &&
           xdr_int(xdrs, &p->flRusageUpdateInterval) && gatedText(xdrs, h, 8, &p->systemMappingAccount, "") &&
           // 30 to 48
           gatedInt(xdrs, h, 9, &p->maxJobId, 999999) &&
           gatedText(xdrs, h, 9, &p->preemptableResources, "") &&
           gatedInt(xdrs, h, 9, &p->preemptionWaitTime, -1) &&
           gatedInt(xdrs, h, 9, &p->maxAcctArchiveFile, -1) && gatedInt(xdrs, h, 9, &p->acctArchiveAge, -1) &&
           gatedInt(xdrs, h, 9, &p->acctArchiveSize, -1) && gatedInt(xdrs, h, 9, &p->nqsQueuesFlags, -1) &&
           gatedInt(xdrs, h, 9, &p->nqsRequestsFlags, -1) && gatedInt(xdrs, h, 9, &p->maxPreexecRetry, -1) &&
           gatedInt(xdrs, h, 9, &p->enableAutoadjust, -1) &&
           gatedInt(xdrs, h, 9, &p->autoadjustAtNumPend, -1) &&
           gatedFloat(xdrs, h, 9, &p->autoadjustAtPercent, -1.0f) &&
           gatedInt(xdrs, h, 9, &p->jobDepLastSub, -1) && gatedFloat(xdrs, h, 9, &p->runTimeFactor, -1.0f) &&
           gatedInt(xdrs, h, 9, &p->sharedResourceUpdateFactor, -1) &&
           gatedFloat(xdrs, h, 9, &p->runJobFactor, -1.0f) &&
           gatedFloat(xdrs, h, 9, &p->cpuTimeFactor, -1.0f) &&
           gatedFloat(xdrs, h, 9, &p->committedRunTimeFactor, 0.0f) &&
           gatedInt(xdrs, h, 9, &p->enableHistRunTime, 0) &&
           // 49 to 59
           gatedInt(xdrs, h, 11, &p->flReclaimDelay, 0) &&
           gatedInt(xdrs, h, 11, &p->resourceReservePerSlot, 0) &&
           gatedInt(xdrs, h, 11, &p->chunkJobDuration, -1) &&
           gatedInt(xdrs, h, 11, &p->userAdvanceReservation, 0) &&
           gatedInt(xdrs, h, 11, &p->enableUserResume, 0) &&
           gatedInt(xdrs, h, 11, &p->userAdvanceReservation, 0) &&
           gatedInt(xdrs, h, 11, &p->jobSchedulingInterval, 0) &&
           gatedInt(xdrs, h, 11, &p->pendReasonMaxJobs, 0) &&
           gatedInt(xdrs, h, 11, &p->pendReasonUpdateInterval, 0) &&
           gatedInt(xdrs, h, 11, &p->flPendingReasonUpdateInterval, 0) &&
           gatedInt(xdrs, h, 11, &p->flPendingReasonPkgSize, 0) &&
           // 60 to 62
           keptInt(xdrs, h, 12, &p->noPreemptRunTime) && keptInt(xdrs, h, 12, &p->noPreemptFinishTime) &&
           gatedText(xdrs, h, 12, &p->acctArchiveTime, "") &&
           // 63 to 74
           gatedInt(xdrs, h, 13, &p->absRunlimit, 0) &&
           gatedInt(xdrs, h, 13, &p->jobExitRateDuration, INT_MAX) &&
           gatedInt(xdrs, h, 13, &p->alerterTriggerDuration, INT_MAX) &&
           gatedInt(xdrs, h, 14, &p->subTryInterval, NOTGIVEN) &&
           gatedInt(xdrs, h, 14, &p->maxPendJobs, NOTGIVEN) &&
           gatedInt(xdrs, h, 14, &p->maxConcurrentJobQuery, INT_MAX) &&
           gatedInt(xdrs, h, 14, &p->minSwitchPeriod, 0) &&
           gatedInt(xdrs, h, 14, &p->condensePendingReasons, 0) &&
           gatedBool(xdrs, h, 14, &p->parallelSchedBySlot) &&
           gatedBool(xdrs, h, 14, &p->jobPositionControlByAdmin) &&
           gatedInt(xdrs, h, 14, &p->preemptFor, 0) && gatedInt(xdrs, h, 14, &p->detectIdleJobAfter, 0) &&
           // 75 to 79
           gatedInt(xdrs, h, 15, &p->maxInfoDirs, 0) && gatedInt(xdrs, h, 15, &p->maxNbdConns, -1) &&
           gatedInt(xdrs, h, 15, &p->eventUpdateInterval, -1) &&
           gatedBool(xdrs, h, 15, &p->enableHistRunTime) &&
           gatedInt(xdrs, h, 15, &p->minHbdRefreshTime, -1) &&
           // 80 to 92
           gatedText(xdrs, h, 17, &p->defaultApplication, "") &&
           gatedText(xdrs, h, 17, &p->eventStreamFile, "") &&
           gatedInt(xdrs, h, 17, &p->enableEventStream, 0) &&
           gatedInt(xdrs, h, 17, &p->maxEventStreamSize, 0) &&
           gatedInt(xdrs, h, 17, &p->syncHostStatKio, 0) &&
           gatedText(xdrs, h, 17, &p->enableDefaultRukSla, "") && gatedInt(xdrs, h, 17, &p->slaTimer, 0) &&
           gatedInt(xdrs, h, 17, &p->hbdRukTime2live, 0) &&
           gatedInt(xdrs, h, 17, &p->hbdRukConnectTimeout, 0) &&
           gatedInt(xdrs, h, 17, &p->hbdRukReadTimeout, 0) && gatedInt(xdrs, h, 17, &p->hbdUseRukMxj, 0) &&
           gatedInt(xdrs, h, 17, &p->hbdRukReclaimByQueue, 0) &&
           gatedText(xdrs, h, 17, &p->hbdQueryCpus, "") &&
           // 93 to 98
           xdr_int(xdrs, &p->maxJobinfoQueryPeriod) && gatedText(xdrs, h, 18, &p->exitRateType, "JOBEXIT") &&
           gatedFloat(xdrs, h, 18, &p->globalExitRate, PARAM_FLOAT_UNSET) &&
           gatedInt(xdrs, h, 18, &p->enableExitRatePerSlot, 0) &&
           gatedInt(xdrs, h, 18, &p->schedMetricEnable, 0) &&
           gatedInt(xdrs, h, 18, &p->schedMetricSamplePeriod, 0);
}

// Reads the older fields by position, then the newer ones as a key-value list if the version has
// it. On failure all texts are released, but numbers already read stay changed, so the record
// should not be used.
bool_t decodeParameterInfo(XDR *xdrs, P *p, PKVPs *given, VQDHeader *hdr) {
    // The record may be reused from an earlier decode, whose texts would otherwise leak. The same
    // step means a fresh record must be zeroed first, or stray pointers would be freed.
    releaseTexts(p);
    if (!codeOlderFields(xdrs, p, hdr)) {
        releaseTexts(p);
        return FALSE;
    }
    // Such a sender's message has no list, so the newer fields come from defaults alone. A list
    // passed by the caller is left untouched on this path.
    if (hdr->version < PARAMINFO_PKVPS_VERSION) {
        if (storeNewDefaults(p)) return TRUE;
        releaseTexts(p);
        return FALSE;
    }
    PKVPs own{};
    // With no list from the caller, a local one receives the entries, so the newer fields are
    // filled in either way.
    PKVPs *list = given != nullptr ? given : &own;
    // The list is read first, then defaults, then the loop lays received values over them. With
    // DEP_JOBS_EVAL sent as "1", the field goes to 0 here and to 1 in the loop; if it is not sent,
    // it stays 0.
    bool ok = xdr_PKVPs(xdrs, list, hdr) && storeNewDefaults(p);
    // The first text copy that cannot be allocated clears ok and ends the loop. An empty list with
    // null params is valid and leaves just the defaults.
    for (int i = 0; ok && list->params != nullptr && i < list->count; i++) {
        const param_entry &e = list->params[i];
        const NewField *f = findNewField(e.key);
        if (f != nullptr) ok = parseNewField(p, *f, e.value);
    }
    if (!ok) {
        // Frees the caller's list too when one was given, so after a failure at this stage its
        // entries are gone.
        free_PKVPs(list);
        releaseTexts(p);
        return FALSE;
    }
    // A caller's list stays filled and belongs to the caller, who can release it through the free
    // direction. The local one can go because every text was copied into the record.
    if (list == &own) free_PKVPs(&own);
    return TRUE;
}

}  // namespace

// Entry point for all three directions. For encoding, the newer members of param are not read;
// they travel only through list, so convertPost701paramsToPKVPs must fill it first, after the last
// change to param.
bool_t xdr_parameterInfo(XDR *xdrs, parameterInfo *param, PKVPs *list, VQDHeader *hdr) {
    // The header is required even for freeing, because its version decides whether the list is
    // released. A null one returns FALSE with nothing freed.
    if (xdrs == nullptr || param == nullptr || hdr == nullptr) return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            releaseTexts(param);
            // Mirrors the decode, which fills the list only from this version on. The header
            // should carry the same version as it did then.
            if (list != nullptr && hdr->version >= PARAMINFO_PKVPS_VERSION) free_PKVPs(list);
            return TRUE;
        case XDR_DECODE:
            return decodeParameterInfo(xdrs, param, list, hdr);
        case XDR_ENCODE:
            // On failure part of the record may already be in the stream, so the stream cannot
            // simply be reused for another attempt.
            if (!codeOlderFields(xdrs, param, hdr)) return FALSE;
            return list == nullptr ? TRUE : xdr_PKVPs(xdrs, list, hdr);
    }
    return FALSE;
}

// Builds the key-value list that xdr_parameterInfo encodes. Returns 1 on success, or 0 with
// vqberrno set. Keys and values are copies, so the list stays valid after param changes or is
// freed, and the caller releases it with free_PKVPs.
int convertPost701paramsToPKVPs(const parameterInfo *param, PKVPs *list) {
    if (param == nullptr || list == nullptr) {
        vqberrno = VQBE_BAD_ARG;
        return 0;
    }
    // The list may be refilled repeatedly without leaking, but it must be zeroed or validly filled
    // on the first call, since its old contents are released here.
    free_PKVPs(list);
    time_t now = vq_time_();
    char when[32];
    // The list's name is the current local time as ctime_r writes it, including the trailing
    // newline. That text needs 26 bytes for four-digit years, which the buffer holds.
    if (ctime_r(&now, when) != nullptr) list->name = strdup(when);
    auto *entries = static_cast<param_entry *>(calloc(PARAMINFO_PKVPS_COUNT, sizeof(param_entry)));
    if (entries == nullptr) {
        // Also releases the name set just above, so a failed call leaves nothing for the caller to
        // free.
        free_PKVPs(list);
        vqberrno = VQBE_NO_MEM;
        return 0;
    }
    // Sends every row, even those that hold their default, so the receiver takes this side's
    // values and not its own defaults.
    for (int i = 0; i < PARAMINFO_PKVPS_COUNT; i++) {
        entries[i].key = strdup(kNewFields[i].key);
        entries[i].value = formatNewField(param, kNewFields[i]);
    }
    // Attached together with the count once the array is filled, so the list never describes
    // entries that have not been written.
    list->params = entries;
    list->count = PARAMINFO_PKVPS_COUNT;
    return 1;
}
