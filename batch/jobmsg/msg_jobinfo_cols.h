// Column-selected job records: a query by query text (request code 91)
// names the columns it wants, and the master streams job records that carry
// only those columns' values, back to back in the asked order. The column
// table maps each column id (0 to 64) to the members of the job record
// (batch/jobmsg/msg_jobinfo.h) or of its submission request that the column
// carries, and to the column's codec. Conventions are those of
// batch/jobmsg/msg_codec.h; the column codecs write no log lines.
//
// Texts are allocated by the column decoders, also those the full record
// fills in place (`user`, and the submission's cwd, hostSpec, inFile,
// outFile and errFile); a decode releases what the member held before, so
// the record's texts and buffers must come from the heap (or be null).
// Members of the submission request are reached through the record's
// `subReq`; a column that needs it fails when it is null.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "batch/jobmsg/msg_jobinfo.h"
#include "batch/jobmsg/msg_jobinfo_req.h"

// Number of columns: ids 0 to JOBINFO_NUM_COLUMNS - 1.
#define JOBINFO_NUM_COLUMNS 65
// Version from which the short submission form and the source job id and
// cluster columns travel.
#define JOBINFO_COL_SHORTSUB_VERSION 24
#define JOBINFO_COL_SRC_VERSION 26

struct jobInfoQueryReply {
    jobInfoQuery *query;   // its numColumns and columns list the asked ids
    jobInfoReply *record;  // receives or supplies the values
};

// One column's codec.
typedef bool_t (*jobInfoColCodec)(XDR *xdrs, jobInfoReply *record, VQDHeader *hdr);

// The asked columns in their order. An id outside 0 to 64 or a failing
// column fails the record; columns coded before keep their values (and, on
// decode, their allocations); freeing releases the other columns and still
// answers FALSE for a bad id. A decode that met column 4 or 5 ends with
// numExHosts equal to the number of host names the record holds (the
// record's execHosts, when set before a decode, is a decoded array, which
// closes with a null entry).
bool_t xdr_jobInfoQueryReply(XDR *xdrs, jobInfoQueryReply *reply, VQDHeader *hdr);

// Position of the column with that id in the column table, or -1.
int getJobInfoReplyColIndex(int64_t id);

// 1 when any of the asked ids is at or above `limit`, else 0 (also 0 for a
// count or limit that is not positive, or no ids).
int askedUnsuptField(int numColumns, const int64_t *columns, int limit);

// The column codecs, by column id.
bool_t xdr_colJobId(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);              // 0
bool_t xdr_colStatus(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);             // 1
bool_t xdr_colUser(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);               // 2
bool_t xdr_colSubmitReq(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);          // 3
bool_t xdr_colNumExHosts(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);         // 4
bool_t xdr_colExecHosts(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);          // 5
bool_t xdr_colReasons(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 6 and 9
bool_t xdr_colSrcJobId(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 7
bool_t xdr_colSrcClusterV26(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);      // 8
bool_t xdr_colProvState(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);          // 10
bool_t xdr_colVxInfo(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);             // 11
bool_t xdr_colWarningTimePeriod(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);  // 12
bool_t xdr_colApp(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);                // 13
bool_t xdr_colAvgMem(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);             // 14
bool_t xdr_colCommand(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 15
bool_t xdr_colCounters(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 16
bool_t xdr_colCpuTime(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 17
bool_t xdr_colCwd(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);                // 18
bool_t xdr_colDependCond(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);         // 19
bool_t xdr_colSrcCluster(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);         // 20
bool_t xdr_colEffectiveResReq(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);    // 21
bool_t xdr_colEndTime(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 22
bool_t xdr_colErrFile(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 23
bool_t xdr_colAuxTime1(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 24
bool_t xdr_colAuxInt4(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 25
bool_t xdr_colExecCwd(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 26
bool_t xdr_colExecHome(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 27
bool_t xdr_colExitInfo(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 28
bool_t xdr_colExitStatus(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);         // 29
bool_t xdr_colDstCluster(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);         // 30
bool_t xdr_colForwardTime(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);        // 31
bool_t xdr_colHostSpec(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 32
bool_t xdr_colHRusage(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 33
bool_t xdr_colIdleFactor(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);         // 34
bool_t xdr_colInFile(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);             // 35
bool_t xdr_colJobGroup(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 36
bool_t xdr_colJobPriority(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);        // 37
bool_t xdr_colJobDescription(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);     // 38
bool_t xdr_colJobType(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 39
bool_t xdr_colMaxMem(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);             // 40
bool_t xdr_colMaxNumProcessors(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);   // 41
bool_t xdr_colNumProcessors(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);      // 42
bool_t xdr_colNetworkReq(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);         // 43
bool_t xdr_colOptions(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 44
bool_t xdr_colOptions2(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 45
bool_t xdr_colOptions3(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 46
bool_t xdr_colOptions4(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 47
bool_t xdr_colOutdir(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);             // 48
bool_t xdr_colOutFile(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 49
bool_t xdr_colPostExecCmd(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);        // 50
bool_t xdr_colPreExecCmd(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);         // 51
bool_t xdr_colProcessLimit(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);       // 52
bool_t xdr_colProjectName(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);        // 53
bool_t xdr_colNotifyCmd(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);          // 54
bool_t xdr_colRLimits(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 55
bool_t xdr_colRuntimeEstimation(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);  // 56
bool_t xdr_colAuxInt5(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);            // 57
bool_t xdr_colRunRusage(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);          // 58
bool_t xdr_colSla(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);                // 59
bool_t xdr_colBeginTime(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);          // 60
bool_t xdr_colTermTime(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);           // 61
bool_t xdr_colStartTime(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);          // 62
bool_t xdr_colSubcwd(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);             // 63
bool_t xdr_colWarningAction(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr);      // 64
