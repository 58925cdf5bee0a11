// The EVENT_ADRSV_FINISH record body: an advance reservation that ended,
// who asked for it, its time window and what it held on which hosts; and the
// copy and release of whole records of this type, which daemons and sibling
// programs keep beyond the reader's next call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/event_parse.h"

#define EVENT_ADRSV_FINISH 51

// What the reservation held on one host.
struct rsvRes {
    char *resName;  // owned; the host name
    int32_t count;  // slots held on it
};

struct rsvFinishLog {
    time_t rsvReqTime;
    int32_t options;
    int32_t uid;
    char *rsvId;  // owned
    char *name;   // owned; the user or user group the reservation is for
    int32_t numReses;
    struct rsvRes *alloc;  // owned; absent when numReses is 0 or less
    char *timeWindow;      // owned
    time_t duration;       // seconds
    char *creator;         // owned
};

// Reads a body that starts at `text` into the zero-filled `body`, appending
// offset texts to vqbEventErrMsg. 0; 46 malformed; 55 no memory; 54 for a
// null argument. After a failure the body keeps what was read; numReses
// never exceeds the entries made.
int readRsvFinish(const char *text, rsvFinishLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart).
int readRsvFinishCtx_(const char *text, const char *end, rsvFinishLog *body, eventParseCtx *ctx);
// Writes the body and the line end: 0, or 54 for a null argument or at the
// first write that fails.
int writeRsvFinish(FILE *fp, const rsvFinishLog *body);
// Releases the strings and the host entries and leaves them absent;
// numReses stays. Null is harmless.
void freeRsvFinishLog(rsvFinishLog *body);

struct eventRec;
// A new record (released with vqb_freeRsvEventRec) holding a deep copy of
// an EVENT_ADRSV_FINISH record; an absent string becomes empty. Null for
// null, for a record of any other type, or when memory runs out (nothing
// is then left allocated).
eventRec *vqb_dupRsvEventRec(const eventRec *rec);
// Releases an EVENT_ADRSV_FINISH record's body and the record itself; a
// record of any other type, and null, are left alone.
void vqb_freeRsvEventRec(eventRec *rec);
