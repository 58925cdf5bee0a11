// The conditions of a job query by query text and their translation into the
// request: the query text clauses, the extension pairs and the column
// selection. The texts and keywords are the master's wire form and are kept
// exactly as it reads them.
#pragma once

#include <cstdint>

#include "batch/core/submit_ext.h"
#include "batch/jobmsg/msg_jobinfo_req.h"

// Conditions of a job query; the caller owns the record.
struct queryInfo {
    int32_t jobListNum;
    int64_t *jobList;
    int32_t options;
    char *userName;  // "all": every user
    char *jobName;
    char *queueName;
    char *hostName;
    char *appName;
    char *jobGroupName;
    char *projectName;
    char *licenseProjectName;
    char *serviceClassName;
    char *jobDescription;
    char **sourceClusterName;  // one per job id, or null
};

// Longest value putIntoQueryString accepts.
#define QUERY_VALUE_MAX 4900

// Zeroes the count and the three pointers; releases nothing.
void clearjobInfoQueryContent(jobInfoQuery *q);
// 0, or the batch error number of the first bad condition (35, 83, 16, 42,
// 18, 255, 410); vqberrno is not set.
int checkQueryInfo(const queryInfo *info);
// Fills `q` (cleared first) from the conditions: the query text for `user`
// ("all": no user clause; null: the caller), the job ids, source clusters
// and `options`; extension pairs for the named conditions; the column ids of
// the non-zero flags (none: the default ten). A cluster named by the host
// condition is stored in *cluster. 0, or -1 (q released).
int buildQueryReq(jobInfoQuery *q, const char *user, int options, const queryInfo *info, char **cluster,
                  const int *columnFlags, int numFlags);
// Releases the text, columns and extension list of q (null allowed). 0.
int freeQueryReq(jobInfoQuery *q);
// Appends " key=(value) " to *buf (size *size, *freeBytes free beside the
// terminator), growing it as needed. 1 when appended or nothing to append
// (null key or value); 0 for a null buffer, a negative free count, a value
// above QUERY_VALUE_MAX or no memory (the text is then unchanged).
int putIntoQueryString(char **buf, const char *key, const char *value, int *size, int *freeBytes);
// add_pair2submit_ext when the value is given.
void add_pair2submit_ext_wrap(submit_ext **ext, int key, const char *value);
// The host text of a host condition (official names, or a copy of the
// text), allocated; a named cluster goes to *cluster. Null for null.
char *getQueryHosts(const char *hostName, char **cluster, int options);
