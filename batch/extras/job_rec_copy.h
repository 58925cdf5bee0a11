// Release and deep copy of the job records of the batch interface that
// programs keep beyond the next query, and the job-array index parser of job
// names.
//
// A release frees what the record owns, never the record itself, and nulls
// every pointer it freed, so a second release frees nothing. Copies are
// deep: texts are duplicated (a null source becomes ""), lists by the array
// helpers, which give null for a count of 0 or less, a null source or no
// memory; a text that cannot be duplicated leaves its member null.
#pragma once

#include <cstdint>

#include "base/conf/job_index.h"
#include "base/wire/xdr_prim.h"
#include "base/wire/xdr_usage.h"
#include "batch/jobmsg/msg_jobextmsg.h"
#include "batch/jobmsg/msg_jobinfo.h"
#include "batch/jobmsg/msg_jobinfo_head.h"
#include "batch/jobmsg/msg_requeue.h"
#include "batch/jobmsg/msg_submit.h"
#include "batch/jobmsg/msg_submit_reply.h"
#include "batch/submit/submit_rec.h"

struct jobInfoEnt;

// One range of a job-array index expression.
typedef struct indexRange idxList;

// Batch errors of the index parser.
#define VQBE_ARRAY_INDEX 134      // "Job array index error"
#define VQBE_ARRAY_TOO_LARGE 135  // "Job array index too large"
#define VQBE_ARRAY_NO_END 294     // "You must specify a job array end index"

// The index list of `jobName` ("name[1-10:3]%2"), searched behind its last
// "/". Null with *err 0 when the name has no "["; null with *err 42, 55,
// 134, 135 or 294 for a bad expression (nothing is left built). *limit gets
// the expression's "%" limit, else the element count; more elements than
// `maxElements` give 135. The caller releases the list with freeIdxList.
idxList *my_parseJobArrayIndex(const char *jobName, int *err, int *limit, int maxElements);
// Frees every node of the list; null is accepted.
void freeIdxList(idxList *list);

// One file transfer entry.
void freeXFile(xferFile *xf);
xferFile *copyXF(int count, const xferFile *src);

// Releases the texts, the asked hosts (count 0), the transfer entries (count
// 0), the correlator and the extension list. The asked clusters, fid and
// outdir are left: a job query points them at its own storage; so is
// network, which the owner of a copy frees itself (or with freeSubmitCopy_).
void freeSubmit(submit *rec);
// Copies `src` into `dst` member by member; options4, delOptions4, the asked
// clusters, fid and outdir are not copied, and vcTmpls and vcVmActions only
// when set in the source. network is duplicated: freeSubmit leaves it.
void copySubmit(submit *dst, const submit *src);
// freeSubmit, and network freed too: the release of a copySubmit copy.
void freeSubmitCopy_(submit *rec);

// ---- Job information entries ----

// Releases the entry's texts and lists (counts of the execution hosts, the
// external messages, the load-index names, the reserved resources and the
// run hosts set to 0), its submission record (freeSubmit), its usage
// (freeJRusage) and its per-host affinity slots. Left alone, as a job query
// points them at its own reply: forceRunUser, srcCluster, dstCluster, the
// provisioning record, the network allocations, the host usage and the
// group entries. Null is accepted.
void freeJobInfoEnt(jobInfoEnt *job);
// A new entry (release it with freeJobInfoEnt, then free it): every member
// up to runHosts and runHostsTime, the resource requirement texts after
// forceRunUser, outdir and detailReason are copied; what freeJobInfoEnt
// leaves alone, subcwd, the affinity slots and every other later value stay
// zero. Null for a null source or no memory; a member that cannot be
// duplicated is null. The submission record's network text is the copy's
// owner's to free (freeSubmitCopy_ on the submission record does it).
jobInfoEnt *copyJobInfoEnt(const jobInfoEnt *src);

// ---- Wire records ----

// Releases every text of the request (its eleven buffers included), the
// asked hosts and clusters (counts 0), the transfer entries (nxf 0), the job
// file data, the requeue values, the AFS tokens, the forwarded ticket, the
// extension list and the network requirement. Null is ignored.
void freeSubmitReq(submitReq *req);
// The requeue values' array (the count stays); null is ignored.
void freeRequeue(requeue *values);
// Releases the texts, the reason table and threshold arrays (counts 0;
// the library's shared buffers are left to it), the host, name, reserved
// resource and message lists, the host usage, the network allocations and
// the group entries (counts 0), the usage, and the submission request
// (freeSubmitReq), which is then freed. The provisioning record is left.
// Null is ignored.
void freeJobInfoReply(jobInfoReply *reply);
// Releases the job ids, the host names and the named lists (counts 0); ids
// and names a decode put in the library's buffers go back to the library.
// Null is ignored.
void freeCompleteJobHead(jobInfoHead *head);
// Frees the queue and the error text (the library's buffers, which a
// decode points them at, are left). Null is ignored.
void freeSubmitHbdReply(submitHbdReply *reply);

// Run-time usage: the process and group lists (counts 0).
void freeJRusage(jRusage *ru);
// Copies the values and new lists into `dst`; nothing when either is null.
void copyJRusage(jRusage *dst, const jRusage *src);
pidInfo *copyPidInfoArray(int count, const pidInfo *src);

// One external message: its description and user name.
void freeJobExternalMsgReply(jobExternalMsgReply *msg);
// New entries for the `count` messages of `src` (a null source entry gives a
// null entry); null when the pointer array cannot be had. An entry that
// cannot be allocated stays null.
jobExternalMsgReply **copyExternalMsgReply(int count, jobExternalMsgReply *const *src);

// One reserved resource: its name and values.
void freeReserveItem(reserveItem *item);
reserveItem *copyReserveItemArray(int count, const reserveItem *src);

// A data block's bytes (the length stays).
void freeLenData(lenData *block);

// The array helpers.
char **copyStringArray(int count, char *const *src);
int32_t *copyIntArray(int count, const int32_t *src);
float *copyFloatArray(int count, const float *src);
float *copyLoadValues(int count, const float *src);
