// Job control records of the master batch daemon: JOB_SWITCH (a job or one
// array element switched to another queue), JOB_SWITCH2 (array elements
// given as index ranges switched), JOB_MOVE (a job moved within its queue)
// and JOB_SIGACT (an action taken on a job for a signal). From version 9.1
// each carries the results of the control forwarded to remote clusters.
// The readers read each field only when the record's version carries it;
// the writers always write the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/event_parse.h"
#include "batch/events/rmt_ctrl_result.h"

#define EVENT_JOB_SWITCH 4
#define EVENT_JOB_MOVE 5
#define EVENT_JOB_SIGACT 32
#define EVENT_JOB_SWITCH2 72

// Allocated strings are owned and present after a read.
struct jobSwitchLog {
    int32_t userId;
    int32_t jobId;
    char queue[EVENT_QUEUE_LEN];  // the queue switched to; 1 to 59 characters
    int32_t idx;                  // after version 3.0, else 0
    char userName[EVENT_USER_LEN];  // on the line after 4.0, else looked up
    char *srcCluster;               // from version 9.1, else ""
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
    int32_t rmtJobCtrlStage;   // from version 9.1, else -1
    int32_t numRmtCtrlResult;  // 0 without an array
    struct rmtCtrlResult *rmtCtrlResult;
};

struct jobSwitch2Log {
    int32_t userId;
    int32_t jobId;
    char queue[EVENT_QUEUE_LEN];
    char userName[EVENT_USER_LEN];
    int32_t indexRangeCnt;     // never 0 on the line; a negative count is kept
    int32_t *indexRangeStart;  // indexRangeCnt entries each, or absent
    int32_t *indexRangeEnd;
    int32_t *indexRangeStep;
    char *srcCluster;
    int64_t srcJobId;
    char *dstCluster;
    int64_t dstJobId;
    int32_t rmtJobCtrlStage;  // from version 9.1, else -1
    int32_t numRmtCtrlResult;
    struct rmtCtrlResult *rmtCtrlResult;
};

struct jobMoveLog {
    int32_t userId;
    int32_t jobId;
    int32_t position;  // the requested position, counted from base
    int32_t base;
    int32_t idx;                    // after version 3.0, else 0
    char userName[EVENT_USER_LEN];  // on the line after 4.0, else looked up
    int32_t rmtJobCtrlStage;        // from version 9.1, else -1
    int32_t numRmtCtrlResult;
    struct rmtCtrlResult *rmtCtrlResult;
};

struct jobSigactLog {
    int32_t jobId;
    time_t period;  // 32 bits on the line
    int32_t pid;
    int32_t jStatus;
    int32_t reasons;
    int32_t flags;
    char *signalSymbol;  // on the line after actStatus
    int32_t actStatus;
    int32_t idx;              // after version 3.0, else 0
    int32_t rmtJobCtrlStage;  // from version 9.1, else -1
    int32_t numRmtCtrlResult;
    struct rmtCtrlResult *rmtCtrlResult;
};

// The readers (body text to `end`, columns from ctx->lineStart, version
// ctx->version): 0, 46 (offset text appended), 53 (JOB_SWITCH, JOB_MOVE:
// the user name of an older record is not known; logged) or 55. What was
// read stays in the body.
int readJobSwitchCtx_(const char *text, const char *end, jobSwitchLog *body, eventParseCtx *ctx);
int readJobSwitch2Ctx_(const char *text, const char *end, jobSwitch2Log *body, eventParseCtx *ctx);
int readJobMoveCtx_(const char *text, const char *end, jobMoveLog *body, eventParseCtx *ctx);
int readJobSigactCtx_(const char *text, const char *end, jobSigactLog *body, eventParseCtx *ctx);
// The same for the process-wide version and vqbEventErrMsg.
int readJobSwitch(const char *text, jobSwitchLog *body);
int readJobSwitch2(const char *text, jobSwitch2Log *body);
int readJobMove(const char *text, jobMoveLog *body);
int readJobSigact(const char *text, jobSigactLog *body);

// The writers: the body and the line end; 0, or 54.
int writeJobSwitch(FILE *fp, const jobSwitchLog *body);
int writeJobSwitch2(FILE *fp, const jobSwitch2Log *body);
int writeJobMove(FILE *fp, const jobMoveLog *body);
int writeJobSigact(FILE *fp, const jobSigactLog *body);

// Release (null harmless) and in-place deep copy (false for no memory).
void free_jobSwitchLog(jobSwitchLog *body);
void free_jobSwitch2Log(jobSwitch2Log *body);
void free_jobMoveLog(jobMoveLog *body);
void free_jobSigactLog(jobSigactLog *body);
bool dup_jobSwitchLog_(jobSwitchLog *body);
bool dup_jobSwitch2Log_(jobSwitch2Log *body);
bool dup_jobMoveLog_(jobMoveLog *body);
bool dup_jobSigactLog_(jobSigactLog *body);
