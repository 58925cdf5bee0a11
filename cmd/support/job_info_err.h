// The line a batch command prints when a job query finds nothing or fails:
// what was looked for (job, array, group, description), where (queue, host
// or cluster, application profile) and in which state, or the batch error
// text with the offending argument as prefix.
#pragma once

#include <cstdint>

// Extra flag: the query asked for MapReduce jobs.
#define JOBINFOERR_MAPREDUCE 0x1

// Chooses by vqberrno and prints one line on standard error. Every text
// argument is optional (null); jobId 0 means none; `options` is the job
// query's option word; `cluster` the cluster of the job identifier.
void jobInfoErr(int64_t jobId, const char *jobName, const char *user, const char *queue, const char *host,
                int options, const char *appProfile, const char *description, const char *cluster, int extra);

// The same kind of line for the summary listing: the job identifier as
// text, no dispatch on the error number.
void jobInfoErrForqzlistSum(const char *jobIdText, const char *jobName, const char *user, const char *queue,
                            const char *host, int options, const char *appProfile, const char *description,
                            int extra);
