// Submission replies and bulk submission; see batch/jobmsg/msg_submit_reply.h.
#include "batch/jobmsg/msg_submit_reply.h"

#include <cstdlib>
#include <cstring>

#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/job_id.h"
#include "batch/jobmsg/msg_codec.h"
#include "batch/submit/req_size.h"

namespace {

// The library buffers a decoded submitHbdReply points into.
struct SubmitReplyState {
    char queue[SUBMITREPLY_QUEUE_MAX + 1];
    char text[SUBMITREPLY_TEXT_MAX + 1];
};
SubmitReplyState gReply;

uint64_t roundSize(uint64_t n) { return (n & ~static_cast<uint64_t>(3)) + 4; }

// Copies entry 11 of a decoded set into the text buffer; other entries are
// dropped. false (batch error 61) for a text the buffer cannot hold.
bool applyReplySet(const VarStringSet &set, char *text) {
    for (int i = 0; i < set.count; i++) {
        const VarStringEntry &e = set.entries[i];
        if (e.type != SUBMITREPLY_TEXT_SETID || e.str == nullptr) continue;
        const size_t len = strlen(e.str);
        if (len > SUBMITREPLY_TEXT_MAX) {
            vqberrno = VQBE_XDR;
            return false;
        }
        memcpy(text, e.str, len + 1);
    }
    return true;
}

void releaseReplyTexts(submitHbdReply *replies, int n) {
    for (int i = 0; replies != nullptr && i < n; i++) {
        free(replies[i].queue);
        free(replies[i].errorText);
        replies[i].queue = nullptr;
        replies[i].errorText = nullptr;
    }
}

void releasePack(packSubmitHbdReply *reply, int textsUpTo) {
    releaseReplyTexts(reply->replies, textsUpTo);
    free(reply->replies);
    free(reply->errorCodes);
    reply->replies = nullptr;
    reply->errorCodes = nullptr;
}

}  // namespace

bool_t xdr_submitHbdReply(XDR *xdrs, submitHbdReply *reply, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        gReply.queue[0] = '\0';
        gReply.text[0] = '\0';
        reply->queue = gReply.queue;
        reply->errorText = gReply.text;
    } else if (reply->queue == nullptr || reply->errorText == nullptr) {
        return FALSE;
    }
    int num = 0;
    int idx = 0;
    jobId64To32(reply->jobId, &num, &idx);
    VarStringSet set{};
    bool_t ok = xdr_int(xdrs, &num) && xdr_int(xdrs, &reply->rejectIndex) &&
                xdr_string(xdrs, &reply->queue, SUBMITREPLY_QUEUE_MAX);
    if (ok)
        ok = decoding ? xdr_string(xdrs, &reply->errorText, SUBMITREQ_LONG_BOUND)
                      : xdr_longer_string(xdrs, reply->errorText, &set, SUBMITREPLY_TEXT_SETID);
    ok = ok && xdr_jobIndex_(xdrs, &idx, hdr);
    if (ok && (hdr == nullptr || hdr->version >= SUBMITREPLY_SET_VERSION)) {
        ok = xdr_id_VarStringSet(xdrs, &set);
        if (ok && decoding) ok = applyReplySet(set, gReply.text) ? TRUE : FALSE;
    }
    freeId_VarStringSet(&set);
    if (ok && decoding) jobId32To64(&reply->jobId, num, idx);
    return ok;
}

int xdrsize_submitHbdReply(submitHbdReply reply) {
    return 16 + xdrsize_string_(reply.errorText) + xdrsize_string_(reply.queue);
}

