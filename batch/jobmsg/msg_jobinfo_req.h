// The two requests of a job query: `jobInfoReq` (request code 2), the
// conditions of the job-information stream, and `jobInfoQuery` (code 91),
// asked columns and a query text. Conventions are those of
// batch/jobmsg/msg_codec.h; neither codec logs.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "batch/core/submit_ext.h"

// Ids of the set entries of a jobInfoReq.
#define JOBINFO_SET_DESCRIPTION 24
#define JOBINFO_SET_PROJECT 25
#define JOBINFO_SET_JOBGROUP 26
#define JOBINFO_SET_SERVICECLASS 27
#define JOBINFO_SET_LICENSEPROJECT 28

// Extension keys a decoded set keeps in submitExt; 1003 carries job ids.
#define JOBINFO_EXT_JOBIDS 1003
#define JOBINFO_EXT_KEY_B 1005
#define JOBINFO_EXT_KEY_C 1009

// Versions from which the items travel.
#define JOBINFO_APP_VERSION 17
#define JOBINFO_SET_VERSION 23
#define JOBINFO_SRCCLUSTER_VERSION 26
#define JOBQUERY_SET_VERSION 26

struct jobInfoReq {
    int32_t options;
    char *userName;
    int64_t jobId;  // 0: no job named
    char *jobName;
    char *queueName;
    char *hostName;  // blank-separated host names, or empty
    char *appName;
    char *jobDescription;
    char *jobGroupName;
    char *projectName;
    char *licenseProjectName;
    char *serviceClassName;
    submit_ext *submitExt;
    char *sourceClusterName;
};

struct jobInfoQuery {
    int32_t numColumns;
    int64_t *columns;  // asked column ids; only their low 32 bits travel
    char *queryString;
    submit_ext *submitExt;
};

// userName, job number, options, queueName, hostName, jobName, array index
// (from 8), appName (from 17; older: a new empty text), the id-keyed set
// (from 23: 24 jobDescription, every submitExt pair, 25 projectName, 26
// jobGroupName, 27 serviceClassName, 28 licenseProjectName; older: the five
// texts are new empty texts), sourceClusterName (from 26 both ways).
// Decoding keeps set entries 24-28 in their fields and 1003, 1005 and 1009
// in submitExt (which starts as none), and drops others. Every text must be
// set for encoding; more than 25 extension pairs fail. A failed decode leaves
// what it decoded for the free direction.
bool_t xdr_jobInfoReq(XDR *xdrs, jobInfoReq *req, VQDHeader *hdr);

// numColumns, the low word of each column, queryString, and from version 26
// both ways a set of every extension pair. Decoding widens each word with
// its sign; a failed column allocation sets vqberrno 55.
bool_t xdr_jobInfoQuery(XDR *xdrs, jobInfoQuery *query, VQDHeader *hdr);

// Bytes the body of an encoded jobInfoReq may need (header and
// authentication block not included).
int xdrJobInfoReqSize(const jobInfoReq *req);

// Size estimate of an encoded jobInfoQuery.
int sizeofJobInfoQuery(const jobInfoQuery *query);
