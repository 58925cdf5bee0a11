// Status query of jobs forwarded to an NQS batch system: the request
// `nqsStatusReq` and the reply `nqsStatusReply`. Texts travel as bounded
// strings and decode into fixed buffers, never into allocations.
//
// Wire of nqsStatusReq: value1, value2, value3, value4, text3 (at most 255
// characters), text1 (255), text2 (59). A decode points the three texts at
// the library's own buffers, which the next decode reuses; one decode at a
// time per process.
//
// Wire of nqsStatusReply: the time, the value, text1 (255), text2 (59),
// text3 (511), text4 (511), text7 (511), text6 (511), text5 (59). A decode
// needs every text pointer set to a caller buffer of the size
// its comment gives and fails when one is null. A text longer than its
// bound fails the decode. Freeing releases nothing.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

#define NQS_LONG_TEXT_SIZE 256
#define NQS_SHORT_TEXT_SIZE 60
#define NQS_MSG_TEXT_SIZE 512

struct nqsStatusReq {
    int32_t value1;
    int32_t value2;
    int32_t value3;
    char *text1;  // bounded 255
    int32_t value4;
    char *text2;  // bounded 59
    char *text3;  // bounded 255
};

struct nqsStatusReply {
    char *text1;  // 256-byte buffer
    char *text2;  // 60
    char *text3;  // 512
    char *text4;  // 512
    char *text5;  // 60
    char *text6;  // 512
    char *text7;  // 512
    time_t time;
    int32_t value;
};

bool_t xdr_nqsStatusReq(XDR *xdrs, nqsStatusReq *req, VQDHeader *hdr);
bool_t xdr_nqsStatusReply(XDR *xdrs, nqsStatusReply *reply, VQDHeader *hdr);
