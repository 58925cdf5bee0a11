// The long job display: everything known about one job record as a text of
// many lines on standard output. The header block and the status word live
// here, with the load-index name table that reason texts use; the other
// blocks are printed by job_submit_print, job_start_print, job_usage_print,
// job_finish_print and job_event_print, all through prtLine.
#pragma once

#include "batch/events/load_index_log.h"

struct jobInfoEnt;
struct jobInfoHead;
struct vqInfo;

// Display flags of the job listing programs (all 0 at start): keep
// "@cluster" suffixes of host names; the records come from a broker that
// spans several clusters; print the affinity section.
extern int bShowClusterName;
extern int isServMeshgate;
extern int bShowAffinity;

// Prints the whole display of `job`; head is the job stream's header (for
// the pending reasons), refCpuFactor the CPU factor CPU times are normalised
// to (0 or less: as recorded). The record is changed in place: host names
// cut, an array element's name rewritten, CPU times normalised. Ends the
// process with status -1 when the cluster information cannot be had on the
// first call or the threshold table cannot be printed.
void displayLong(jobInfoEnt *job, jobInfoHead *head, float refCpuFactor);

// The header block: job, name, user and the submission's names, status and
// queue with showStatus, the command and its trailing pieces. continued
// leaves out the job and name pieces and starts with ",".
void prtHeader(jobInfoEnt *job, int showStatus, int continued);

// The job's state as a word ("PEND", "RUN", "DONE", ... "ERROR"); a
// constant text.
const char *get_status(jobInfoEnt *job);

// The process-wide load-index name table: the cluster's resources (from
// `info`, else fetched) followed by the job's further index names; the 11
// built-in names when no cluster information can be had. Null after an
// allocation failure (base error 23, reported with the prefix
// "initLoadIndex").
loadIndexLog *initLoadIndex(jobInfoEnt *job, vqInfo *info);
