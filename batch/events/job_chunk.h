// The JOB_CHUNK record body: short jobs dispatched together as one chunk
// onto the same execution hosts. The writer always writes the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"

#define EVENT_JOB_CHUNK 49

struct jobChunkLog {
    int64_t memSize;    // number of member jobs
    int64_t *memJobId;  // owned; memSize ids (array index in the upper half)
    int64_t numExHosts;
    char **execHosts;      // owned; one entry per slot (a host may repeat)
    int32_t nextStatusNo;  // from version 9.11, else -1
};

// Reads a body that starts at `text` into the zero-filled `body`, for a
// record of the process-wide `version`, appending offset texts to
// vqbEventErrMsg. 0; 46 malformed (also a count the rest of the line cannot
// hold); 55 no memory (also a negative count); 35 or 55 from the host list
// expansion. After a failure the counts stand at the entries read, which
// stay in the body.
int readJobChunk(const char *text, jobChunkLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart, version ctx->version).
int readJobChunkCtx_(const char *text, const char *end, jobChunkLog *body, eventParseCtx *ctx);
// Writes the body and the line end: 0, or 54 at the first write that fails
// or for a host list that cannot be written (a negative count).
int writeJobChunk(FILE *fp, const jobChunkLog *body);
// Releases the member ids and the host names and leaves them absent; the
// counts stay. Null is harmless.
void free_jobChunkLog(jobChunkLog *body);
