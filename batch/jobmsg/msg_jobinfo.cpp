// The job record of the job-information stream; see batch/jobmsg/msg_jobinfo.h.
//
// Wire order of xdr_jobInfoReply ("from N": read from a header of version N
// on, older records get the default; "N both": coded only from N):
//   jobType, auxText1, auxText2, counter[0..7]   5 both (1, null, null, 0)
//   (jobType 2: the job-group form, and the record ends)
//   job number, jStatus, reasons, subreasons, startTime, endTime, cpuTime,
//   numExHosts, nIdx, numReasons, userId, user
//   loadSched[i], loadStop[i] pairs; reasonTb; execHosts
//   the submission request as one element
//   exitStatus, execUid, execHome, execCwd, execUsername   from 3
//   reserveTime, jobPid                                    from 4
//   auxTime3, runRusage
//   lastEventTime, nextEventTime, timeRemaining, auxTime1  from 5
//   auxShort from 6; jobPriority from 8 (-1)
//   numExternalMsg and per message desc, msgIdx, userId, dataSize, postTime,
//   dataStatus from 8; array index from 8; message user names from 9 (at 8
//   looked up locally)
//   auxInt3 11 both; auxText3 12 both
//   auxInt2, idleFactor, auxInt4 from 13 (0, -1.0, -1)
//   additionalInfo 13 both; execRusage 14 both; auxTime4 15 both
//   numLoadIdxNames and the names from 15
//   auxFloat1, apsPriority, apsAdminFactor 18 both; counter[8..13] 19 both
//   auxInt5, numReserveItem, reserveItems 21 both
//   reqProcessors, maxReqProcessors, auxTime5, runHostsTime, numRunHosts,
//   runHosts from 21
//   chargedSAAP 22 both (older: empty); exitInfo 23 both (older: -1)
//   numhRusage, hRusage 24 both
//   avgMem, maxMem from 26; forwardTime, dstCluster from 26
//   appKeyedText, queueKeyedText, combinedResReq, effectiveResReq from 26
//   (null sent as empty; older: empty)
//   srcJobId low, dstJobId low, srcJobId high, dstJobId high 26 both
//   srcCluster from 26; vxInfo presence word and record from 25
//   outdir from 26 (older: empty); provState, auxInt6 from 26
//   numNetworkAlloc, networkAllocs from 27; numInfoGroups, infoGroups from 27
#include "batch/jobmsg/msg_jobinfo.h"

#include <sys/types.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/runtime/str_util.h"
#include "base/wire/user_identity.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/jobmsg/msg_jobusage.h"
#include "batch/jobmsg/msg_network.h"
#include "batch/objmsg/msg_generic.h"
#include "batch/objmsg/msg_provision.h"
#include "batch/submit/req_size.h"

