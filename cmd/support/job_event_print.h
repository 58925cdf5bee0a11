// The smaller sections of a job's long display: forwarding between
// clusters, the forced run, the resize request, memory use, exception
// status, external messages, resource requirement details, the sentences of
// jobs on virtual machines of the provisioning add-on, and the affinity
// table; with four helpers on the same record. The callers decide when each
// printer runs; the conditions here are those a printer tests itself.
//
// Host lists are compressed with the name-list module; when that runs out of
// memory the program ends with status 99.
#pragma once

struct jobInfoEnt;

// "<forward time>: Job <id> forwarded to cluster <c> as Job <id>;" and its
// kin; nothing when the forwarding time is 0.
void prtJobForward(jobInfoEnt *job);
void prtJobAccept(jobInfoEnt *job);
void prtJobForwardAndAccept(jobInfoEnt *job);

// "<time>: Job <id> is in qzforce processing by <user>;".
void prtJobForcedRun(jobInfoEnt *job);

// The RESIZE REQUEST section with the requested processor range.
void prtResizeRequest(jobInfoEnt *job);

// " N Hosts/Processors" and the hosts of a resize.
void prtJobResizeHosts(int count, char **hosts);

// "MAX MEM: ...;  AVG MEM: ...\n"; mode 1 puts a blank before the first
// label.
void prtMemoryUtilization(jobInfoEnt *job, int mode);

// The exception names (overrun, underrun, idle) on the line the caller
// began, on standard output.
void prtExceptionStatus(jobInfoEnt *job);

// The external message table, on standard output: the entries in array
// order, each after a placeholder row for every slot without a message
// between it and the entry before it (slots from 1024 on get none).
void prtExternalMsgs(jobInfoEnt *job);

// The RESOURCE REQUIREMENT DETAILS section.
void prtResReq(jobInfoEnt *job);

// Sentences of jobs on virtual machines: image saved, restoring, being
// migrated, checkpoint phases.
void prtJobVXVMSaved(jobInfoEnt *job);
void prtJobVXRestoringVM(jobInfoEnt *job);
void prtJobVXMigratingVM(jobInfoEnt *job);
void prtJobVXCheckpoint(jobInfoEnt *job);

// The allocation sentence of a job whose hypervisors are allocated while its
// machines are awaited; mode 1 only. The last two arguments are not used.
void prtJobPredispatched(jobInfoEnt *job, int mode, int unused1, int unused2);

// The AFFINITY table. indent: lines begin with a blank; showCluster: keep
// "@cluster" of host names; unformatted: never cut host names. The number
// of affinity host entries (0 or less: nothing printed).
int prtJobAffinity(jobInfoEnt *job, int indent, int showCluster, int unformatted);

// Cuts every name at its first "@", in place.
void truncateClusterName(char **names, int count);

// The hosts the display shows: the virtual machines when hypervisor names
// are hidden and the job has some, else the execution hosts (the record's
// own arrays). 0, or -1 for a null argument.
int getExHosts(jobInfoEnt *job, char ***hosts, int *count);

// The pending notice of a pre-dispatched provisioning job, in a buffer the
// next call overwrites, or null.
char *getVXPendingText(jobInfoEnt *job);

// A pre-dispatched provisioning job that shows as running is set back to
// pending, when hypervisor names are hidden.
void fakePredispatchedVXJobToPending(jobInfoEnt *job);
