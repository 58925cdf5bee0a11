// The job query by query text (request code 91): a jobInfoQuery carries the
// reply columns the caller wants, a text of conditions and extension pairs
// (built by batch/core/query_build.h); the master batch daemon answers with
// a header naming the matching jobs and keeps the connection open on the
// job-query session, shared with the job-information stream
// (batch/core/job_query.h). The column-selected records are then fetched
// one per call (batch/core/job_fetch.h) until the stream ends or
// vqb_closejobinfo closes it.
//
// The returned header record and what it points to belong to the library
// and stay valid until the next query by text. A query that fails, or that
// matches no job, leaves the session closed.
#pragma once

#include <cstdint>

#include "batch/jobmsg/msg_jobinfo_head.h"
#include "batch/jobmsg/msg_jobinfo_req.h"

// Sends `query` to the master of `cluster` (null: the local cluster). The
// library's header record: with the reply code 1 ("No matching job found")
// its head counts 0 jobs (vqberrno 1); otherwise the decoded header, the
// extended form (with a group reply) when the master speaks version 24 or
// later and the query text's options carry 0x200000. Null with vqberrno: as
// the authentication or the routing layer set it, 55 (no request buffer),
// 61 (encoding or the reply), or the master's reply code.
jobInfoHeadExt *vqb_queryjobinfo_ext_2(jobInfoQuery *query, const char *cluster);

// vqb_queryjobinfo_ext_2 of the columns and text, with no extension pairs,
// for the local cluster.
jobInfoHeadExt *vqb_queryjobinfo_ext(int numColumns, int64_t *columns, char *queryString);

// The header's job count, or -1 when the query failed or matched no job
// (vqberrno 1). The header record's head is released and set to none.
int vqb_queryjobinfo(int numColumns, int64_t *columns, char *queryString);

// The job count of vqb_queryjobinfo_ext_2, or -1 as vqb_queryjobinfo; the
// header record is kept.
int vqb_queryjobinfo_2(jobInfoQuery *query, const char *cluster);

// Releases the header record's contents; registered for the library's
// clean-up under "vqb_queryjobinfo_ext".
int free4queryjobinfo(void);
