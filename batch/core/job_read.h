// Reading the job-information stream: after a successful open
// (batch/core/job_query.h) each call reads the next packet, decodes the
// job record and its submission request, and returns them as one jobInfoEnt.
// Records of older masters get their defaults, limits of masters below
// version 5 are converted to kilobytes, the keyed resource requirements that
// the master abbreviates as "-" are expanded, the forced-run part of
// additionalInfo is cut out and parsed, and with a header record execution
// host names become host-group names.
//
// The returned record and everything it points to belong to the library and
// stay valid until the next call that receives a packet; memory of one
// record is reused from call to call.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/xdr_usage.h"
#include "batch/core/network_req.h"
#include "batch/core/vx_info.h"
#include "batch/jobmsg/job_affinity_host.h"
#include "batch/jobmsg/msg_jobinfo.h"
#include "batch/jobmsg/msg_jobinfo_head.h"
#include "batch/submit/submit_rec.h"

// Text of the network requirement a record carries (511 characters at most).
#define JOBINFO_NETREQ_LEN 512

struct jobInfoEnt {
    int64_t jobId;
    char *user;
    int32_t jStatus;
    int32_t *reasonTb;
    int32_t numReasons;
    int32_t reasons;
    int32_t subreasons;
    int32_t jobPid;
    time_t submitTime;
    time_t reserveTime;
    time_t startTime;
    time_t auxTime1;
    time_t endTime;
    time_t lastEventTime;
    time_t nextEventTime;
    int32_t timeRemaining;
    float cpuTime;
    int32_t umask;
    char *cwd;
    char *subHomeDir;
    char *fromHost;
    char **execHosts;
    int32_t numExHosts;
    int32_t auxInt0;
    int32_t nIdx;
    float *loadSched;
    float *loadStop;
    struct submit submit;
    int32_t exitStatus;
    int32_t execUid;
    char *execHome;
    char *execCwd;
    char *execUsername;
    time_t auxTime3;
    jRusage runRusage;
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
    int32_t exitInfo;
    int32_t auxInt7;
    char *auxText0;
    char *chargedSAAP;
    char *execRusage;
    time_t auxTime4;
    int32_t numLoadIdxNames;
    char **loadIdxNames;
    float auxFloat1;
    float apsPriority;
    int32_t auxInt5;
    int32_t numReserveItem;
    reserveItem *reserveItems;
    float apsAdminFactor;
    int32_t reqProcessors;
    int32_t maxReqProcessors;
    time_t auxTime5;
    int32_t numRunHosts;
    char **runHosts;
    time_t runHostsTime;
    int32_t numhRusage;
    struct hRusage *hRusage;
    int32_t maxMem;
    int32_t avgMem;
    time_t forwardTime;
    char *srcCluster;
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
    int64_t forceRunTime;
    char *forceRunUser;
    char *appResReq;
    char *queueResReq;
    char *combinedResReq;
    char *effectiveResReq;
    vxInfo *vxInfoPtr;
    char *outdir;
    int32_t provState;
    int32_t auxInt6;
    char *subcwd;
    int32_t numNetworkAlloc;
    networkAlloc *networkAllocs;
    int32_t numInfoGroups;
    jobInfoGroup *infoGroups;
    // Members the job displays read that the stream does not fill yet (the
    // event-log readers and later replies do): the predicted start time, the
    // exception bits (0x2 overrun, 0x4 underrun, 0x80 idle), the time of the
    // pending resize request (reqProcessors and maxReqProcessors hold its
    // processor range), the remote cluster whose hosts the pending reasons
    // number (-1: the local cluster) with the detail reason text, and the
    // affinity allocation.
    time_t predictStartTime;
    int32_t exceptMask;
    time_t resizeReqTime;
    int32_t pendDetailValue;
    char *detailReason;
    int32_t numAffinityHosts;
    jobAffinityHost *affinityHosts;
};

// The network requirement text of the last record.
extern char *networkReqStringPtr;

// The next record, with the number of records still to come in *more (may
// be null). cond: the header record of the open (its group reply rewrites
// host names), or null. Null with vqberrno: 47 at the end of the stream (or
// 53 when the read timed out), 53 or 67 from the read, 55 (memory), 61 (a
// record that does not decode). A failed read leaves the previous record
// readable and closes the session, as does a record that does not decode.
jobInfoEnt *vqb_readjobinfo_cond(int *more, jobInfoHeadExt *cond);

// vqb_readjobinfo_cond without a header record.
jobInfoEnt *vqb_readjobinfo(int *more);

// Releases everything the reader holds; registered under
// "vqb_readjobinfo_cond". A later read starts afresh.
int free4readjobinfo(void);

// Decodes one packet body of `len` bytes under its header into the record
// (what vqb_readjobinfo_cond does after the read). Null with vqberrno set;
// *sessionOk tells whether the stream may go on.
jobInfoEnt *jobReadDecode_(char *body, u_int len, VQDHeader *hdr, jobInfoHeadExt *cond, bool *sessionOk);

// What a reader keeps beside its returned record from call to call: the
// record, the usage process lists it hands out, the transfer list in the
// record's form and the network requirement text.
struct jobEntStore_ {
    jobInfoEnt ent;
    char netReq[JOBINFO_NETREQ_LEN];
    xferFile *xf;
    int xfHeld;
    int32_t npids;
    pidInfo *pidList;
    int32_t npgids;
    int32_t *pgidList;
    int32_t nthreads;
};

// Fills `e` from a decoded record and its submission request (the record's
// subReq) under the packet's version: defaults of older masters, limits of
// masters below version 5 in kilobytes, the usage through the store's
// lists, the load-index names, host names rewritten by cond's group reply,
// the network requirement text in the store. `columnForm`: the narrower
// rules of the column fetch (batch/core/job_fetch.h). False with vqberrno
// 55 when the load-index name array cannot be had.
bool jobReadFillEntry_(jobInfoReply *r, jobInfoEnt *e, int version, jobInfoHeadExt *cond, jobEntStore_ *st,
                       bool columnForm);
// The number of records the stream still announces: the opened header's job
// count (0 while no query is open), then the flags word of each packet
// received. The openers and both stream readers set it.
void jobReadStreamAnnounces_(unsigned stillToCome);
// After a failed readNextPacket of the session: closes the session and
// gives the batch error to report. While records are still announced that is
// the read's own number (53 for a cut, reset or oversized packet, 47 for the
// end packet); once none are, 47, unless the read timed out.
int jobReadRecvFailure_(void);
// Releases what the store holds and zeroes it.
void jobEntStoreRelease_(jobEntStore_ *st);

// Empties the resource requirement tables at the open of a query.
void jobReadResetCaches_(void);
// Releases the tables.
void jobReadFreeCaches_(void);