namespace {

// The name under which fail() logs a step, also when the failing helper was reached through
// another entry point.
const char *const kCodec = "xdr_jobInfoReply";

// The process-wide buffers decoded records point into.
struct ReplyBuffers {
    // Each buffer goes with a capacity counted in entries. The capacity must be 0 whenever the
    // buffer is null, because decoding compares only the capacity before it writes.
    int32_t *reasons = nullptr;
    int32_t reasonCap = 0;
    float *loadSched = nullptr;
    float *loadStop = nullptr;
    int32_t loadCap = 0;
};
// Every decode reuses these buffers, so the reasonTb, loadSched and loadStop of a decoded record
// hold good only until the next decode. A caller that keeps a record longer must copy them.
ReplyBuffers gBuf;

// A field "from version v": written always, read from v on.
bool from(const XDR *xdrs, const VQDHeader *hdr, int v) { return jobmsgCarries_(xdrs, hdr, v) != 0; }
// A field "v both": coded by both sides only from v.
bool both(const VQDHeader *hdr, int v) { return hdr->version >= v; }

// Always returns false, so that a caller can log and leave in one statement.
bool fail(const char *step) {
    jobmsgLogFail_(kCodec, step);
    return false;
}

// Defaults are heap copies, not literals, so that the release routine can free them like decoded
// texts.
bool newEmpty(char **p) {
    *p = strdup("");
    return *p != nullptr;
}

void freeText(char **p) {
    free(*p);
    *p = nullptr;
}

// A name of at most bound - 1 characters into a buffer of `bound` bytes.
bool codeName(XDR *xdrs, char *buf, u_int bound) {
    // xdr_string fills a buffer in place when the pointer it gets is not null. The limit of bound
    // - 1 leaves room for the terminator: a 256-byte buffer takes at most 255 characters.
    char *p = buf;
    if (xdrs->x_op == XDR_DECODE) buf[0] = '\0';
    return xdr_string(xdrs, &p, bound - 1) != 0;
}

// Tolerates a null array and null slots, so it also serves arrays that were only partly filled.
void releaseNames(int32_t *count, char ***names) {
    for (int i = 0; *names != nullptr && i < *count; i++) free((*names)[i]);
    free(*names);
    *names = nullptr;
    *count = 0;
}

// `*count` names in 256-byte buffers. Decoding refuses a count the stream
// cannot carry and on a failure releases what it made (count 0, null).
bool codeHostNamesImpl(XDR *xdrs, int32_t *count, char ***names) {
    if (xdrs->x_op == XDR_DECODE) {
        int32_t n = *count;
        *names = nullptr;
        // A name takes at least its 4-byte length word, so a count of 1000 needs 4000 bytes left
        // in the stream. The check comes before the allocation, so a false count cannot ask for a
        // huge array.
        if (!jobmsgCountFits_(xdrs, n, 4)) {
            *count = 0;
            return fail("xdr_string");
        }
        if (n == 0) return true;
        // One slot more than named: a null entry closes the array.
        *names = static_cast<char **>(calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
        if (*names == nullptr) {
            *count = 0;
            return fail("calloc");
        }
        for (int i = 0; i < n; i++) {
            (*names)[i] = static_cast<char *>(calloc(1, JOBINFO_HOST_LEN));
            if ((*names)[i] == nullptr || !codeName(xdrs, (*names)[i], JOBINFO_HOST_LEN)) {
                const char *step = (*names)[i] == nullptr ? "calloc" : "xdr_string";
                // When the buffer exists but its text could not be read, slot i has to be freed as
                // well. A read failure at i = 2 gives 3, a calloc failure there gives 2.
                int made = (*names)[i] == nullptr ? i : i + 1;
                releaseNames(&made, names);
                *count = 0;
                return fail(step);
            }
        }
        return true;
    }
    for (int i = 0; i < *count; i++)
        if (!codeName(xdrs, (*names)[i], JOBINFO_HOST_LEN)) return fail("xdr_string");
    return true;
}

// `*count` elements of T through its codec; a failed decode releases them.
template <auto Codec, typename T>
bool codeElems(XDR *xdrs, VQDHeader *hdr, int32_t *count, T **arr, uint64_t minBytes) {
    // `*count` must have been coded already. Encoding goes straight to the loop and uses the
    // caller's array; only decoding allocates.
    if (xdrs->x_op == XDR_DECODE) {
        int32_t n = *count;
        *arr = nullptr;
        if (!jobmsgCountFits_(xdrs, n, minBytes)) {
            *count = 0;
            return false;
        }
        if (n == 0) return true;
        *arr = static_cast<T *>(calloc(static_cast<size_t>(n), sizeof(T)));
        if (*arr == nullptr) {
            *count = 0;
            return false;
        }
    }
    for (int i = 0; i < *count; i++) {
        if (!xdr_arrayElement(xdrs, &(*arr)[i], hdr, xdrElemCodecOf<Codec>)) {
            if (xdrs->x_op == XDR_DECODE) {
                // The range includes element i, which may be half decoded. The zeroed array makes
                // that work, provided the codec accepts XDR_FREE on a partial element and on one
                // it has already released itself, as xdr_jobInfoGroup does after a failed decode.
                for (int j = 0; j <= i; j++) xdr_vqdfree(xdrElemCodecOf<Codec>, &(*arr)[j], hdr);
                free(*arr);
                *arr = nullptr;
                *count = 0;
            }
            return false;
        }
    }
    return true;
}

// Each element is released through its own codec with XDR_FREE, so a codec used here has to handle
// that operation. Null and 0 are left behind, which makes a second call do nothing.
template <auto Codec, typename T>
void freeElems(int32_t *count, T **arr, VQDHeader *hdr) {
    for (int i = 0; *arr != nullptr && i < *count; i++) xdr_vqdfree(xdrElemCodecOf<Codec>, &(*arr)[i], hdr);
    free(*arr);
    *arr = nullptr;
    *count = 0;
}

// `upTo` is the number of slots to visit, which during a decode is smaller than numExternalMsg.
// The count is reset here, so callers may pass numExternalMsg itself.
void freeExternalMsgs(jobInfoReply *r, int upTo) {
    for (int i = 0; r->externalMsg != nullptr && i < upTo; i++) {
        if (r->externalMsg[i] == nullptr) continue;
        free(r->externalMsg[i]->desc);
        free(r->externalMsg[i]->userName);
        free(r->externalMsg[i]);
    }
    free(r->externalMsg);
    r->externalMsg = nullptr;
    r->numExternalMsg = 0;
}

// Row 16: the messages without their user names.
bool codeExternalMsgs(XDR *xdrs, jobInfoReply *r) {
    if (!xdr_int(xdrs, &r->numExternalMsg)) return fail("xdr_int");
    const int n = r->numExternalMsg;
    if (xdrs->x_op == XDR_DECODE) {
        r->externalMsg = nullptr;
        // 24 bytes is the least one message takes: the length word of an empty desc and five words
        // for msgIdx, userId, dataSize, postTime and dataStatus.
        if (!jobmsgCountFits_(xdrs, n, 24)) {
            r->numExternalMsg = 0;
            return fail("xdr_int");
        }
        if (n > 0) {
            r->externalMsg =
                static_cast<jobExternalMsgReply **>(calloc(static_cast<size_t>(n), sizeof(void *)));
            if (r->externalMsg == nullptr) {
                r->numExternalMsg = 0;
                return fail("calloc");
            }
        }
    }
    for (int i = 0; i < n; i++) {
        if (xdrs->x_op == XDR_DECODE) {
            // The zeroed message keeps userName null until codeExternalUsers fills it, so freeing
            // the messages in between is harmless.
            r->externalMsg[i] = static_cast<jobExternalMsgReply *>(calloc(1, sizeof(jobExternalMsgReply)));
            if (r->externalMsg[i] == nullptr) {
                // Slot i is still null, so the messages before it are the ones to free; a failed
                // read below has to include slot i.
                freeExternalMsgs(r, i);
                return fail("calloc");
            }
        }
        jobExternalMsgReply *m = r->externalMsg[i];
        if (!xdr_var_string(xdrs, &m->desc) || !xdr_int(xdrs, &m->msgIdx) || !xdr_int(xdrs, &m->userId) ||
            !xdr_long(xdrs, &m->dataSize) || !xdr_time_t(xdrs, &m->postTime) ||
            !xdr_int(xdrs, &m->dataStatus)) {
            if (xdrs->x_op == XDR_DECODE) freeExternalMsgs(r, i + 1);
            return fail("xdr_int | xdr_var_string | xdr_long | xdr_time_t");
        }
    }
    return true;
}

// Row 18: the user names, on the wire from 9, looked up locally at 8.
bool codeExternalUsers(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    // This is a separate pass because the array index travels between the messages and their user
    // names. It relies on the userId values that codeExternalMsgs has read.
    for (int i = 0; i < r->numExternalMsg; i++) {
        jobExternalMsgReply *m = r->externalMsg[i];
        if (xdrs->x_op == XDR_DECODE && hdr->version < EXT_MSG_USERNAME_VERSION) {
            char name[60];
            // A user id that cannot be resolved fails the whole record and drops all its messages,
            // unlike the request codec, which settles for an empty name.
            if (getVQDUserByUid_(static_cast<uid_t>(m->userId), name, sizeof name) < 0 ||
                (m->userName = putstr_(name)) == nullptr) {
                freeExternalMsgs(r, r->numExternalMsg);
                return false;
            }
        } else if (!xdr_var_string(xdrs, &m->userName)) {
            if (xdrs->x_op == XDR_DECODE) freeExternalMsgs(r, r->numExternalMsg);
            return false;
        }
    }
    return true;
}

// The array has exactly as many slots as names, with no closing null entry as the host names have,
// so readers must go by numLoadIdxNames.
bool codeLoadIdxNames(XDR *xdrs, jobInfoReply *r) {
    if (!xdr_int(xdrs, &r->numLoadIdxNames)) return false;
    const int n = r->numLoadIdxNames;
    if (xdrs->x_op == XDR_DECODE) {
        r->loadIdxNames = nullptr;
        if (!jobmsgCountFits_(xdrs, n, 4)) {
            r->numLoadIdxNames = 0;
            return false;
        }
        if (n > 0 && (r->loadIdxNames =
                          static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)))) == nullptr) {
            r->numLoadIdxNames = 0;
            return fail("calloc");
        }
    }
    for (int i = 0; i < n; i++)
        if (!xdr_var_string(xdrs, &r->loadIdxNames[i])) return false;  // kept for the release routine
    return true;
}

