// Job status-update messages; see batch/jobmsg/msg_status_update.h.
#include "batch/jobmsg/msg_status_update.h"

#include <cstdlib>

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_codec.h"

namespace {

// Smallest wire form of one element of each list, length word included.
constexpr uint64_t kStatusElemBytes = 4 + 4;
// The parts are the length word, the id's two words with flags, four empty texts with the value,
// the status count and an empty progress text: 44 bytes.
constexpr uint64_t kReqElemBytes = 4 + 12 + 20 + 4 + 4;
// Each acknowledgement takes at least 12 bytes, namely its length word, the code and an empty
// text, which makes 4 + 8 + 36 = 48 bytes per reply.
constexpr uint64_t kReplyElemBytes = 4 + 8 + QLY_UPDATE_ACKS * 12;

bool_t text(XDR *xdrs, char **t) { return xdr_VAR_stringA(xdrs, t); }

// A count, then that many records, each an element. Decoding refuses a count
// the stream cannot carry, allocates the array zero-filled and keeps count
// and array together when an element fails. Freeing runs the codec over
// every element and leaves the array to its owner.
template <auto Codec, typename T>
bool_t codeList(XDR *xdrs, VQDHeader *hdr, int32_t *count, T **arr, uint64_t minBytes) {
    if (xdrs->x_op == XDR_FREE) {
        // The codec is called directly here, not through xdr_arrayElement, since freeing has no
        // length word to handle. The count is left alone because the owner still needs it to walk
        // the array.
        for (int32_t i = 0; *arr != nullptr && i < *count; i++) Codec(xdrs, &(*arr)[i], hdr);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) *arr = nullptr;
    if (!xdr_int(xdrs, count)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        // minBytes must not exceed the true smallest element, or valid short messages would be
        // refused. A count of 2 with 44-byte elements needs 88 bytes.
        if (!jobmsgCountFits_(xdrs, *count, minBytes)) {
            *count = 0;
            return FALSE;
        }
        // A count of 0 allocates nothing and leaves the array null.
        if (*count > 0 &&
            (*arr = static_cast<T *>(calloc(static_cast<size_t>(*count), sizeof(T)))) == nullptr) {
            *count = 0;
            return FALSE;
        }
    } else if (*count > 0 && *arr == nullptr) {
        return FALSE;
    }
    // A decode that stops at element i leaves the later ones zero-filled, so the owner can still
    // run the free routines over the full count.
    for (int32_t i = 0; i < *count; i++)
        if (!xdr_arrayElement(xdrs, &(*arr)[i], hdr, xdrElemCodecOf<Codec>)) return FALSE;
    return TRUE;
}

// Adds four bytes per element for the length word that xdr_arrayElement puts in front. A null
// array counts as empty whatever n says.
template <typename T, int (*Size)(const T *)>
int listSize(int32_t n, const T *arr) {
    int size = 0;
    for (int32_t i = 0; arr != nullptr && i < n; i++) size += Size(&arr[i]) + 4;
    return size;
}

}  // namespace

bool_t xdr_qlyJobInfo(XDR *xdrs, qlyJobInfo *info, VQDHeader *) {
    return text(xdrs, &info->text1) && xdr_int(xdrs, &info->value) && text(xdrs, &info->text2) &&
           text(xdrs, &info->text3) && text(xdrs, &info->text4);
}

int xdrsize_qlyJobInfo(const qlyJobInfo *info) {
    return xdrsize_string_(info->text1) + 4 + xdrsize_string_(info->text2) + xdrsize_string_(info->text3) +
           xdrsize_string_(info->text4);
}

bool_t xdr_qlyJobStatus(XDR *xdrs, qlyJobStatus *st, VQDHeader *) { return text(xdrs, &st->text); }
int xdrsize_qlyJobStatus(const qlyJobStatus *st) { return xdrsize_string_(st->text); }
bool_t xdr_qlyJobProgress(XDR *xdrs, qlyJobProgress *pr, VQDHeader *) { return text(xdrs, &pr->text); }
int xdrsize_qlyJobProgress(const qlyJobProgress *pr) { return xdrsize_string_(pr->text); }

bool_t xdr_qlyJobStatusUpdateReq(XDR *xdrs, qlyJobStatusUpdateReq *req, VQDHeader *hdr) {
    // Clears the whole record, including a statusList from an earlier decode, so the owner must
    // have freed that one before.
    if (xdrs->x_op == XDR_DECODE) *req = qlyJobStatusUpdateReq{};
    // The id is joined last on decode: codeJobId reads both words first.
    return xdr_jobIdWords_(xdrs, &req->jobId) && xdr_int(xdrs, &req->flags) &&
           xdr_qlyJobInfo(xdrs, &req->jobInfo, hdr) &&
           codeList<xdr_qlyJobStatus>(xdrs, hdr, &req->numStatus, &req->statusList, kStatusElemBytes) &&
           xdr_qlyJobProgress(xdrs, &req->progress, hdr);
}

