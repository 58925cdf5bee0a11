// The CPUPROFILE_STATUS record body: the slot accounting of one service
// partition. Older records carry only the required slots; the reader tells
// them apart by the number of counts on the line, not by the version.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"

#define EVENT_CPUPROFILE_STATUS 53

struct cpuProfileStatusLog {
    char servicePartition[EVENT_QUEUE_LEN];  // 1 to 59 characters
    int32_t slotsRequired;
    int32_t slotsAllocated;
    int32_t slotsBorrowed;  // on the line after slotsLent
    int32_t slotsLent;
};

// Reads a body that starts at `text`, appending offset texts to
// vqbEventErrMsg: 0 or 46. The older form (one count) reads as allocated
// equal to required, nothing lent or borrowed.
int readCpuProfileStatus(const char *text, cpuProfileStatusLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart).
int readCpuProfileStatusCtx_(const char *text, const char *end, cpuProfileStatusLog *body, eventParseCtx *ctx);
// Writes the body and the line end: 0, or 54.
int writeCpuProfileStatus(FILE *fp, const cpuProfileStatusLog *body);