// Row 34: entries without a host, named "NULL" or with a negative mem are
// not sent.
bool validUsage(const hRusage &h) { return h.mem >= 0 && h.host != nullptr && strcmp(h.host, "NULL") != 0; }

bool codeHostUsageImpl(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_ENCODE) {
        int n = 0;
        // The count goes out ahead of the entries, so the ones to be sent are counted first, with
        // the same test as in the loop below. Of five entries, one without a host and one with mem
        // -1, the peer is told 3 and gets 3. A null array is sent as 0 whatever numhRusage says.
        for (int i = 0; r->hRusage != nullptr && i < r->numhRusage; i++) n += validUsage(r->hRusage[i]);
        if (!xdr_int(xdrs, &n)) return false;
        for (int i = 0; r->hRusage != nullptr && i < r->numhRusage; i++)
            if (validUsage(r->hRusage[i]) &&
                !xdr_arrayElement(xdrs, &r->hRusage[i], hdr, xdrElemCodecOf<xdr_hRusage>))
                return false;
        return true;
    }
    // numhRusage is coded first because codeElems sizes the array from it.
    return xdr_int(xdrs, &r->numhRusage) && codeElems<xdr_hRusage>(xdrs, hdr, &r->numhRusage, &r->hRusage, 8);
}

bool codeVxInfoImpl(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    // The record is optional, so a word says whether it follows. Encoding writes 1 or 0, and
    // decoding takes any value other than 0 as present.
    int present = r->vxInfoPtr != nullptr ? 1 : 0;
    if (!xdr_int(xdrs, &present)) return false;
    if (xdrs->x_op == XDR_DECODE) {
        // The pointer is set only after the record has decoded completely, so a failure leaves
        // null and never a half-filled record.
        r->vxInfoPtr = nullptr;
        if (present == 0) return true;
        auto *vx = static_cast<vxInfo *>(calloc(1, sizeof(vxInfo)));
        if (vx == nullptr) return false;
        // On a failure the provisioning codec has released the record.
        if (!xdr_vxInfo(xdrs, vx, hdr)) return false;
        r->vxInfoPtr = vx;
        return true;
    }
    return present == 0 || xdr_vxInfo(xdrs, r->vxInfoPtr, hdr);
}

// Two ids sent as both low words, then both high words.
bool codeIdPair(XDR *xdrs, int64_t *a, int64_t *b) {
    // The two ids are interleaved on the wire, so neither can be joined until all four words are
    // in. On a failed decode both ids keep their old values.
    int aLow = 0, aHigh = 0, bLow = 0, bHigh = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        jobId64To32(*a, &aLow, &aHigh);
        jobId64To32(*b, &bLow, &bHigh);
    }
    if (!xdr_int(xdrs, &aLow) || !xdr_int(xdrs, &bLow) || !xdr_int(xdrs, &aHigh) || !xdr_int(xdrs, &bHigh))
        return false;
    if (xdrs->x_op == XDR_DECODE) {
        jobId32To64(a, aLow, aHigh);
        jobId32To64(b, bLow, bHigh);
    }
    return true;
}

// This also runs while encoding for a peer below version 5 and then changes the caller's record.
// With jobType forced to the ordinary job, such a record never takes the job-group form. All the
// counters are cleared, including those coded much later in codeRecord.
bool decodeDefaults1(jobInfoReply *r) {
    r->jobType = JOBINFO_TYPE_JOB;
    r->auxText1 = r->auxText2 = nullptr;
    memset(r->counter, 0, sizeof r->counter);
    return true;
}

