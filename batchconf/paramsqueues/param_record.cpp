/*
 * Sets up and releases the parameter record. Initialising clears it, applies the defaults in
 * paramKeyTable_, then sets fields the table does not cover; releasing frees each text listed in
 * kOwnedTexts. The two must agree on ownership: a listed field may hold only null or heap memory.
 */
#include "batchconf/paramsqueues/param_record.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/str_util.h"
#include "batchconf/paramsqueues/params_keywords.h"

namespace {

// The texts the record owns.
char *parameterInfo::*const kOwnedTexts[] = {
    &parameterInfo::defaultQueue,
    &parameterInfo::defaultHostSpec,
    &parameterInfo::defaultProject,
    &parameterInfo::dbSelectLoad,
    &parameterInfo::jobSpoolDir,
    &parameterInfo::jobAttaDir,
    &parameterInfo::systemMappingAccount,
    &parameterInfo::preemptableResources,
    &parameterInfo::acctArchiveTime,
    &parameterInfo::jobPriorityMapping,
    &parameterInfo::hbdQueryCpus,
    &parameterInfo::defaultApplication,
    &parameterInfo::eventStreamFile,
    &parameterInfo::enableDefaultRukSla,
    &parameterInfo::exitRateType,
    &parameterInfo::defaultJobgroup,
    &parameterInfo::swrunAcctDir,
    &parameterInfo::computeUnitTypes,
    &parameterInfo::preexecExcludeHostExitValues,
    &parameterInfo::defaultUserGroup,
    &parameterInfo::allowEventType,
    &parameterInfo::groupPendJobsBy,
    &parameterInfo::pendingReasonsExclude,
    &parameterInfo::pendingTimeRanking,
    &parameterInfo::pendingReasonsTmpDir,
    &parameterInfo::zqResRatio,
    &parameterInfo::qzlistResReqDisplay,
    &parameterInfo::enableDiagnose,
    &parameterInfo::diagnoseLogdir,
    &parameterInfo::flResourceMatchingCriteria,
    &parameterInfo::defaultJobCwd,
    &parameterInfo::defaultJobOutdir,
    &parameterInfo::defaultResreqOrder,
    &parameterInfo::removeHungJobsForStr,
};

}  // namespace

void initParamRecord(parameterInfo *param) {
    if (param == nullptr) return;
    // Pointers are overwritten, not freed, so a record that already holds texts must go through
    // freeParamRecord first or they leak.
    memset(param, 0, sizeof(*param));
    // The fields a keyword fills take the default of the keyword's row.
    for (const paramKeyRow &row : paramKeyTable_) {
        // The row gives the field's offset in bytes, hence the char pointer. Its type must match
        // the member's real width, or the store would spill into neighbouring fields or fill only
        // part of its own.
        char *at = reinterpret_cast<char *>(param) + row.field;
        switch (row.type) {
            case PF_INT:
                *reinterpret_cast<int32_t *>(at) = static_cast<int32_t>(row.dflt);
                break;
            case PF_INT64:
                *reinterpret_cast<int64_t *>(at) = static_cast<int64_t>(row.dflt);
                break;
            case PF_FLOAT:
                *reinterpret_cast<float *>(at) = static_cast<float>(row.dflt);
                break;
            // Other types keep the zero bytes from the memset, which leaves text fields null.
            default:
                break;
        }
    }
    // Fields no row names: second fields of a keyword and fields no keyword sets.
    param->jobPriorityOverTimeInterval = -1;
    param->noPreemptRunTimePercent = -1;
    param->noPreemptFinishTimePercent = -1;
    param->minHbdRefreshTime = 10;
    param->spareFactor = 1000000.0f;
    param->removeHungJobsFor = 0;
    // A heap copy is needed because freeParamRecord frees this field; a plain literal would break
    // that call.
    param->defaultResreqOrder = putstr_("r15s:pg");
}

void freeParamRecord(parameterInfo *param) {
    if (param == nullptr) return;
    // The table holds pointers to members, so one loop serves all the texts. A new owned text
    // field must be added there to be freed.
    for (char *parameterInfo::*text : kOwnedTexts) {
        free(param->*text);
        // Nulling the pointer makes a second call harmless, as free accepts null.
        param->*text = nullptr;
    }
}
