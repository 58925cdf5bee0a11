// The external messages of a job, held by the master batch daemon in
// numbered slots: posting a message (request 38) with the content of a data
// file behind it, and reading one back (request 39), optionally with the
// connection over which the master then sends the message's data.
#pragma once

#include "batch/jobmsg/msg_jobextmsg.h"

// Largest description a post carries.
#define EXT_MSG_DESC_MAX 10239
// Bytes of the data file written to the master at a time.
#define EXT_MSG_CHUNK 8192

// Posts the request's message, then the bytes of dataFile (null: none)
// raw on the same connection once the master accepted. The call sets
// EXT_MSG_POST (and EXT_ATTA_POST with a data file), userName (a new copy
// replacing the pointer), userId, postTime, dataSize, and supplies "no
// description" and an empty jobName when absent; the new texts belong to
// the request's owner. 0, or -1 with vqberrno 35 (no job; a line end in the
// description), 164 (negative slot), 165 (data file not a regular file),
// 167 (description over EXT_MSG_DESC_MAX), 55, 61 (encoding or exchange)
// or the master's reply code; data file and transfer failures leave
// vqberrno alone and set vqerrno 69 (the file) or 7 (the socket). A master
// that accepted a post whose data then failed to arrive keeps the message.
int vqb_postjobmsg(jobExternalMsgReq *req, const char *dataFile);

// Reads the request's message slot into `reply` (its texts new, the
// caller's). 0; the socket of the connection, left open for the caller,
// when the request has EXT_ATTA_READ and the reply's dataStatus is
// EXT_DATA_AVAIL; -1 with vqberrno 140 (no job), 164, 55, 61 or the reply
// code (0 when the master accepted without a reply body).
int vqb_readjobmsg(jobExternalMsgReq *req, jobExternalMsgReply *reply);