int xdrsize_qlyJobStatusUpdateReq(const qlyJobStatusUpdateReq *req) {
    // The 16 covers the fixed words: eight for the job id, four for flags and four for numStatus.
    return xdrsize_qlyJobInfo(&req->jobInfo) + xdrsize_qlyJobProgress(&req->progress) + 16 +
           listSize<qlyJobStatus, xdrsize_qlyJobStatus>(req->numStatus, req->statusList);
}

bool_t xdr_qlyJobStatusUpdateReqArray(XDR *xdrs, qlyJobStatusUpdateReqArray *arr, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_DECODE) *arr = qlyJobStatusUpdateReqArray{};
    return codeList<xdr_qlyJobStatusUpdateReq>(xdrs, hdr, &arr->numReqs, &arr->reqs, kReqElemBytes);
}

int xdrsize_qlyJobStatusUpdateReqArray(const qlyJobStatusUpdateReqArray *arr) {
    return 4 + listSize<qlyJobStatusUpdateReq, xdrsize_qlyJobStatusUpdateReq>(arr->numReqs, arr->reqs);
}

bool_t xdr_qlyJobUpdateAck(XDR *xdrs, qlyJobUpdateAck *ack, VQDHeader *) {
    return xdr_int(xdrs, &ack->code) && text(xdrs, &ack->text);
}

int xdrsize_qlyJobUpdateAck(const qlyJobUpdateAck *ack) { return 4 + xdrsize_string_(ack->text); }

bool_t xdr_qlyJobStatusUpdateReply(XDR *xdrs, qlyJobStatusUpdateReply *rep, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_DECODE) *rep = qlyJobStatusUpdateReply{};
    if (!xdr_jobIdWords_(xdrs, &rep->jobId)) return FALSE;
    // The number of acknowledgements is fixed by the array, so no count travels; changing
    // QLY_UPDATE_ACKS changes the wire form.
    for (qlyJobUpdateAck &ack : rep->acks) {
        if (xdrs->x_op == XDR_FREE) {
            xdr_qlyJobUpdateAck(xdrs, &ack, hdr);
        } else if (!xdr_arrayElement(xdrs, &ack, hdr, xdrElemCodecOf<xdr_qlyJobUpdateAck>)) {
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_qlyJobStatusUpdateReply(const qlyJobStatusUpdateReply *rep) {
    // The acknowledgements go through the same helper as the lists, so each gets its four bytes
    // for the length word; the 8 is the job id.
    return 8 + listSize<qlyJobUpdateAck, xdrsize_qlyJobUpdateAck>(QLY_UPDATE_ACKS, rep->acks);
}

bool_t xdr_qlyJobStatusUpdateReplyArray(XDR *xdrs, qlyJobStatusUpdateReplyArray *arr, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_DECODE) *arr = qlyJobStatusUpdateReplyArray{};
    return codeList<xdr_qlyJobStatusUpdateReply>(xdrs, hdr, &arr->numReplies, &arr->replies, kReplyElemBytes);
}

int xdrsize_qlyJobStatusUpdateReplyArray(const qlyJobStatusUpdateReplyArray *arr) {
    return 4 +
           listSize<qlyJobStatusUpdateReply, xdrsize_qlyJobStatusUpdateReply>(arr->numReplies, arr->replies);
}

void qlyFreeStatusUpdateReqArray(qlyJobStatusUpdateReqArray *arr, VQDHeader *hdr) {
    if (arr == nullptr) return;
    // Freeing needs no real stream, so a zeroed one that carries just the operation is enough.
    XDR fx{};
    fx.x_op = XDR_FREE;
    xdr_qlyJobStatusUpdateReqArray(&fx, arr, hdr);
    // The codec has released the texts inside each statusList but not the list itself. These frees
    // must come after the codec call, which still walks the lists, and before reqs is freed, which
    // holds their pointers.
    for (int32_t i = 0; arr->reqs != nullptr && i < arr->numReqs; i++) free(arr->reqs[i].statusList);
    free(arr->reqs);
    arr->reqs = nullptr;
    arr->numReqs = 0;
}

void qlyFreeStatusUpdateReplyArray(qlyJobStatusUpdateReplyArray *arr, VQDHeader *hdr) {
    if (arr == nullptr) return;
    XDR fx{};
    fx.x_op = XDR_FREE;
    xdr_qlyJobStatusUpdateReplyArray(&fx, arr, hdr);
    // Replies keep their acknowledgements in place, so unlike requests they have no inner array to
    // free.
    free(arr->replies);
    arr->replies = nullptr;
    arr->numReplies = 0;
}