bool_t xdr_packSubmitHbdReply(XDR *xdrs, packSubmitHbdReply *reply, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        releasePack(reply, reply->numReplies);
        return TRUE;
    }
    if (!xdr_int(xdrs, &reply->numReplies)) return FALSE;
    const int n = reply->numReplies;
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        reply->replies = nullptr;
        reply->errorCodes = nullptr;
        if (!jobmsgCountFits_(xdrs, n, 8)) {
            reply->numReplies = 0;
            return FALSE;
        }
        const size_t slots = static_cast<size_t>(n > 0 ? n : 1);
        reply->replies = static_cast<submitHbdReply *>(calloc(slots, sizeof(submitHbdReply)));
        reply->errorCodes = static_cast<int32_t *>(calloc(slots, sizeof(int32_t)));
        if (reply->replies == nullptr || reply->errorCodes == nullptr) {
            vqberrno = VQBE_NO_MEM;
            releasePack(reply, 0);
            reply->numReplies = 0;
            jobmsgLogNoMem_("xdr_packSubmitHbdReply", "calloc");
            return FALSE;
        }
    } else if (n < 0 || (n > 0 && (reply->replies == nullptr || reply->errorCodes == nullptr))) {
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &reply->replies[i], hdr, xdrElemCodecOf<xdr_submitHbdReply>)) {
            if (decoding) {
                reply->replies[i].queue = reply->replies[i].errorText = nullptr;
                releasePack(reply, i);
                reply->numReplies = 0;
            }
            return FALSE;
        }
        if (!decoding) continue;
        submitHbdReply *r = &reply->replies[i];
        r->queue = strdup(r->queue);
        r->errorText = r->queue != nullptr ? strdup(r->errorText) : nullptr;
        if (r->queue == nullptr || r->errorText == nullptr) {
            vqberrno = VQBE_NO_MEM;
            releasePack(reply, i + 1);
            reply->numReplies = 0;
            return FALSE;
        }
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &reply->errorCodes[i], hdr, xdrElemCodecOf<xdr_int>)) {
            if (decoding) {
                releasePack(reply, n);
                reply->numReplies = 0;
            }
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_packSubmitHbdReply(const packSubmitHbdReply *reply) {
    if (reply == nullptr) return 0;
    uint64_t n = 4 + 8 * static_cast<uint64_t>(reply->numReplies > 0 ? reply->numReplies : 0);
    for (int i = 0; reply->replies != nullptr && i < reply->numReplies; i++)
        n += 4 + static_cast<uint64_t>(xdrsize_submitHbdReply(reply->replies[i]));
    return static_cast<int>(roundSize(n));
}

bool_t xdr_submitReply(XDR *xdrs, submitReply *reply, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) {
        free(reply->queue);
        free(reply->errorText);
        reply->queue = nullptr;
        reply->errorText = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        reply->queue = nullptr;
        reply->errorText = nullptr;
    }
    int num = 0;
    int idx = 0;
    jobId64To32(reply->jobId, &num, &idx);
    if (!xdr_var_string(xdrs, &reply->queue) || !xdr_var_string(xdrs, &reply->errorText) ||
        !xdr_int(xdrs, &reply->rejectIndex) || !xdr_int(xdrs, &num) || !xdr_int(xdrs, &idx))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) jobId32To64(&reply->jobId, num, idx);
    return TRUE;
}

int xdrsize_submitReply(submitReply reply) {
    return 16 + xdrsize_string_(reply.errorText) + xdrsize_string_(reply.queue);
}

bool_t xdr_bulkSubReqElem(XDR *xdrs, bulkSubReqElem *elem, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return xdr_vqdAuth(xdrs, &elem->auth, hdr);
    if (xdrs->x_op == XDR_ENCODE) elem->req.options3 |= SUB3_BULK_SUBMIT;
    return xdr_arrayElement(xdrs, &elem->auth, hdr, xdrElemCodecOf<xdr_vqdAuth>) &&
           xdr_arrayElement(xdrs, &elem->req, hdr, xdrElemCodecOf<xdr_submitReq>);
}

bool_t xdr_bulkSubReq(XDR *xdrs, bulkSubReq *req, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (!xdr_int(xdrs, &req->numReqs)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) return TRUE;
    if (req->numReqs < 0 || (req->numReqs > 0 && req->elems == nullptr)) return FALSE;
    for (int i = 0; i < req->numReqs; i++)
        if (!xdr_arrayElement(xdrs, &req->elems[i], hdr, xdrElemCodecOf<xdr_bulkSubReqElem>)) return FALSE;
    return TRUE;
}