// Row 3 up to the submission request (steps 2 to 7 of decoding).
bool codeFixedPart(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr, int *jobNum) {
    // Leaves an empty name if the reads fail before they get to the user.
    if (xdrs->x_op == XDR_DECODE) r->user[0] = '\0';
    if (!xdr_int(xdrs, jobNum) || !xdr_int(xdrs, &r->jStatus) || !xdr_int(xdrs, &r->reasons) ||
        !xdr_int(xdrs, &r->subreasons) || !xdr_time_t(xdrs, &r->startTime) ||
        !xdr_time_t(xdrs, &r->endTime) || !xdr_float(xdrs, &r->cpuTime) || !xdr_int(xdrs, &r->numExHosts) ||
        !xdr_int(xdrs, &r->nIdx) || !xdr_int(xdrs, &r->numReasons) || !xdr_int(xdrs, &r->userId) ||
        !codeName(xdrs, r->user, JOBINFO_USER_LEN)) {
        // The host names have not been read yet, so a count left standing would promise names that
        // execHosts does not hold.
        if (xdrs->x_op == XDR_DECODE) r->numExHosts = 0;
        return fail("xdr_int | xdr_time_t | xdr_float | xdr_string");
    }
    if (xdrs->x_op == XDR_DECODE) {
        // Each threshold pair is 8 bytes, each reason 4.
        if (!jobmsgCountFits_(xdrs, r->nIdx, 8) || !jobmsgCountFits_(xdrs, r->numReasons, 4)) {
            r->numExHosts = r->nIdx = r->numReasons = 0;
            return fail("xdr_int");
        }
        // The buffers only grow: with room for 11 indices, a record of 8 reuses them and one of 12
        // makes them larger.
        if (r->nIdx > gBuf.loadCap &&
            allocLoadIdx(&gBuf.loadSched, &gBuf.loadStop, &gBuf.loadCap, r->nIdx) < 0) {
            r->numExHosts = r->nIdx = r->numReasons = 0;
            return fail("allocLoadIdx");
        }
        // The pointers are taken after the growth step, since that may have moved the buffers.
        // When encoding they are left alone, and the loops below read the caller's own tables.
        r->loadSched = gBuf.loadSched;
        r->loadStop = gBuf.loadStop;
        if (r->numReasons > gBuf.reasonCap) {
            free(gBuf.reasons);
            // The old contents are not needed, so the buffer is replaced instead of resized. Its
            // capacity drops to 0 first, so that a failed calloc does not leave a capacity with
            // nothing behind it.
            gBuf.reasonCap = 0;
            gBuf.reasons =
                static_cast<int32_t *>(calloc(static_cast<size_t>(r->numReasons), sizeof(int32_t)));
            if (gBuf.reasons == nullptr) {
                r->numExHosts = r->numReasons = 0;
                return fail("calloc");
            }
            gBuf.reasonCap = r->numReasons;
        }
        r->reasonTb = gBuf.reasons;
    }
    for (int i = 0; i < r->nIdx; i++)
        if (!xdr_float(xdrs, &r->loadSched[i]) || !xdr_float(xdrs, &r->loadStop[i])) {
            if (xdrs->x_op == XDR_DECODE) r->numExHosts = 0;
            return fail("xdr_float");
        }
    for (int i = 0; i < r->numReasons; i++)
        if (!xdr_int(xdrs, &r->reasonTb[i])) {
            if (xdrs->x_op == XDR_DECODE) r->numExHosts = 0;
            return fail("xdr_int");
        }
    if (!jobInfoHostNames_(xdrs, &r->numExHosts, &r->execHosts)) return false;
    // The submission request is decoded into storage the caller provides, so subReq has to be set
    // beforehand; xdr_jobInfoReply refuses a null one.
    if (!xdr_arrayElement(xdrs, r->subReq, hdr, xdrElemCodecOf<xdr_submitReq>)) {
        // Only the host names are undone here. The tables belong to the shared buffers and stay
        // for the next decode.
        if (xdrs->x_op == XDR_DECODE) releaseNames(&r->numExHosts, &r->execHosts);
        return fail("xdr_arrayElement");
    }
    return true;
}

