// The job-id index file of the event history: one section per history
// file, listing the job numbers the file holds, so that a history walk can
// skip files that hold none of the wanted jobs.
//
// Layout: a first line of 79 characters "#VQD_JOBID_INDEX_FILE <version>
// <sections> <time>" padded with blanks; then, oldest history file first,
// for each file a header "#<header value> <count> <smallest> <largest>" and
// its job numbers in descending order, ten per line.
#pragma once

#include <cstdint>
#include <cstdio>

struct sortIntList;

#define JOBID_INDEX_TAG "#VQD_JOBID_INDEX_FILE"
#define JOBID_INDEX_LINE 79  // characters of the first line before its end

// The reader of an index file, moving with the walk from the oldest file
// to the newest. The caller opens fp, reads the first line and sets
// fileCount (the number of history files F) before the first call.
struct jobIdIndexS {
    FILE *fp;
    int fileCount;
    int curSection;  // 0 before the first section
    int64_t timeStamp;  // the current section's header value
    int64_t minJobId;
    int64_t maxJobId;
    int totalJobIds;
    int *jobIds;  // owned
};

// The job numbers of one event file into `list`, and the header value of
// the file (its "#<number>" first line, 0 without one). 0, or -1 with
// vqberrno 54 (not opened) or 55.
int getJobIdIndexFromEventFile(const char *path, sortIntList *list, int64_t *header);
// The job number of a record body by type, or 0 when the type carries none
// or it cannot be read.
int getJobIdFromEvent(const char *body, int type);
// Writes one section: 0, or -1 with vqberrno 54.
int writeJobIdIndexToIndexFile(FILE *fp, sortIntList *list, int64_t header);
// Builds the index of the `numHistFiles` history files of `eventFile`
// ("<eventFile>.<N>"), or extends it by the section of history file 1 when
// it has one section fewer. The file is replaced whole (temporary file,
// sync, rename) and gets mode 0644. 0, or -1 with vqberrno: 149 (the file
// has another first line: it is removed), 54, 55.
int updateJobIdIndexFile(const char *indexFile, const char *eventFile, int numHistFiles);
// The number of the next history file that holds a wanted job (reading the
// sections in order), 0 for the current file, or -1 with vqberrno 54 (a
// malformed section) or 55.
int getNextFileNumFromIndexS(jobIdIndexS *index, int numJobs, const int64_t *jobIds, char **workClusters);
// Releases the reader's ids and closes its stream.
void freeJobIdIndexS(jobIdIndexS *index);
