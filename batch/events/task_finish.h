// The TASK_FINISH accounting record body: one finished task of a job. The
// body repeats the JOB_FINISH body (batch/events/job_finish.h) from the job
// id through the application profile and adds the task's own fields from
// record version 7.0 on. Unlike JOB_FINISH it accepts an empty queue name and
// always writes the reservation id in full.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/event_parse.h"
#include "batch/events/job_finish.h"

#define EVENT_TASK_FINISH 59

struct taskFinishLog {
    // The fields of the JOB_FINISH line from jobId through app, endTime (the
    // event time) and cpuTime; the later JOB_FINISH fields stay zero.
    struct jobFinishLog jobLog;
    int32_t taskId;
    int32_t taskIdx;
    char *taskName;  // owned; absent below version 7.0
    int32_t taskOptions;
    int32_t taskExitReason;
};

// Reads a body that starts at `text` into the zero-filled `body`, for a
// record of the process-wide `version`, appending offset texts to
// vqbEventErrMsg. 0; 46 bad field; 55 no memory; 35 or 55 from the host list
// expansion. After a failure the body keeps what was read.
int readTaskFinish(const char *text, taskFinishLog *body, time_t eventTime);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart, version ctx->version).
int readTaskFinishCtx_(const char *text, const char *end, taskFinishLog *body, time_t eventTime,
                       eventParseCtx *ctx);
// Writes the body and the line end: 0, or 54.
int writeTaskFinish(FILE *fp, const taskFinishLog *body);
// Releases what the body owns, the job part's clusters included, and leaves
// it absent; null is harmless.
void free_taskFinishLog(taskFinishLog *body);
