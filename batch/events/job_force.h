// The forced start of a job (JOB_FORCE): the hosts the job was forced to
// start on, the options of the forced start, the user who asked for it and,
// from version 9.1, the stage of the control forwarded to remote clusters
// with their results. The reader reads each field only when the record's
// version carries it; the writer always writes the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"
#include "batch/events/rmt_ctrl_result.h"

#define EVENT_JOB_FORCE 42
// Longest text of a forced start.
#define EVENT_FORCE_TEXT_MAX 512

// Strings are owned and present after a read.
struct jobForceLog {
    int32_t userId;
    int32_t numExecHosts;  // never more than the names held
    char **execHosts;      // a host may repeat
    int32_t jobId;
    int32_t idx;
    int32_t options;                // carried unchanged
    char userName[EVENT_USER_LEN];  // on the line after 4.0, else looked up
    char *forceText;                // after version 4.2, else ""; at most 512 characters
    int32_t rmtJobCtrlStage;        // from version 9.1, else -1
    int32_t numRmtCtrlResult;       // 0 without an array
    struct rmtCtrlResult *rmtCtrlResult;
};

// Reads the body that starts at `text` for a record of the process-wide
// `version`, appending offset texts to vqbEventErrMsg (a forced-start text
// that is unreadable or too long appends none): 0, 46 malformed, 53 the user
// name of an old record's user id not found, 55 no memory, or the host-list
// expansion's 35. What was read before a failure stays in the body and is
// released with the record.
int readJobForce(const char *text, jobForceLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart, version ctx->version).
int readJobForceCtx_(const char *text, const char *end, jobForceLog *body, eventParseCtx *ctx);
// Writes the body and the line end: 0, or 54 (also when the host list or a
// remote result does not write).
int writeJobForce(FILE *fp, const jobForceLog *body);
// Frees the host names, the text and the remote results; null is harmless.
void free_jobForceLog(jobForceLog *body);
// Replaces every owned part by a copy of its own: false when memory runs out.
bool dup_jobForceLog_(jobForceLog *body);