// The order of the steps is the wire format, so nothing may move and new fields go at the end
// behind a version test. The else branch of a from() test runs only when decoding, because
// encoding always writes such fields. A both() test can be false on either side. Past the fixed
// part, a failed decode leaves most of what it has read in the record for jobInfoReplyRelease_.
bool codeRecord(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    // The number is coded first and the array index only in the version 8 block, so the two are
    // kept apart until both are known.
    int jobNum = 0, arrayIdx = 0;
    if (xdrs->x_op == XDR_ENCODE) jobId64To32(r->jobId, &jobNum, &arrayIdx);
    if (!codeFixedPart(xdrs, r, hdr, &jobNum)) return false;
    const bool dec = xdrs->x_op == XDR_DECODE;

    if (from(xdrs, hdr, 3)) {
        if (!xdr_int(xdrs, &r->exitStatus) || !xdr_int(xdrs, &r->execUid) ||
            !xdr_var_string(xdrs, &r->execHome) || !xdr_var_string(xdrs, &r->execCwd) ||
            !xdr_var_string(xdrs, &r->execUsername))
            return fail("xdr_int | xdr_var_string");
    } else {
        r->exitStatus = 0;
        // A record too old to name the execution user is taken to have run under the submitting
        // user's id.
        r->execUid = r->userId;
        if (!newEmpty(&r->execHome) || !newEmpty(&r->execCwd) || !newEmpty(&r->execUsername))
            return fail("calloc");
    }
    if (from(xdrs, hdr, 4)) {
        if (!xdr_time_t(xdrs, &r->reserveTime) || !xdr_int(xdrs, &r->jobPid))
            return fail("xdr_int | xdr_time_t");
    } else {
        r->reserveTime = 0;
        r->jobPid = 0;
    }
    if (!xdr_time_t(xdrs, &r->auxTime3)) return fail("xdr_time_t");
    if (!xdr_jRusage(xdrs, &r->runRusage, hdr)) return fail("xdr_jRusage");
    if (from(xdrs, hdr, 5)) {
        if (!xdr_time_t(xdrs, &r->lastEventTime) || !xdr_time_t(xdrs, &r->nextEventTime) ||
            !xdr_int(xdrs, &r->timeRemaining) || !xdr_time_t(xdrs, &r->auxTime1))
            return fail("xdr_int | xdr_time_t");
    } else {
        r->lastEventTime = r->nextEventTime = r->auxTime1 = 0;
        r->timeRemaining = 0;
    }
    if (from(xdrs, hdr, 6)) {
        // Goes through a local of exactly the type xdr_u_short takes.
        u_short s = r->auxShort;
        if (!xdr_u_short(xdrs, &s)) return false;
        r->auxShort = s;
    } else {
        r->auxShort = 0;
    }
    if (from(xdrs, hdr, 8)) {
        if (!xdr_int(xdrs, &r->jobPriority)) return fail("xdr_int");
        if (!codeExternalMsgs(xdrs, r)) return false;
        if (!xdr_int(xdrs, &arrayIdx)) return fail("xdr_int");
        if (!codeExternalUsers(xdrs, r, hdr)) return false;
    } else {
        r->jobPriority = -1;
        r->numExternalMsg = 0;
        r->externalMsg = nullptr;
        // Records this old carry no array index, so the id is built from the job number alone.
        arrayIdx = 0;
    }
    if (dec) jobId32To64(&r->jobId, jobNum, arrayIdx);
    // A both() field without an else branch is not touched below its version, so a decoded record
    // keeps whatever the caller had there. jobInfoReplyRelease_ frees texts such as auxText3
    // whatever the version was, so the record should be zeroed before its first decode.
    if (both(hdr, 11) && !xdr_int(xdrs, &r->auxInt3)) return fail("xdr_int");
    if (both(hdr, 12) && !xdr_var_string(xdrs, &r->auxText3)) return false;
    if (from(xdrs, hdr, 13)) {
        if (!xdr_int(xdrs, &r->auxInt2) || !xdr_float(xdrs, &r->idleFactor) || !xdr_int(xdrs, &r->auxInt4))
            return fail("xdr_int | xdr_float");
    } else {
        r->auxInt2 = 0;
        r->idleFactor = -1.0f;
        r->auxInt4 = -1;
    }
    if (both(hdr, 13) && !xdr_var_string(xdrs, &r->additionalInfo)) return false;
    if (both(hdr, 14) && !xdr_var_string(xdrs, &r->execRusage)) return false;
    if (both(hdr, 15) && !xdr_time_t(xdrs, &r->auxTime4)) return fail("xdr_time_t");
    if (from(xdrs, hdr, 15)) {
        if (!codeLoadIdxNames(xdrs, r)) return false;
    } else {
        r->numLoadIdxNames = 0;
        r->loadIdxNames = nullptr;
    }
    if (both(hdr, 18) && (!xdr_float(xdrs, &r->auxFloat1) || !xdr_float(xdrs, &r->apsPriority) ||
                          !xdr_float(xdrs, &r->apsAdminFactor)))
        return fail("xdr_float");
    // Continues the counters of the first row, which ends at index 7. Only these later ones need
    // version 19.
    if (both(hdr, 19)) {
        for (int i = 8; i < JOBINFO_NUM_COUNTERS; i++)
            if (!xdr_int(xdrs, &r->counter[i])) return fail("xdr_int");
    }
    if (both(hdr, 21)) {
        if (!xdr_int(xdrs, &r->auxInt5) || !xdr_int(xdrs, &r->numReserveItem)) return fail("xdr_int");
        // An item takes at least 16 bytes: its own length word, the length word of an empty name,
        // numValues and itemInt.
        if (!codeElems<xdr_reserveItem>(xdrs, hdr, &r->numReserveItem, &r->reserveItems, 16))
            return fail("xdr_arrayElement");
    }
    // The limit is the same as above but the rule differs. Encoding for version 20 leaves the
    // reserve items out and still writes these fields, so the two blocks cannot be merged.
    if (from(xdrs, hdr, 21)) {
        if (!xdr_int(xdrs, &r->reqProcessors) || !xdr_int(xdrs, &r->maxReqProcessors) ||
            !xdr_time_t(xdrs, &r->auxTime5) || !xdr_time_t(xdrs, &r->runHostsTime) ||
            !xdr_int(xdrs, &r->numRunHosts))
            return fail("xdr_int | xdr_time_t");
        // Host names are read into an array sized by numRunHosts, which has to be the last field
        // before them.
        if (!jobInfoHostNames_(xdrs, &r->numRunHosts, &r->runHosts)) return false;
    } else {
        r->reqProcessors = r->maxReqProcessors = 0;
        r->auxTime5 = r->runHostsTime = 0;
        r->numRunHosts = 0;
        r->runHosts = nullptr;
    }
    if (both(hdr, 22)) {
        if (!xdr_var_string(xdrs, &r->chargedSAAP)) return false;
    } else if (dec && !newEmpty(&r->chargedSAAP)) {
        return false;
    }
    if (both(hdr, 23)) {
        if (!xdr_int(xdrs, &r->exitInfo)) return false;
    } else if (dec) {
        r->exitInfo = -1;
    }
    if (both(hdr, 24) && !jobInfoHostUsage_(xdrs, r, hdr)) return false;
    if (from(xdrs, hdr, 26)) {
        if (!xdr_int(xdrs, &r->avgMem) || !xdr_int(xdrs, &r->maxMem) || !xdr_time_t(xdrs, &r->forwardTime) ||
            !xdr_var_string(xdrs, &r->dstCluster) || !xdr_var_string2(xdrs, &r->appKeyedText) ||
            !xdr_var_string2(xdrs, &r->queueKeyedText) || !xdr_var_string2(xdrs, &r->combinedResReq) ||
            !xdr_var_string2(xdrs, &r->effectiveResReq))
            return false;
    } else {
        r->avgMem = r->maxMem = 0;
        if (!newEmpty(&r->appKeyedText) || !newEmpty(&r->queueKeyedText) || !newEmpty(&r->combinedResReq) ||
            !newEmpty(&r->effectiveResReq))
            return false;
    }
    if (both(hdr, 26) && !codeIdPair(xdrs, &r->srcJobId, &r->dstJobId)) return false;
    if (from(xdrs, hdr, 26) && !xdr_var_string(xdrs, &r->srcCluster)) return false;
    // This block follows fields of version 26 though it needs only 25. A version 25 record
    // therefore has the presence word directly after its host usage entries.
    if (from(xdrs, hdr, 25)) {
        if (!jobInfoVxInfo_(xdrs, r, hdr)) return false;
    } else {
        r->vxInfoPtr = nullptr;
    }
    if (from(xdrs, hdr, 26)) {
        if (!xdr_var_string(xdrs, &r->outdir) || !xdr_int(xdrs, &r->provState) || !xdr_int(xdrs, &r->auxInt6))
            return false;
    } else {
        r->provState = r->auxInt6 = 0;
        if (!newEmpty(&r->outdir)) return false;
    }
    if (from(xdrs, hdr, 27)) {
        if (!xdr_int(xdrs, &r->numNetworkAlloc) ||
            !codeElems<xdr_networkAlloc>(xdrs, hdr, &r->numNetworkAlloc, &r->networkAllocs, 8) ||
            !xdr_int(xdrs, &r->numInfoGroups) ||
            !codeElems<xdr_jobInfoGroup>(xdrs, hdr, &r->numInfoGroups, &r->infoGroups, 16))
            return fail("xdr_arrayElement");
    } else {
        r->numNetworkAlloc = r->numInfoGroups = 0;
        r->networkAllocs = nullptr;
        r->infoGroups = nullptr;
    }
    return true;
}

