// NQS status messages; see batch/objmsg/msg_nqs.h.
#include "batch/objmsg/msg_nqs.h"

#include "base/wire/xdr_prim.h"

namespace {

// The request's decode buffers; process-wide, reused by every decode.
struct NqsReqBuffers {
    char first[NQS_LONG_TEXT_SIZE];
    char second[NQS_SHORT_TEXT_SIZE];
    char third[NQS_LONG_TEXT_SIZE];
};
NqsReqBuffers reqBuf;

// A text of at most size - 1 characters. Decoding writes into the buffer the
// pointer holds, which must exist; it is emptied first.
bool_t boundedText(XDR *xdrs, char **text, unsigned size) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        if (*text == nullptr) return FALSE;
        (*text)[0] = '\0';
    }
    return xdr_string(xdrs, text, size - 1);
}

}  // namespace

bool_t xdr_nqsStatusReq(XDR *xdrs, nqsStatusReq *req, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        req->text1 = reqBuf.third;
        req->text2 = reqBuf.second;
        req->text3 = reqBuf.first;
    }
    return xdr_int(xdrs, &req->value1) && xdr_int(xdrs, &req->value2) && xdr_int(xdrs, &req->value3) &&
           xdr_int(xdrs, &req->value4) && boundedText(xdrs, &req->text3, NQS_LONG_TEXT_SIZE) &&
           boundedText(xdrs, &req->text1, NQS_LONG_TEXT_SIZE) &&
           boundedText(xdrs, &req->text2, NQS_SHORT_TEXT_SIZE);
}

bool_t xdr_nqsStatusReply(XDR *xdrs, nqsStatusReply *reply, VQDHeader *) {
    if (xdrs->x_op == XDR_FREE) return TRUE;
    return xdr_time_t(xdrs, &reply->time) && xdr_int(xdrs, &reply->value) &&
           boundedText(xdrs, &reply->text1, NQS_LONG_TEXT_SIZE) &&
           boundedText(xdrs, &reply->text2, NQS_SHORT_TEXT_SIZE) &&
           boundedText(xdrs, &reply->text3, NQS_MSG_TEXT_SIZE) &&
           boundedText(xdrs, &reply->text4, NQS_MSG_TEXT_SIZE) &&
           boundedText(xdrs, &reply->text7, NQS_MSG_TEXT_SIZE) &&
           boundedText(xdrs, &reply->text6, NQS_MSG_TEXT_SIZE) &&
           boundedText(xdrs, &reply->text5, NQS_SHORT_TEXT_SIZE);
}
