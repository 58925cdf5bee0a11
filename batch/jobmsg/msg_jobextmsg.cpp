// External job messages; see batch/jobmsg/msg_jobextmsg.h.
#include "batch/jobmsg/msg_jobextmsg.h"

#include <sys/types.h>

#include <cstdlib>
#include <cstring>

#include "base/wire/user_identity.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// Room of a user name looked up for an old message.
constexpr int kUserNameLen = 60;

void release(char **text) {
    free(*text);
    *text = nullptr;
}

// userName: on the wire from version 9 (and always when encoding); an older
// message gets the name of the user id. With `mustFind`, a failed look-up
// fails; otherwise it gives the empty text.
bool_t codeUserName(XDR *xdrs, char **userName, int32_t userId, VQDHeader *hdr, bool mustFind) {
    // The encoder sends the name whatever version the header has, so only a decode gets past this
    // line. By then the caller must have read userId, because the look-up depends on it.
    if (jobmsgCarries_(xdrs, hdr, EXT_MSG_USERNAME_VERSION)) return xdr_var_string(xdrs, userName);
    char name[kUserNameLen] = "";
    if (getVQDUserByUid_(static_cast<uid_t>(userId), name, sizeof name) != 0) {
        if (mustFind) return FALSE;
        name[0] = '\0';
    }
    *userName = strdup(name);
    // The record needs a heap copy of its own, since the buffer ends with this call. Running out
    // of memory fails even without `mustFind`.
    return *userName != nullptr;
}

}  // namespace

// Old texts are freed before anything is read, so the three pointers must be null or heap-owned
// when a decode starts. A zeroed record or one decoded earlier will do. A failed decode leaves
// what it has read in the record, for a later XDR_FREE or decode to release.
bool_t xdr_jobExternalMsgReq(XDR *xdrs, jobExternalMsgReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE || xdrs->x_op == XDR_DECODE) {
        release(&req->jobName);
        release(&req->userName);
        release(&req->desc);
        if (xdrs->x_op == XDR_FREE) return TRUE;
    }
    int num = 0;
    int idx = 0;
    jobId64To32(req->jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &req->options) || !xdr_var_string(xdrs, &req->jobName) ||
        !xdr_int(xdrs, &req->msgIdx) || !xdr_var_string(xdrs, &req->desc) || !xdr_int(xdrs, &req->userId) ||
        !xdr_long(xdrs, &req->dataSize) || !xdr_time_t(xdrs, &req->postTime) ||
        !xdr_jobIndex_(xdrs, &idx, hdr))
        return FALSE;
    if (!codeUserName(xdrs, &req->userName, req->userId, hdr, false)) return FALSE;
    // The job number is the first word and the index comes after postTime, so the 64-bit id can be
    // joined only here. A failed decode leaves jobId as it was.
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&req->jobId, num, idx);
    return TRUE;
}

// The fixed fields are covered by the constant and only the texts are measured, so a new field has
// to be added here as well as in the codec.
int xdrsize_jobExternalMsgReq(const jobExternalMsgReq *req) {
    if (req == nullptr) return 0;
    return 36 + xdrsize_string_(req->jobName) + xdrsize_string_(req->desc) + xdrsize_string_(req->userName);
}

bool_t xdr_jobExternalMsgReply(XDR *xdrs, jobExternalMsgReply *reply, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE || xdrs->x_op == XDR_DECODE) {
        release(&reply->userName);
        release(&reply->desc);
        if (xdrs->x_op == XDR_FREE) return TRUE;
    }
    int num = 0;
    int idx = 0;
    jobId64To32(reply->jobId, &num, &idx);
    if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &reply->msgIdx) || !xdr_var_string(xdrs, &reply->desc) ||
        !xdr_int(xdrs, &reply->userId) || !xdr_long(xdrs, &reply->dataSize) ||
        !xdr_time_t(xdrs, &reply->postTime) || !xdr_int(xdrs, &reply->dataStatus) ||
        !xdr_jobIndex_(xdrs, &idx, hdr))
        return FALSE;
    // userId has been read by now, as the look-up for an older reply requires.
    if (!codeUserName(xdrs, &reply->userName, reply->userId, hdr, true)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&reply->jobId, num, idx);
    return TRUE;
}

int xdrsize_jobExternalMsgReply(const jobExternalMsgReply *reply) {
    if (reply == nullptr) return 0;
    return 36 + xdrsize_string_(reply->desc) + xdrsize_string_(reply->userName);
}
