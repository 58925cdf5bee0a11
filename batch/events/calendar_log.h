// Calendar records: CAL_NEW, CAL_MODIFY, CAL_DELETE and CAL_UNDELETE share
// one body; only the record name tells the action. No field depends on the
// record's version. On the line userId comes before options.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"

#define EVENT_CAL_NEW 19
#define EVENT_CAL_MODIFY 20
#define EVENT_CAL_DELETE 21
#define EVENT_CAL_UNDELETE 36

struct calNewLog {
    int32_t options;  // the calendar request's options word, carried as is
    int32_t userId;
    char *name;     // owned; present after a read
    char *desc;     // owned
    char *calExpr;  // owned; the time expression as text
};

// The reader (body text to `end`, columns from ctx->lineStart): 0, 46
// (offset text appended) or 55; what was read stays in the body.
int readCalNewCtx_(const char *text, const char *end, calNewLog *body, eventParseCtx *ctx);
// The same for the process-wide vqbEventErrMsg.
int readCalNew(const char *text, calNewLog *body);
// The writer: the body and the line end; 0, or 54.
int writeCalNew(FILE *fp, const calNewLog *body);
// Release; null is harmless. (Calendar records are not copied.)
void free_calNewLog(calNewLog *body);
