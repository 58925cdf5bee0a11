// The state-dependent end of a job's long display: the pending reasons of a
// pending job, the usage and suspending reasons of a running or suspended
// one, the finish sentence, CPU times and completion line of a finished one;
// and the one-line completion sentence of the accounting displays. Output
// goes through prtLine.
#pragma once

struct jobInfoEnt;
struct jobInfoHead;
struct vqInfo;

// head: the job stream's header, for the host names of pending reasons;
// info: the cluster information for the load-index names (fetched when
// null). 0.
int prtJobFinish(jobInfoEnt *job, jobInfoHead *head, vqInfo *info);

// "<end time>: Completed <done>." and its kin. 0.
int prtAcctFinish(jobInfoEnt *job);
