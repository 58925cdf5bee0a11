// The submission request: the wire form of one job submission (request code
// 1), of a pack of submissions (code 134) and of a modification, with the
// id-keyed string set that carries long values and the file-transfer
// entries. Job records of the job-information stream embed the same form.
//
// Long values: nine fields (jobName, command, inFile, outFile, errFile,
// chkpntDir, cwd, inFileSpool, commandSpool) of 256 characters or more, and
// a userGroup of 60 or more, travel as the empty text in place plus an entry
// of the request's set (at most 30 entries), keyed by the field's id; the set
// also carries jobDescription (always) and the submission extension pairs.
// Peers older than version 17 carry no set, so long values do not reach them.
//
// Decoding into a record: the record holds eleven text buffers that the
// caller supplies from the heap (at least 256 bytes each; see
// SUBMITREQ_BUF_LEN), which a decode fills in place. A long value arriving
// through the set releases its buffer and puts an allocated text of at least
// 257 bytes in its place, which serves as the buffer from then on. Every
// other text, list and array a decode makes belongs to the record: the next
// decode into the same record and the free direction release them, except
// the transfer entries, the AFS tokens and the forwarded ticket, which their
// owner releases (freeSubmitReqTransfers_ and the base routines).
//
// Set entries from a peer are checked: a transfer index outside the list, an
// entry longer than SUBMITREQ_SETENTRY_MAX or more than 30 entries fail the
// decode with batch error 61.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"
#include "base/wire/xdr_usage.h"
#include "batch/core/network_req.h"
#include "batch/core/submit_ext.h"
#include "batch/jobmsg/msg_requeue.h"

// Number of resource limits.
#define VQB_RLIM_NLIMITS 12

// Room of the buffers a decode fills in place, and of chkpntDir when the
// job reader supplies it.
#define SUBMITREQ_BUF_LEN 256
#define SUBMITREQ_CHKPNTDIR_LEN 4096
// Longest text written in place by the long-capable fields.
#define SUBMITREQ_LONG_BOUND 256
#define SUBMITREQ_USERGROUP_BOUND 60
// Longest set entry a decode accepts for a transfer name or chkpntDir.
#define SUBMITREQ_SETENTRY_MAX 4095

// Bits of the option words the codecs read or set.
#define SUB3_RESIZE_NOTIFY 0x80000
#define SUB3_JOB_DESCRIPTION 0x2000000
#define SUB3_BULK_SUBMIT 0x100000
#define SUB4_NETWORK 0x200

// Ids of the set entries.
enum submitReqSetId {
    SUBSET_IN_FILE = 1,
    SUBSET_OUT_FILE = 2,
    SUBSET_ERR_FILE = 3,
    SUBSET_CWD = 4,
    SUBSET_XF_SUBFN = 8,
    SUBSET_XF_EXECFN = 9,
    SUBSET_COMMAND = 10,
    SUBSET_JOB_NAME = 11,
    SUBSET_IN_FILE_SPOOL = 12,
    SUBSET_COMMAND_SPOOL = 13,
    SUBSET_CHKPNT_DIR = 22,
    SUBSET_USER_GROUP = 23,
    SUBSET_JOB_DESCRIPTION = 24,
};

// Transfer directions of xFile.options.
#define XF_OP_SUB2EXEC 1          // ">"
#define XF_OP_EXEC2SUB 2          // "<"
#define XF_OP_BOTH 3              // "<>" and "><"
#define XF_OP_EXEC2SUB_APPEND 10  // "<<"

struct xFile {
    char *subFn;   // name on the submission host
    char *execFn;  // name on the execution host
    int32_t options;
};

struct submitReq {
    uint32_t options;
    int32_t options2;
    int32_t options3;
    char *jobName;
    char *queue;
    int32_t numAskedHosts;
    char **askedHosts;
    char *resReq;
    int32_t rLimits[VQB_RLIM_NLIMITS];
    char *hostSpec;  // buffer
    int32_t numProcessors;
    char *dependCond;
    char *timeEvent;
    time_t beginTime;
    time_t termTime;
    int32_t sigValue;
    char *subHomeDir;  // buffer
    char *inFile;      // buffer
    char *outFile;     // buffer
    char *errFile;     // buffer
    char *command;
    char *inFileSpool;   // buffer
    char *commandSpool;  // buffer
    time_t chkpntPeriod;
    char *chkpntDir;  // buffer
    int32_t restartPid;
    int32_t nxf;
    xFile *xf;
    char *jobFile;   // buffer
    char *fromHost;  // buffer
    time_t submitTime;
    int32_t umask;
    char *cwd;  // buffer
    struct afsTokens afsTokens;
    char *preExecCmd;
    char *mailUser;
    char *projectName;
    int32_t tiosPort;
    int32_t maxNumProcessors;
    char *loginShell;
    char *schedHostType;
    char *userGroup;
    char *exceptList;
    int32_t userPriority;
    char *rsvId;
    char *extsched;
    char *warningAction;
    int32_t warningTimePeriod;
    char *jobGroup;
    char *sla;
    char *licenseProject;
    char *app;
    char *apsString;
    lenData jobFileData;
    char *postExecCmd;
    int32_t runtimeEstimation;
    char *requeueEValues;
    struct requeue requeue;
    int32_t initChkpntPeriod;
    int32_t migThreshold;
    char *notifyCmd;
    char *jobDescription;
    submit_ext *submitExt;
    int32_t options4;
    int32_t numAskedClusters;
    char **askedClusters;
    char *flow_id;
    lenData userTgt;
    char *subcwd;
    char *outdir;
    char *vcTmpls;
    char *vcVmActions;
    networkReq network;
};

