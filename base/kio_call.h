// The information-daemon call layer: one request and reply exchange with the
// daemon kio.
#pragma once

#include "base/msg_header.h"

// Options of callKio_.
#define KIO_CALL_NOREPLY 0x1
#define KIO_CALL_LOCAL 0x2
#define KIO_CALL_TCP 0x4
#define KIO_CALL_KEEPCONN 0x8
#define KIO_CALL_PRIMARY 0x10

// 0 at the start of every information-daemon call; 1 (with vqerrno 5) when the
// master's daemon refused a TCP connection and this host is no master candidate.
extern int masterKioDown;

// Sends request reqCode (body req coded by reqCodec; null for none) and
// decodes the reply into reply with replyCodec. With a host name the request
// goes to that host's daemon; with neither host nor options to the master's.
// On success the reply header is copied to replyHdr when given. 0, or -1 with
// vqerrno set.
int callKio_(int reqCode, void *req, vqdBodyCodec reqCodec, void *reply,
             vqdBodyCodec replyCodec, const char *host, int options, RUKHeader *replyHdr);

// Clean-up: frees the server-host list of the call layer. 0.
int cleanupMasterList(void);