// Releases only part of a record: the shared buffers, the cluster names, host usage, vxInfo,
// network allocations and groups. The other texts, the host names, the messages and the reserve
// items are left to jobInfoReplyRelease_, which may run afterwards because everything freed here
// is nulled.
bool_t freeRecord(jobInfoReply *r, VQDHeader *hdr) {
    // The buffers belong to the process, so freeing one record also ends the tables of any other
    // decoded record that points into them.
    free(gBuf.loadSched);
    free(gBuf.loadStop);
    gBuf.loadSched = gBuf.loadStop = nullptr;
    gBuf.loadCap = 0;
    // Tables the record owns itself are merely unlinked here. For such a record
    // jobInfoReplyFreeTables_ has to run first.
    r->loadSched = r->loadStop = nullptr;
    free(gBuf.reasons);
    gBuf.reasons = nullptr;
    gBuf.reasonCap = 0;
    r->reasonTb = nullptr;
    freeText(&r->dstCluster);
    freeText(&r->srcCluster);
    freeHostRusage(r->numhRusage, &r->hRusage);
    // freeHostRusage gets the count by value, so it is reset here.
    r->numhRusage = 0;
    freeVxInfo(r->vxInfoPtr);
    r->vxInfoPtr = nullptr;
    freeElems<xdr_networkAlloc>(&r->numNetworkAlloc, &r->networkAllocs, hdr);
    freeElems<xdr_jobInfoGroup>(&r->numInfoGroups, &r->infoGroups, hdr);
    return TRUE;
}

}  // namespace

// Frees every message with its texts and sets the count to 0, so calling it again does nothing.
void jobInfoReplyFreeExtMsgs_(jobInfoReply *reply) { freeExternalMsgs(reply, reply->numExternalMsg); }

bool_t jobInfoHostNames_(XDR *xdrs, int32_t *count, char ***names) {
    return codeHostNamesImpl(xdrs, count, names) ? TRUE : FALSE;
}

bool_t jobInfoHostUsage_(XDR *xdrs, jobInfoReply *reply, VQDHeader *hdr) {
    return codeHostUsageImpl(xdrs, reply, hdr) ? TRUE : FALSE;
}

bool_t jobInfoVxInfo_(XDR *xdrs, jobInfoReply *reply, VQDHeader *hdr) {
    return codeVxInfoImpl(xdrs, reply, hdr) ? TRUE : FALSE;
}

bool_t xdr_jobInfoReply(XDR *xdrs, jobInfoReply *reply, VQDHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr || hdr == nullptr) return FALSE;
    // Freeing is handled before the checks on user and subReq, so a record without that storage
    // can still be freed. It also comes before jobType is looked at, so XDR_FREE never reaches the
    // job-group form from here.
    if (xdrs->x_op == XDR_FREE) return freeRecord(reply, hdr);
    if (reply->user == nullptr || reply->subReq == nullptr) return FALSE;
    // Row 1 travels both ways from 5 only; below it both sides keep its
    // defaults in the record.
    if (both(hdr, 5)) {
        if (!xdr_int(xdrs, &reply->jobType) || !xdr_var_string(xdrs, &reply->auxText1) ||
            !xdr_var_string(xdrs, &reply->auxText2))
            return fail("xdr_int | xdr_var_string");
        for (int i = 0; i < 8; i++)
            if (!xdr_int(xdrs, &reply->counter[i])) return fail("xdr_int");
    } else {
        decodeDefaults1(reply);
    }
    // jobType is known on both sides by now, so encoder and decoder take the same branch.
    if (reply->jobType == JOBINFO_TYPE_JGRP) return xdr_jgrpInfoReply(xdrs, reply, hdr);
    return codeRecord(xdrs, reply, hdr) ? TRUE : FALSE;
}