struct packSubmitReq {
    int32_t numReqs;
    submitReq **reqs;
};

struct modifyReq {
    int64_t jobId;
    char *jobIdStr;
    int32_t delOptions;
    int32_t delOptions2;
    int32_t delOptions3;
    int32_t delOptions4;
    struct submitReq submitReq;
};

// What xdr_xFile is given beside each entry.
struct xFileContext {
    int index;          // the entry's place in the request's xf array
    VarStringSet *set;  // the request's set
};

// The whole request in the field order of its protocol version (see the .cpp
// for the table). Returns TRUE or FALSE; failures are logged.
bool_t xdr_submitReq(XDR *xdrs, submitReq *req, VQDHeader *hdr);

// jobName, queue, fromHost (an allocated text here) and submitTime. Decoding
// and freeing first release the three texts.
bool_t xdr_submitReq_short(XDR *xdrs, submitReq *req);

// numReqs, then each request as an element. Decoding allocates reqs, the
// records and their buffers; a failure releases them all (batch error 55 for
// memory). Freeing runs the request's free direction over every record and
// then releases the pack record itself (which must come from the heap); the
// records, their buffers and the reqs array stay with the caller
// (freePackSubmitReqRecords_).
bool_t xdr_packSubmitReq(XDR *xdrs, packSubmitReq *pack, VQDHeader *hdr);

// Job number, delOptions, the request as an element, jobIdStr (from version
// 6 both ways; an older message gets the text of the job id), delOptions2
// (version 8 both ways), array index (from 8), delOptions3 (17 both ways),
// delOptions4 (from 25).
bool_t xdr_modifyReq(XDR *xdrs, modifyReq *req, VQDHeader *hdr);

// A long-capable field with bound 256 (SUBMITREQ_LONG_BOUND). Encoding
// writes a shorter value in place, a longer one as the empty text plus the
// set entry (id, value); FALSE when the set is full. Decoding reads a text of
// at most 255 characters into the buffer `value`.
bool_t xdr_longer_string(XDR *xdrs, char *value, VarStringSet *set, int id);
// The same with the caller's bound.
bool_t xdr_longer_stringNew(XDR *xdrs, char *value, VarStringSet *set, int id, int bound);

// One transfer entry (an element codec; `ctx` is an xFileContext).
bool_t xdr_xFile(XDR *xdrs, void *xf, VQDHeader *hdr, void *ctx);

// Room the request's set may need: 968, plus the text estimate of each of
// cwd, inFile, errFile and outFile that has 255 characters or more.
int xdrIdVarStrSubSize(const submitReq *req);

// 0 for a null list; otherwise 4 per key plus the text estimate of each
// value, the sum with its two low bits cleared, plus 4.
int xdrsize_submit_ext(const submit_ext *ext);

// Gives the record its eleven buffers (SUBMITREQ_BUF_LEN bytes, chkpntDir
// SUBMITREQ_CHKPNTDIR_LEN), each only where none is set. 0, or -1 when memory
// runs out (what was allocated stays for freeSubmitReqBuffers_).
int allocSubmitReqBuffers_(submitReq *req);
// Releases the eleven buffers and nulls them.
void freeSubmitReqBuffers_(submitReq *req);
// Releases the transfer entries' names and array (nxf 0), the AFS tokens and
// the forwarded ticket: what a decoded record holds that the free direction
// leaves to its owner.
void freeSubmitReqTransfers_(submitReq *req);
// Runs the free direction over every record of a decoded pack, releases
// their transfers, buffers and the records, and the reqs array (numReqs 0).
void freePackSubmitReqRecords_(packSubmitReq *pack, VQDHeader *hdr);
