// The request pattern most kernel calls share: frame a body (or none),
// exchange it through callcorekd, turn a non-zero reply status into the
// error number, and decode the reply body into the caller's record.
#pragma once

#include "grid/kernel/vem_handle.h"
#include "grid/kernel/vem_header.h"

// Frames a request: the body (none when codec is null) coded from position
// 28 into a zeroed buffer of 28 + bodySize bytes, then the header. The
// buffer (heap) with the message length in *len; null with *err 2 (memory)
// or 3 (encoding).
char *vemFrame(int opcode, void *body, vemBodyCodec codec, int bodySize, int *len, int *err);

// Frames the request (body coded from position 28 into a zeroed buffer of
// 28 + bodySize bytes; none when codec is null) and exchanges it. With a
// decoder the reply body is decoded into rec under the reply header; with
// keepBody the body is handed out in *body (heap; null for none) and its
// length returned instead, and the reply header copied to *replyHdr when
// given. 0 (or the length), or -1 with error 2, 3, the reply status, or the
// exchange's number.
int vemRequest(vem_handle *h, int opcode, void *body, vemBodyCodec codec, int bodySize, vemBodyCodec decoder,
               void *rec, char **keepBody = nullptr, vemHeader *replyHdr = nullptr);