int xdrsize_bulkSubReqElem(const bulkSubReqElem *elem) {
    if (elem == nullptr) return 0;
    const uint64_t n = static_cast<uint64_t>(xdrSubReqSize(&elem->req)) +
                       static_cast<uint64_t>(xdrIdVarStrSubSize(&elem->req)) +
                       static_cast<uint64_t>(xdr_vqdAuthSize(&elem->auth)) + 8;
    return static_cast<int>(roundSize(n));
}

int xdrsize_bulkSubReq(const bulkSubReq *req) {
    if (req == nullptr) return 0;
    uint64_t n = 4;
    for (int i = 0; req->elems != nullptr && i < req->numReqs; i++)
        n += 4 + static_cast<uint64_t>(xdrsize_bulkSubReqElem(&req->elems[i]));
    return static_cast<int>(roundSize(n));
}

bool_t xdr_bulkSubReplyElem(XDR *xdrs, bulkSubReplyElem *elem, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) return xdr_submitReply(xdrs, &elem->reply, hdr);
    return xdr_arrayElement(xdrs, &elem->hdr, hdr, xdrElemCodecOf<xdr_VQDHeader>) &&
           xdr_arrayElement(xdrs, &elem->reply, hdr, xdrElemCodecOf<xdr_submitReply>);
}

bool_t xdr_bulkSubReply(XDR *xdrs, bulkSubReply *reply, VQDHeader *hdr) {
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; reply->elems != nullptr && i < reply->numReplies; i++)
            xdr_vqdfree(xdrElemCodecOf<xdr_submitReply>, &reply->elems[i].reply, hdr);
        free(reply->elems);
        reply->elems = nullptr;
        return TRUE;
    }
    if (!xdr_int(xdrs, &reply->numReplies)) return FALSE;
    const int n = reply->numReplies;
    if (xdrs->x_op == XDR_DECODE) {
        reply->elems = nullptr;
        if (!jobmsgCountFits_(xdrs, n, 8)) {
            reply->numReplies = 0;
            return FALSE;
        }
        reply->elems = static_cast<bulkSubReplyElem *>(
            calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(bulkSubReplyElem)));
        if (reply->elems == nullptr) {
            reply->numReplies = 0;
            jobmsgLogNoMem_("xdr_bulkSubReply", "calloc");
            return FALSE;
        }
    } else if (n < 0 || (n > 0 && reply->elems == nullptr)) {
        return FALSE;
    }
    for (int i = 0; i < n; i++)
        if (!xdr_arrayElement(xdrs, &reply->elems[i], hdr, xdrElemCodecOf<xdr_bulkSubReplyElem>))
            return FALSE;
    return TRUE;
}

int xdrsize_bulkSubReplyElem(const bulkSubReplyElem *elem) {
    if (elem == nullptr) return 0;
    const uint64_t n = static_cast<uint64_t>(getVqdHeaderLen()) +
                       static_cast<uint64_t>(xdrsize_submitReply(elem->reply)) + 8;
    return static_cast<int>(roundSize(n));
}

int xdrsize_bulkSubReply(int count, const bulkSubReplyElem *elems) {
    uint64_t n = 4;
    for (int i = 0; elems != nullptr && i < count; i++)
        n += 4 + static_cast<uint64_t>(xdrsize_bulkSubReplyElem(&elems[i]));
    return static_cast<int>(roundSize(n));
}

void submitHbdReplyFreeTexts_(submitHbdReply *reply) {
    if (reply == nullptr) return;
    if (reply->queue != gReply.queue) free(reply->queue);
    if (reply->errorText != gReply.text) free(reply->errorText);
    reply->queue = nullptr;
    reply->errorText = nullptr;
}
