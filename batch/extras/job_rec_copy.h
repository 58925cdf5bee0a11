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
#include "batch/submit/submit_rec.h"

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
// 0), the correlator and the extension list. The asked clusters, fid,
// outdir and network are left: a job query points them at its own storage.
void freeSubmit(submit *rec);
// Copies `src` into `dst` member by member; options4, delOptions4, the asked
// clusters, fid and outdir are not copied, and vcTmpls and vcVmActions only
// when set in the source. network is duplicated: release a copy with
// freeSubmitCopy_, which frees it too.
void copySubmit(submit *dst, const submit *src);
// freeSubmit for a record made by copySubmit: network is freed as well.
void freeSubmitCopy_(submit *rec);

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
