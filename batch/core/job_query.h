// Opening a job query: the library sends the conditions (a jobInfoReq,
// request code 2) to the master batch daemon, which answers with a header
// naming the matching jobs and keeps the connection open as the job-query
// session; the records are then read one per call (batch/core/job_read.h)
// until the stream ends or vqb_closejobinfo closes it. One query at a time
// per process.
//
// The returned header and what it points to belong to the library and stay
// valid until the next open.
#pragma once

#include <cstdint>

#include "batch/core/submit_ext.h"
#include "batch/jobmsg/msg_jobinfo_head.h"
#include "batch/jobmsg/msg_jobinfo_req.h"

// Option bits of a job query.
#define JOBINFO_OPT_ALL 0x1
#define JOBINFO_OPT_CUR 0x10
#define JOBINFO_OPT_LAST 0x80
#define JOBINFO_OPT_PEND 0x100
#define JOBINFO_OPT_SUSP 0x200
#define JOBINFO_OPT_DONE 0x1000
#define JOBINFO_OPT_RUN 0x2000
#define JOBINFO_OPT_HOSTS_TYPED 0x8000
#define JOBINFO_OPT_ZOMBIE 0x10000
#define JOBINFO_OPT_EXT_HEAD 0x200000

// The job-query session: the channel of the open stream, -1 when none.
extern int vqbJobInfoChan_;

// Opens a query of the six classic conditions (null texts: no condition);
// the header's job count, or -1 with vqberrno set.
int vqb_openjobinfo(int64_t jobId, const char *jobName, const char *userName, const char *queueName,
                    const char *hostName, int options);
// The same, returning the plain header (bit 0x200000 is cleared), or null.
jobInfoHead *vqb_openjobinfo_a(int64_t jobId, const char *jobName, const char *userName,
                               const char *queueName, const char *hostName, int options);
// The same, returning the extended header record, or null.
jobInfoHeadExt *vqb_openjobinfo_a_ext(int64_t jobId, const char *jobName, const char *userName,
                                      const char *queueName, const char *hostName, int options);
// Opens a query of every condition of `req` (the caller's; copied). The
// header record, or null with vqberrno set: 35 (a project, job group,
// service class or licence project text of 4095 characters or more, a
// negative job id, no record), 410 (job description of 4095 or more), 255
// (application profile above 60), 18 (queue of 59 or more), 23 (a host name
// kept as typed above 254), 42 (job name of 511 or more), 16 (user name
// above 511), 83 (source cluster of 40 or more), 375 (more hosts than
// _vqb_maxAskedHosts), 54 or 55 (memory), 61 (encoding or the reply), or the
// master's reply code. A failure after the checks closes the session.
jobInfoHeadExt *vqb_openjobinfo_req(jobInfoReq *req);
// Closes the session channel.
void vqb_closejobinfo(void);

// Resolves a host condition: names (condensed patterns expanded) that name
// a cluster give *cluster (a copy of the first) and an empty *hostText;
// otherwise *hostText holds the official names, each followed by a blank.
// Nothing when the text is null or an output already holds a text; on a
// failure vqberrno is set and the outputs stay unset. options: bit 0x8000 is
// cleared when names are looked up.
void processHostname(const char *hostText, int *options, char **cluster, char **hostOut);

// Replaces each of the n host names in place by the name of the first group
// of ext's group reply (flag 0x2, member list not "-") that lists it, or
// lists "all" (local names and groups) or "allremote" (names host@cluster).
void replaceHostsWithGroups(int n, char **hosts, jobInfoHeadExt *ext);

// 1 when the list carries key 1003 (job ids), else 0.
int isJobIdInSubmit_Ext(const submit_ext *ext);

// The opener's clean-up; registered under "vqb_openjobinfo_a_ext".
int free4openjobinfo(void);