// Shares the record type with the ordinary form but has its own field order: auxTime1 comes
// between startTime and endTime, and the later times need no version test. The name, queue and
// group texts live in subReq, which the caller provides.
bool_t xdr_jgrpInfoReply(XDR *xdrs, jobInfoReply *r, VQDHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr || r->user == nullptr || r->subReq == nullptr)
        return FALSE;
    submitReq *req = r->subReq;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&req->jobName);
        freeText(&req->queue);
        freeText(&req->jobGroup);
        freeText(&r->srcCluster);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        r->user[0] = '\0';
        // Old texts are freed first, so one subReq can serve record after record. Its pointers
        // must be null or heap-owned the first time.
        freeText(&req->jobName);
        freeText(&req->queue);
        freeText(&req->jobGroup);
    }
    int jobNum = 0, arrayIdx = 0;
    if (xdrs->x_op == XDR_ENCODE) jobId64To32(r->jobId, &jobNum, &arrayIdx);
    if (!xdr_int(xdrs, &jobNum) || !xdr_int(xdrs, &r->jStatus) || !xdr_int(xdrs, &r->reasons) ||
        !xdr_int(xdrs, &r->subreasons) || !xdr_time_t(xdrs, &r->startTime) ||
        !xdr_time_t(xdrs, &r->auxTime1) || !xdr_time_t(xdrs, &r->endTime) ||
        !xdr_time_t(xdrs, &r->lastEventTime) || !xdr_time_t(xdrs, &r->nextEventTime) ||
        !xdr_int(xdrs, &r->timeRemaining) || !xdr_float(xdrs, &r->cpuTime) ||
        !xdr_int(xdrs, &r->numExHosts) || !xdr_int(xdrs, &r->userId) ||
        !codeName(xdrs, r->user, JOBINFO_USER_LEN))
        return FALSE;
    // The encoder sends its count, but the decoded value is dropped, so that cleanup does not go
    // looking for names.
    if (xdrs->x_op == XDR_DECODE) {
        // No names follow in this form.
        r->numExHosts = 0;
        r->execHosts = nullptr;
    }
    // Records that come through xdr_jobInfoReply have version 5 or later here, because older ones
    // never get jobType 2. The test matters to direct callers.
    if (from(xdrs, hdr, 5) &&
        (!xdr_var_string(xdrs, &req->jobName) || !xdr_var_string(xdrs, &req->queue) ||
         !xdr_time_t(xdrs, &req->submitTime) || !xdr_var_string(xdrs, &req->jobGroup))) {
        // Some of the texts may have been read before the failure, so all three are released.
        if (xdrs->x_op == XDR_DECODE) {
            freeText(&req->jobName);
            freeText(&req->queue);
            freeText(&req->jobGroup);
        }
        return FALSE;
    }
    // The index is version-gated inside this helper, and the id is joined after it, as the number
    // alone is not enough for an array element.
    if (!xdr_jobIndex_(xdrs, &arrayIdx, hdr)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&r->jobId, jobNum, arrayIdx);
    if (both(hdr, 26) && !codeIdPair(xdrs, &r->srcJobId, &r->dstJobId)) return FALSE;
    if (from(xdrs, hdr, 26) && !xdr_var_string(xdrs, &r->srcCluster)) {
        if (xdrs->x_op == XDR_DECODE) freeText(&r->srcCluster);
        return FALSE;
    }
    return TRUE;
}

// Decoding frees the old values array, so an item must be zeroed or decoded earlier, as the calloc
// in codeElems ensures.
bool_t xdr_reserveItem(XDR *xdrs, reserveItem *item, VQDHeader *hdr) {
    if (xdrs == nullptr || item == nullptr || hdr == nullptr) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&item->resName);
        free(item->values);
        item->values = nullptr;
        item->numValues = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        free(item->values);
        item->values = nullptr;
    }
    // A client below version 26 is sent "slot" for "slots". The version asked for is the one
    // getHbdClientHdrVersion_ gives, not hdr->version. The name is cut in place, so it must be
    // writable, and the record itself reads "slot" from then on.
    if (xdrs->x_op == XDR_ENCODE && item->resName != nullptr && getHbdClientHdrVersion_() < 26 &&
        strcmp(item->resName, "slots") == 0)
        item->resName[4] = '\0';
    if (!xdr_var_string(xdrs, &item->resName) || !xdr_int(xdrs, &item->numValues) ||
        !xdr_int(xdrs, &item->itemInt))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // Each value is a 4-byte float on the wire, so 6 values need 24 bytes left in the stream.
        if (!jobmsgCountFits_(xdrs, item->numValues, 4)) {
            item->numValues = 0;
            return FALSE;
        }
        if (item->numValues > 0) {
            item->values = static_cast<float *>(calloc(static_cast<size_t>(item->numValues), sizeof(float)));
            if (item->values == nullptr) {
                item->numValues = 0;
                return FALSE;
            }
        }
    }
    // A failure here leaves the name and values in the item; codeElems then releases them through
    // XDR_FREE.
    for (int i = 0; i < item->numValues; i++)
        if (!xdr_float(xdrs, &item->values[i])) return FALSE;
    return TRUE;
}

