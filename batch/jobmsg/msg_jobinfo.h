// One job record of the job-information stream: the wire record
// `jobInfoReply` that the master batch daemon sends per job once a job query
// is open, its job-group form and its reserved-resource entries.
// Conventions are those of batch/jobmsg/msg_codec.h.
//
// Before a decode the caller points `subReq` at a submission request that
// holds its buffers (allocSubmitReqBuffers_) and `user` at a 40-byte buffer.
// `reasonTb`, `loadSched` and `loadStop` point into process-wide buffers that
// only grow and are shared by every record decoded: a caller that keeps a
// record past the next decode copies them. Every other text and array
// belongs to the record; jobInfoReplyRelease_ releases them.
//
// Decoders refuse negative counts and counts the rest of the stream cannot
// carry, and names longer than their buffers (255 characters for host names,
// 39 for the user).
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_usage.h"
#include "batch/core/network_req.h"
#include "batch/core/vx_info.h"
#include "batch/jobmsg/load_index_buf.h"
#include "batch/jobmsg/msg_jobextmsg.h"
#include "batch/jobmsg/msg_jobgroup.h"
#include "batch/jobmsg/msg_submit.h"

// Room of the host-name and user buffers.
#define JOBINFO_HOST_LEN 256
#define JOBINFO_USER_LEN 40
// Number of state counters.
#define JOBINFO_NUM_COUNTERS 14

// Record kinds (jobType).
#define JOBINFO_TYPE_JOB 1
#define JOBINFO_TYPE_JGRP 2
#define JOBINFO_TYPE_ARRAY 3

struct reserveItem {
    char *resName;  // owned
    int32_t numValues;
    float *values;  // owned, numValues entries
    int32_t itemInt;
};

struct jobInfoReply {
    int64_t jobId;
    int32_t jStatus;
    int32_t *reasonTb;  // library buffer
    int32_t numReasons;
    int32_t reasons;
    int32_t subreasons;
    time_t startTime;
    time_t auxTime1;
    time_t endTime;
    time_t lastEventTime;
    time_t nextEventTime;
    int32_t timeRemaining;
    float cpuTime;
    int32_t numExHosts;
    char **execHosts;  // numExHosts 256-byte buffers
    int32_t nIdx;
    float *loadSched;  // library buffer
    float *loadStop;   // library buffer
    int32_t userId;
    char *user;  // the caller's 40-byte buffer
    int32_t execUid;
    int32_t exitStatus;
    char *execHome;
    char *execCwd;
    char *execUsername;
    submitReq *subReq;  // the caller's
    time_t reserveTime;
    int32_t jobPid;
    time_t auxTime3;
    jRusage runRusage;
    int32_t auxInt2;
    int32_t jobType;
    char *auxText1;
    char *auxText2;
    int32_t counter[JOBINFO_NUM_COUNTERS];
    uint16_t auxShort;
    int32_t jobPriority;
    int32_t numExternalMsg;
    jobExternalMsgReply **externalMsg;
    int32_t auxInt3;
    char *auxText3;
    float idleFactor;
    int32_t auxInt4;
    char *additionalInfo;
    char *execRusage;
    time_t auxTime4;
    int32_t numLoadIdxNames;
    char **loadIdxNames;
    float auxFloat1;
    float apsPriority;
    float apsAdminFactor;
    int32_t auxInt5;
    int32_t numReserveItem;
    reserveItem *reserveItems;
    int32_t reqProcessors;
    int32_t maxReqProcessors;
    time_t auxTime5;
    time_t runHostsTime;
    int32_t numRunHosts;
    char **runHosts;  // numRunHosts 256-byte buffers
    char *chargedSAAP;
    int32_t exitInfo;
    int32_t peerVersion;  // never sent
    int32_t numhRusage;
    struct hRusage *hRusage;
    int32_t maxMem;
    int32_t avgMem;
    time_t forwardTime;
    char *appKeyedText;
    char *queueKeyedText;
    char *combinedResReq;
    char *effectiveResReq;
    char *srcCluster;
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;  // -1: none given yet
    vxInfo *vxInfoPtr;
    char *outdir;
    int32_t provState;
    int32_t auxInt6;
    int32_t numNetworkAlloc;
    networkAlloc *networkAllocs;
    int32_t numInfoGroups;
    jobInfoGroup *infoGroups;
};

// One job record in the field order of its protocol version (see the .cpp
// for the table). A record of jobType 2 continues in the job-group form and
// ends there. Freeing releases the library buffers, dstCluster, srcCluster,
// the host usage, the provisioning record, the network allocations and the
// group entries; jobInfoReplyRelease_ releases the rest.
bool_t xdr_jobInfoReply(XDR *xdrs, jobInfoReply *reply, VQDHeader *hdr);

// The job-group form: job number, jStatus, reasons, subreasons, the five
// times, timeRemaining, cpuTime, numExHosts (no names follow), userId, user;
// the submission's jobName, queue, submitTime and jobGroup (from version 5);
// the array index (from 8); the forwarding ids (from 26 both ways);
// srcCluster (from 26).
bool_t xdr_jgrpInfoReply(XDR *xdrs, jobInfoReply *reply, VQDHeader *hdr);

// resName, numValues, itemInt, the values. Encoding for a peer whose client
// header version (setHbdClientHdrVersion) is below 26 renames "slots" to
// "slot" in place. Decoding first releases the previous values.
bool_t xdr_reserveItem(XDR *xdrs, reserveItem *item, VQDHeader *hdr);

// Upper bound of the encoded record.
int jobInfoReplyXdrBufLen(jobInfoReply reply);

// Releases what a decode allocated for the record, except the library
// buffers and the caller's subReq and user: the execution and run host
// names, texts, external messages, load-index names, reserved resources,
// host usage, provisioning record, network allocations and group entries.
// Every pointer becomes null and every count 0.
void jobInfoReplyRelease_(jobInfoReply *reply);

// Pieces of the record that the column-selected form codes the same way.
// `*count` host names in 256-byte buffers (255 characters at most); a
// decoded array holds one more entry, a null one, after the names, and a
// failed decode releases what it made (count 0, null array).
bool_t jobInfoHostNames_(XDR *xdrs, int32_t *count, char ***names);
// The host usage: encoding writes the count of valid entries (a host that is
// set and not "NULL", mem not negative) and those entries; decoding reads the
// count and the entries into a new array.
bool_t jobInfoHostUsage_(XDR *xdrs, jobInfoReply *reply, VQDHeader *hdr);
// The provisioning record: a presence word, then the record when it is not 0.
bool_t jobInfoVxInfo_(XDR *xdrs, jobInfoReply *reply, VQDHeader *hdr);

// Releases the record's external messages (count 0, null array).
void jobInfoReplyFreeExtMsgs_(jobInfoReply *reply);

// Releases the library buffers shared by decoded records.
void jobInfoReplyCleanup_(void);

// Frees the record's reason table and threshold arrays unless they are the
// library buffers decoded records share (those stay for the next decode);
// the pointers become null and numReasons and nIdx 0.
void jobInfoReplyFreeTables_(jobInfoReply *reply);
