// The history walk by job id: the file set of a handle (see
// batch/events/event_file_set.h) walked from its open file towards the
// current file, one job event of the wanted jobs per call. Only records of
// wanted jobs are read past their head, one pass over each file. Jobs that
// came from another cluster are followed through the JOB_NEW record that
// gave them a local job id. The job-id index (batch/events/jobid_index.h)
// lets the walk skip history files that hold none of the wanted jobs.
#pragma once

#include <cstdint>
#include <cstdio>

struct eventRec;
struct eventLogHandle;
struct jobIdIndexS;

// The local job ids learnt for one wanted job that came from another
// cluster; each list has its own capacity and grows by 100 entries.
struct jobIdList {
    int count;
    int capacity;
    int64_t *ids;  // owned by the caller; grown with realloc
};

// Entries a forwarded-id list grows by.
#define EVENT_JOBID_LIST_STEP 100

// The wanted jobs of every call: numJobs job ids, matched by job number
// (the low 32 bits; -1 stays -1). workClusters, forwarded and reqClusters
// are optional (null), each indexed like jobIds. A working cluster name is
// a text of the caller's large enough for the requested name; empty or the
// local cluster's name marks a job of this cluster.

// The next job event of the wanted jobs in the file set, or null with
// vqberrno: 47 after the current file (or after the open file when it is
// the current one), 54 when the next file cannot be opened or the current
// file's first line cannot be read (the handle is then left without a
// stream, and the next call goes on with the file after it) or a file
// cannot be read, 55, or 46 for a bad line (consumed: the next call goes on
// after it). The record is the walk's, valid until its next
// call. `index` (optional) is the job-id index reader.
eventRec *vqbGetNextJobEvent(eventLogHandle *handle, int *lineNum, int numJobs, const int64_t *jobIds,
                             jobIdIndexS *index, char **workClusters, jobIdList *forwarded, char **reqClusters);

// The next job event of the wanted jobs in one stream, or null with
// vqberrno 47, 46, 45, 55 (as above) or 54 when the stream cannot be read
// (a line that read cut short is not read).
eventRec *vqbGetNextJobRecFromFile(FILE *fp, int *lineNum, int numJobs, const int64_t *jobIds,
                                   char **workClusters, jobIdList *forwarded, char **reqClusters);

// Whether the record of `type` whose body starts at `body` is about a
// wanted job: 1 or 0 (a body whose job number cannot be read counts as
// matching; no wanted jobs match everything); -1 with vqberrno 55 when a
// forwarded-id list cannot grow. A JOB_NEW record is read whole and may add
// its local id to a wanted job's forwarded-id list.
int checkJobEventAndJobId(const char *body, int type, int numJobs, const int64_t *jobIds, char **workClusters,
                          jobIdList *forwarded, char **reqClusters);

// The name of this cluster, asked of the information daemon once; a program
// or a test may set it instead (null: ask again).
void eventSetLocalCluster_(const char *name);
