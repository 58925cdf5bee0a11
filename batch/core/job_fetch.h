// Fetching the column-selected job records of a query by query text
// (batch/core/job_query_text.h): each call reads the next packet of the
// job-query session, decodes the asked columns into the fetch's own job
// record and submission request, and returns them as one jobInfoEnt. Only
// the fields of the asked columns are new; the others hold what earlier
// fetches left. The conversion is that of the stream read
// (batch/core/job_read.h) with narrower rules: no forced-run part is cut out
// of additionalInfo, no keyed resource requirement is expanded, only
// execution host names are rewritten by a group reply, limits of masters
// below version 5 are always converted, and memory and swap of finished jobs
// are reported as received.
//
// The fetch keeps its own storage, apart from the stream read's: the
// returned record and what it points to stay valid until the next fetch
// that receives a packet.
#pragma once

#include <cstdint>

#include "batch/core/job_read.h"
#include "batch/jobmsg/msg_jobinfo.h"
#include "batch/jobmsg/msg_jobinfo_head.h"
#include "batch/jobmsg/msg_submit.h"

// The fetch's submission request, job record and network requirement text,
// set by its first call and released by free4fetchjobinfo.
extern submitReq *submitReqPtr;
extern jobInfoReply *jobInfoReplyPtr;
extern char *networkReqStringPtr2;

// The next record of the columns asked by the query that opened the
// stream (ids 0 to 64, in the query's order; the text is carried, not
// read), with the number of records still to come in *more (may be null;
// set to 0 on entry). cond: a header record whose group reply rewrites the
// execution host names, or null. Null with vqberrno: 47 at the end of the
// stream, 53 or 67 from the read, 55 (memory; the load-index names leave the
// session open), 61 (a record that does not decode, or an id outside 0 to
// 64). Every failure but the load-index one closes the session.
jobInfoEnt *vqb_fetchjobinfo_ext(int *more, int numColumns, int64_t *columns, char *queryString,
                                 jobInfoHeadExt *cond);

// vqb_fetchjobinfo_ext without a header record.
jobInfoEnt *vqb_fetchjobinfo(int *more, int numColumns, int64_t *columns, char *queryString);

// Releases everything the fetch holds; registered under
// "vqb_fetchjobinfo_ext". A later fetch starts afresh. 0.
int free4fetchjobinfo(void);
