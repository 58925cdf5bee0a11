// Bodies of the remote file service's requests, and the records that the I/O
// server exchanges with the execution server (exported for them; nothing in
// this system sends them). Codec form: (stream, record, header) -> TRUE or
// FALSE by the stream's direction.
#pragma once

#include <sys/resource.h>

#include <cstdint>

#include "base/wire/msg_header.h"

// VarStringSet type of a long open path.
#define VARSTR_ID_ROPEN_PATH 21
// Longest path that travels inline.
#define ROPEN_INLINE_MAXLEN 255

// Portable open flags.
#define RF_O_WRONLY 0x1
#define RF_O_RDWR 0x2
#define RF_O_NDELAY 0x4
#define RF_O_NONBLOCK 0x8
#define RF_O_APPEND 0x10
#define RF_O_CREAT 0x20
#define RF_O_TRUNC 0x40
#define RF_O_EXCL 0x80
#define RF_O_NOCTTY 0x100
#define RF_O_NOCTTY2 0x800

// Portable seek origins.
#define RF_SEEK_SET 0x1
#define RF_SEEK_CUR 0x2
#define RF_SEEK_END 0x4

struct ropenReq {
    char *fn;       // the path; decoding writes into this buffer
    int32_t flags;  // local open flags
    int32_t mode;
    int32_t fnArea;  // decoding: bytes the path buffer holds (a longer path is refused)
};

struct rrdwrReq {
    int32_t fd;
    int32_t len;
};

struct rlseekReq {
    int32_t fd;
    int32_t whence;  // local SEEK_*
    int32_t offset;
};

struct tiosConnect {
    int32_t first;
    int32_t second;  // from header version 5; older headers decode -1
    int32_t third;   // likewise
};

struct tiosKeyValue {
    char *key;
    char *value;
};

struct tiosConnectKVP {
    int32_t first;
    int32_t second;
    int32_t third;
    int32_t count;
    tiosKeyValue *pairs;
};

struct tiosReplyKVP {
    int32_t count;
    tiosKeyValue *pairs;
};

struct tiosStatus {
    int32_t status;  // value and usage travel only for status 1
    int32_t value;
    struct rusage ru;
};

// Local open flags <-> the portable word.
int32_t rfFlagsEncode_(int flags);
int rfFlagsDecode_(int32_t bits);

bool_t xdr_ropenReq(XDR *xdrs, ropenReq *req, VQDHeader *hdr);
bool_t xdr_rrdwrReq(XDR *xdrs, rrdwrReq *req, VQDHeader *hdr);
bool_t xdr_rlseekReq(XDR *xdrs, rlseekReq *req, VQDHeader *hdr);
// One XDR int (close and status by descriptor).
bool_t xdr_rfFd(XDR *xdrs, int32_t *fd, VQDHeader *hdr);
// A body already placed behind the header: moves to header length + len.
bool_t xdr_noxdr(XDR *xdrs, int len);
bool_t xdr_tiosConnect(XDR *xdrs, tiosConnect *rec, VQDHeader *hdr);
bool_t xdr_tiosKeyValue(XDR *xdrs, tiosKeyValue *kv, VQDHeader *hdr);
bool_t xdr_tiosConnectKVP(XDR *xdrs, tiosConnectKVP *rec, VQDHeader *hdr);
bool_t xdr_tiosReplyKVP(XDR *xdrs, tiosReplyKVP *rec, VQDHeader *hdr);
bool_t xdr_tiosStatus(XDR *xdrs, tiosStatus *rec, VQDHeader *hdr);

int xdrsize_tiosKeyValue(const tiosKeyValue *kv);
int xdrsize_tiosConnectKVP(const tiosConnectKVP *rec);
int xdrsize_tiosReplyKVP(const tiosReplyKVP *rec);
