// Framing of the execution server's and the file service's messages: a
// header carrying the request code and the sequence number, an optional
// authentication block and the XDR body, built in one caller-owned buffer and
// written in one call; and the reading of one reply, header and body.
#pragma once

#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"

// Sequence number of the request last sent, or last expected; every request
// that vqSendMsg_ frames carries it as its reference field.
extern int currentSN;

// Frames and writes one message: request code `opCode`, reference currentSN,
// `auth` (may be null) and `body` coded by `encoder`; with a null body the
// header carries `length` as given. 0; -1 with vqerrno 1 when it does not
// encode into bufSize bytes (nothing written); -2 with vqerrno 2 when the
// write came short.
int vqSendMsg_(int fd, int opCode, int length, void *body, char *buf, int bufSize, vqdBodyCodec encoder,
               vqdIoFn writeFn, vqdAuth *auth);

// Reads one reply header into *hdr and, when it announces a body and `body`
// is given, reads and decodes the body into it. A body longer than bufSize is
// read and dropped (at most VQD_MAX_BODY_LEN bytes), so that the stream stays
// in step; that gives -2 with vqerrno 2. 0; -2 with vqerrno 2 for a short
// read; -1 with vqerrno 1 for a header or body that does not decode.
int vqRecvMsg_(int fd, char *buf, int bufSize, VQDHeader *hdr, void *body, vqdBodyCodec decoder,
               vqdIoFn readFn);

// Reads and drops `length` bytes of a message body whose owner is gone.
// 0; -1 with vqerrno 2 when they do not all arrive or the length is beyond
// VQD_MAX_BODY_LEN (the stream is then out of step).
int vqDrainBody_(int fd, uint32_t length, vqdIoFn readFn);
