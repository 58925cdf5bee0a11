// The small fixed-size bodies of the event log: HBD_START (the master batch
// daemon started), LOG_SWITCH (the event file was switched) and
// JOB_ATTR_SET (an attribute of a job was set). None of them owns memory or
// depends on the record version.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"

#define EVENT_JOB_ATTR_SET 46

struct hbdStartLog {
    char master[EVENT_HOST_LEN];      // 0 to 255 characters
    char cluster[EVENT_CLUSTER_LEN];  // 0 to 39 characters
    int32_t numHosts;
    int32_t numQueues;
};

struct logSwitchLog {
    int32_t lastJobId;  // the last job number handed out before the switch
};

struct jobAttrSetLog {
    int32_t jobId;
    int32_t idx;
    int32_t uid;
    int32_t port;
};

// The readers take a body that starts at `text` and append offset texts to
// vqbEventErrMsg. HBD_START: 0, 46 malformed (also a name too long for its
// field). LOG_SWITCH, JOB_ATTR_SET: 0 or 46.
int readHbdStart(const char *text, hbdStartLog *body);
int readLogSwitch(const char *text, logSwitchLog *body);
int readJobAttrSet(const char *text, jobAttrSetLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart).
int readHbdStartCtx_(const char *text, const char *end, hbdStartLog *body, eventParseCtx *ctx);
int readLogSwitchCtx_(const char *text, const char *end, logSwitchLog *body, eventParseCtx *ctx);
int readJobAttrSetCtx_(const char *text, const char *end, jobAttrSetLog *body, eventParseCtx *ctx);

// The writers: the body and the line end (LOG_SWITCH and JOB_ATTR_SET put a
// blank before it); 0, or 54 at the first write that fails.
int writeHbdStart(FILE *fp, const hbdStartLog *body);
int writeLogSwitch(FILE *fp, const logSwitchLog *body);
int writeJobAttrSet(FILE *fp, const jobAttrSetLog *body);
