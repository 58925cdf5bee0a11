// The JOB_FANOUT_INFO record body: the fan-out information of one job on one
// execution host, as the fan-out text stream (batch/extras/fanout_info.h).
// No field depends on the record's version. Both directions give 54 for any
// failure, a bad field included; vqbEventErrMsg is not written.
#pragma once

#include <cstdio>

#include "batch/events/event_parse.h"
#include "batch/extras/fanout_info.h"

#define EVENT_JOB_FANOUT_INFO 76

// Reads the body from the NUL-terminated text after the head and its blank;
// allocates body->hostSpec. 0, or 54 (hostSpec then null, nothing allocated).
// Text after the last item is ignored.
int readJobFanoutInfo(const char *text, fanoutInfoEntry *body);
// The same over the text up to `end`.
int readJobFanoutInfoCtx_(const char *text, const char *end, fanoutInfoEntry *body, eventParseCtx *ctx);
// Writes the body and the line end: 0, or 54.
int writeJobFanoutInfo(FILE *fp, const fanoutInfoEntry *body);
