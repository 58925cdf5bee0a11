// Job identifiers named on command lines: a job number such as 1234, or a
// number with an index list such as 1234[1-10:2]. The routines turn a word
// into 64-bit identifiers (array index in the upper half), report malformed
// input with numbered messages on standard error, and lift long option
// names out of an argument vector before the one-letter option scanner runs.
#pragma once

#include <cstdint>

// Index lists are released with the batch library's freeIdxList.
#include "batch/extras/job_rec_copy.h"

struct indexRange;

// Parses one job-ID word into its job number (0 allowed without a list) and
// its index list (null without one; the caller frees it with freeIdxList).
// 0, or -1 after a message.
int parseJobIdWord(const char *word, int *jobNumber, indexRange **list, int unused);

// The index list of the word from its first "[", checked range by range;
// null after a message when it is bad, null without one when there is none.
indexRange *parseJobArrayIndex(const char *word);

// One job identifier with at most one array element. 0, or -1 after a
// message.
int getOneJobId(const char *word, int64_t *jobId, int unused);

// Most elements an identifier list may be expanded to; a longer list is
// refused as a bad index list before anything is allocated.
#define JOBID_LIST_MAX 1000000

// The distinct identifiers of one job-ID word, in a new array the caller
// frees; their count, or -1 (a job number 0 gives -1 without a message). An
// open index range, or one that names more than JOBID_LIST_MAX elements, is
// refused as a bad index list.
int getJobIdList(const char *word, int64_t **jobIds);

// For callers that need one identifier or a small count: the number of
// distinct identifiers of the word, counted up to `most` (a word naming more
// gives `most`), with *jobId set to the first one; the index list is not
// expanded. -1 as getJobIdList, apart from the JOBID_LIST_MAX bound.
int getJobIdCount(const char *word, int64_t *jobId, int most);

// The job identifiers of the operands from argv[optind] on, each element once
// (per cluster when cluster names are asked for), in the order first named;
// optind moves past every operand read. An open index range takes only the
// elements the master knows. The operand 0 ends the reading (optind stays on
// it), drops what was collected and sets *options (when given) to 0x10. With
// clusterNames, an operand's "@cluster" suffix is cut off (the word is
// changed in place) and *clusterNames gets a new array of new names, one per
// identifier, that the caller frees. *jobIds belongs to this routine and
// stays valid until its next call; both are null without operands. Returns
// the count; ends the program with 255 after a message on any error,
// including a list that would pass JOBID_LIST_MAX elements in all. Not
// reentrant.
int getSpecJobIds(int argc, char **argv, int64_t **jobIds, int *options, char ***clusterNames);

// The job identifiers a command acts on: those of the operands from
// argv[optind] on (getSpecJobIds) when there are any; else those of a job
// query built from the selection (each text may be null) and `options` (0:
// the newest unfinished job). argv[0] adjusts the options for the move
// ("qzmove") and requeue ("qzredo") commands. With a job group or service
// class the job records are read and only those of that group or class are
// kept (with the newest-job default: only the newest of them); when none
// is, "No job found in job group %s" or "... in service class %s" goes to
// standard error and the count is 0. *jobIds belongs to getSpecJobIds, to
// the job query (until the next query) or to this routine (until its next
// call). Ends the program with 255 after the query failure message when
// the query cannot be opened or a record read. Not reentrant.
int getJobIds(int argc, char **argv, const char *jobName, const char *user, const char *queue, const char *host,
              int64_t **jobIds, int options, const char *jobGroup, const char *serviceClass,
              const char *appProfile);

// The distinct array indexes of the word's index list, in a new array the
// caller frees; 0 with a null array when the word has no list or a bad one.
int getSpecIdxs(const char *word, int **indexes);

// Lifts every occurrence of the option `name` ("-app foo" or "-appfoo") out
// of the argument vector; *value points at the last one's value (null when
// none). 0, or -1 after a message when the value is missing.
int handleMultiCharOpt(int *argc, char **argv, char **value, const char *name);

// Lifts the option `name` and the words after it up to the next word that
// begins with "-" out of the argument vector, copying them into a new
// null-terminated array in *values (null when the option is absent). 0, or
// -1 after a message.
int handleMultiSectOpt(int *argc, char **argv, char ***values, const char *name);

// Lifts the option `name` with an optional value: 1 when found with a value,
// the result of handleMultiCharOptWithoutArg when it is the last word, 0
// when absent, -1 for a null name.
int handleMultiCharOptWithOptionalArg(int *argc, char **argv, char **value, const char *name);
