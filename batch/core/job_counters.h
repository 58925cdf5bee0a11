// The job slot counters: how many job slots the jobs that match a set of
// query conditions hold in each job state, asked of the master batch daemon
// through the key-value job query (batch/core/job_query_kv.h).
#pragma once

#include <cstdint>

#include "batch/core/query_build.h"

// Slots per job state; -1 for a state the query's options leave out.
struct jobCounters {
    int32_t runSlots;      // "Slots of run jobs"
    int32_t ssuspSlots;    // "Slots of SSUSP jobs"
    int32_t ususpSlots;    // "Slots of USUSP jobs"
    int32_t unknownSlots;  // "Slots of UNKNOWN jobs"
    int32_t pendSlots;     // "Slots of PEND jobs"
    int32_t fwdpendSlots;  // "Slots of FWDPEND jobs" (pending, forwarded to another cluster)
    int32_t provSlots;     // "Slots of PROV jobs"
};

// The text of the "Error Message" entry of the last counters reply that
// carried one, or null; the library's, replaced by the next such reply.
extern char *errorMsg;

// The counters of the jobs matching `info` (the caller's, unchanged). A new
// record the caller frees, or null with vqberrno: 55 (memory), the number of
// checkQueryInfo (35 for a null record, 83, 16, 42, 18, 255, 410) or that of
// the key-value query. A reply status other than 0 and 463 gives a record
// of zero counters (after the state selection) with vqberrno that status.
// The job-query session channel is closed on every path.
jobCounters *vqb_queryjobcounters(const queryInfo *info);
