// Requests addressed to a job: JOB_SIGNAL (a signal sent to a job), JOB_MSG
// (a message sent to a job) and JOB_MSG_ACK (that message acknowledged). The
// two message records share one body. The readers read each field only when
// the record's version carries it; the writers always write the newest
// layout.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"

#define EVENT_JOB_SIGNAL 18
#define EVENT_JOB_MSG 26
#define EVENT_JOB_MSG_ACK 27

// Strings are owned and present after a read.
struct jobSignalLog {
    int32_t userId;
    int32_t jobId;
    char *signalSymbol;  // the signal as a symbolic text
    int32_t runCount;
    int32_t idx;                    // after version 3.0, else 0
    char userName[EVENT_USER_LEN];  // on the line after 4.0, else looked up
    char *srcCluster;               // from version 9.1, else ""
    int64_t srcJobId;               // from version 9.1, else 0
    char *dstCluster;               // from version 9.1, else ""
    int64_t dstJobId;               // from version 9.1, else 0
};

struct jobMsgLog {
    int32_t userId;
    int32_t jobId;
    int32_t msgId;
    int32_t type;
    char *src;   // owned; the sender
    char *dest;  // owned
    char *msg;   // owned; the message text
    int32_t idx;  // after version 3.0, else 0
};

// Read the body that starts at `text` for a record of the process-wide
// `version`, appending offset texts to vqbEventErrMsg: 0, 46 malformed, 55
// no memory, and for JOB_SIGNAL 53 when the user name of an old record's
// user id cannot be looked up. What was read before a failure stays in the
// body and is released with the record.
int readJobSignal(const char *text, jobSignalLog *body);
int readJobMsg(const char *text, jobMsgLog *body);
int readJobMsgAck(const char *text, jobMsgLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart, version ctx->version).
int readJobSignalCtx_(const char *text, const char *end, jobSignalLog *body, eventParseCtx *ctx);
int readJobMsgCtx_(const char *text, const char *end, jobMsgLog *body, eventParseCtx *ctx);
// Write the body and the line end: 0, or 54. The two message records are
// written alike.
int writeJobSignal(FILE *fp, const jobSignalLog *body);
int writeJobMsg(FILE *fp, const jobMsgLog *body);
int writeJobMsgAck(FILE *fp, const jobMsgLog *body);
// Free the owned texts and leave them absent; null is harmless.
void free_jobSignalLog(jobSignalLog *body);
void free_jobMsgLog(jobMsgLog *body);
// Replace every owned text by a copy of its own: false when memory runs out.
bool dup_jobSignalLog_(jobSignalLog *body);
bool dup_jobMsgLog_(jobMsgLog *body);
