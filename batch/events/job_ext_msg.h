// The body JOB_EXT_MSG (a message posted to a job's message slot) and
// JOB_ATTA_DATA (a data file attached to it) share. JOB_EXT_MSG carries the
// description, the poster and the time; JOB_ATTA_DATA the data file's name.
// The writers always write the full layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/event_parse.h"

struct jobExternalMsgLog {
    int32_t jobId;
    int32_t idx;
    int32_t msgIdx;
    char *desc;  // owned; JOB_EXT_MSG
    int32_t userId;
    int64_t dataSize;
    time_t postTime;
    int32_t dataStatus;
    char *fileName;                 // owned; JOB_ATTA_DATA
    char userName[EVENT_USER_LEN];  // 1 to 59 characters
    int32_t options;                // from version 9.1
    int32_t nextStatusNo;           // from version 9.11, else -1
};

// The readers take a body that starts at `text`, for a record of the
// process-wide `version`, and append offset texts to vqbEventErrMsg.
// JOB_EXT_MSG: 0, 46 malformed, 53 the user name of an old record's user id
// not found, 55 no memory.
int readJobExternalMsg(const char *text, jobExternalMsgLog *body);
// JOB_ATTA_DATA: 0, 46 or 55.
int readJobAttaData(const char *text, jobExternalMsgLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart, version ctx->version).
int readJobExternalMsgCtx_(const char *text, const char *end, jobExternalMsgLog *body, eventParseCtx *ctx);
int readJobAttaDataCtx_(const char *text, const char *end, jobExternalMsgLog *body, eventParseCtx *ctx);
// The writers: the body and the line end; 0, or 54.
int writeJobExternalMsg(FILE *fp, const jobExternalMsgLog *body);
int writeJobAttaData(FILE *fp, const jobExternalMsgLog *body);