// Estimates the encoding buffer. The size of the struct plus a constant stands in for the fixed
// fields, and everything of variable length is added on top. A new variable field in codeRecord
// needs a term here too. The record is passed by value, but its pointers still lead to the
// caller's data.
int jobInfoReplyXdrBufLen(jobInfoReply r) {
    // Sizes are summed in 64 bits, so that large counts cannot overflow before the limit at the
    // end is applied.
    auto S = [](const char *s) -> int64_t { return xdrsize_string_(s); };
    int64_t len = static_cast<int64_t>(sizeof(jobInfoReply)) + 44;
    // A host name takes at most 260 bytes: a length word and 256 characters. With 2 reasons, 3
    // hosts and 11 load indices this adds 8 + 780 + 88 = 876.
    len += 4LL * r.numReasons + 260LL * r.numExHosts + 8LL * r.nIdx;
    len += S(r.execUsername) + S(r.execHome) + S(r.execCwd) + S(r.auxText1) + S(r.auxText2);
    len += xdrsize_jRusage2(&r.runRusage);
    if (r.subReq != nullptr) len += xdrSubReqSize(r.subReq) + xdrsize_afsTokens(&r.subReq->afsTokens);
    for (int i = 0; r.externalMsg != nullptr && i < r.numExternalMsg; i++) {
        len += static_cast<int64_t>(sizeof(jobExternalMsgReply));
        if (r.externalMsg[i] != nullptr) len += S(r.externalMsg[i]->userName) + S(r.externalMsg[i]->desc);
    }
    len += 4 + S(r.auxText3) + S(r.additionalInfo) + S(r.execRusage);
    for (int i = 0; r.loadIdxNames != nullptr && i < r.numLoadIdxNames; i++) len += S(r.loadIdxNames[i]);
    for (int i = 0; r.reserveItems != nullptr && i < r.numReserveItem; i++)
        len += S(r.reserveItems[i].resName) + 4LL * r.reserveItems[i].numValues + 8;
    len += 260LL * r.numRunHosts + S(r.chargedSAAP) + 4;
    for (int i = 0; r.hRusage != nullptr && i < r.numhRusage; i++) {
        const hRusage &h = r.hRusage[i];
        // Rounding down and adding 8 covers the length word and the padding of the host name.
        // Length 10 gives 8 + 8 = 16, which is 4 + 12 on the wire; length 8 also gives 16, where
        // 12 would do.
        len += 56 + static_cast<int64_t>((h.host != nullptr ? strlen(h.host) : 0) & ~static_cast<size_t>(3)) +
               8 + xdrsize_PKVPs(&h.extendInfo);
    }
    len += xdrsize_vxInfo(r.vxInfoPtr);
    len += S(r.dstCluster) + S(r.appKeyedText) + S(r.queueKeyedText) + S(r.combinedResReq) +
           S(r.effectiveResReq) + S(r.srcCluster) + S(r.outdir) + 4;
    for (int i = 0; r.networkAllocs != nullptr && i < r.numNetworkAlloc; i++)
        len += S(r.networkAllocs[i].networkId) + 8;
    len += 4;
    for (int i = 0; r.infoGroups != nullptr && i < r.numInfoGroups; i++) {
        const jobInfoGroup &g = r.infoGroups[i];
        len += S(g.name) + 4 + 4LL * g.numItems;
        for (int j = 0; g.items != nullptr && j < g.numItems; j++) len += S(g.items[j].name) + 32;
    }
    len += 4LL * r.numInfoGroups;
    // The limit is the largest multiple of 4 that an int holds, in keeping with the 4-byte units
    // of XDR.
    return len > 0x7fffffff ? 0x7ffffffc : static_cast<int>(len);
}

// Releases what a decode allocated in the record, whatever version it came from. The user buffer,
// subReq and the three tables are not touched; the tables are for jobInfoReplyFreeTables_.
// Pointers and counts are cleared on the way, so this also works after a failed decode.
void jobInfoReplyRelease_(jobInfoReply *r) {
    // The element codecs refuse a null header even when freeing, so a local one is made up for
    // them.
    VQDHeader hdr{};
    hdr.version = 27;
    releaseNames(&r->numExHosts, &r->execHosts);
    releaseNames(&r->numRunHosts, &r->runHosts);
    releaseNames(&r->numLoadIdxNames, &r->loadIdxNames);
    freeElems<xdr_networkAlloc>(&r->numNetworkAlloc, &r->networkAllocs, &hdr);
    freeVxInfo(r->vxInfoPtr);
    r->vxInfoPtr = nullptr;
    for (char **p :
         {&r->execHome, &r->execCwd, &r->execUsername, &r->auxText1, &r->auxText2, &r->auxText3,
          &r->chargedSAAP, &r->srcCluster, &r->dstCluster, &r->additionalInfo, &r->execRusage,
          &r->appKeyedText, &r->queueKeyedText, &r->combinedResReq, &r->effectiveResReq, &r->outdir})
        freeText(p);
    freeExternalMsgs(r, r->numExternalMsg);
    freeElems<xdr_reserveItem>(&r->numReserveItem, &r->reserveItems, &hdr);
    freeHostRusage(r->numhRusage, &r->hRusage);
    r->numhRusage = 0;
    freeElems<xdr_jobInfoGroup>(&r->numInfoGroups, &r->infoGroups, &hdr);
    // These two arrays are freed directly, and their counts are cleared with them so that no loop
    // runs over a null array.
    free(r->runRusage.pidInfo);
    free(r->runRusage.pgid);
    r->runRusage.pidInfo = nullptr;
    r->runRusage.pgid = nullptr;
    r->runRusage.npids = r->runRusage.npgids = 0;
}

// Decoded records that still point into the buffers must not have their tables read after this.
// Resetting the capacities along with the pointers makes the next decode allocate afresh.
void jobInfoReplyCleanup_(void) {
    free(gBuf.reasons);
    free(gBuf.loadSched);
    free(gBuf.loadStop);
    gBuf = ReplyBuffers{};
}

void jobInfoReplyFreeTables_(jobInfoReply *r) {
    if (r == nullptr) return;
    // A table equal to the shared buffer is only borrowed, and any other is taken to be the
    // record's own. The comparison is with the buffers as they are now, so this has to run before
    // jobInfoReplyCleanup_ and before a later decode replaces them; otherwise a borrowed pointer
    // would be freed a second time.
    if (r->reasonTb != gBuf.reasons) free(r->reasonTb);
    if (r->loadSched != gBuf.loadSched) free(r->loadSched);
    if (r->loadStop != gBuf.loadStop) free(r->loadStop);
    r->reasonTb = nullptr;
    r->loadSched = nullptr;
    r->loadStop = nullptr;
    // The counts go to 0 with the tables, so a later encode of the record does not loop over null
    // pointers.
    r->numReasons = 0;
    r->nIdx = 0;
}
