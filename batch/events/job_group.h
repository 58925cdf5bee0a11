// Job group records: GRP_ADD and GRP_MOD (one body), GRP_CTRL (a group
// released, held or deleted) and GRP_STATUS (a group's status changed). The
// readers read each field only when the record's version carries it; the
// writers always write the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/event_parse.h"

#define EVENT_GRP_ADD 39
#define EVENT_GRP_MOD 40
#define EVENT_GRP_CTRL 41
#define EVENT_GRP_STATUS 45

// Strings are owned and present after a read.
struct grpAddLog {
    int32_t userId;
    time_t submitTime;              // 32 bits on the line
    char userName[EVENT_USER_LEN];  // 1 to 59 characters
    char *depCond;
    char *timeEvent;
    char *groupSpec;
    char *descSpec;       // GRP_MOD: the new destination
    int32_t delOptions;   // 0x20000 dependency removed, 0x40000000 time event removed
    int32_t delOptions2;  // from version 4.0, else 0
    int32_t fromTarnwell; // after version 3.1, else 0
    char *sla;            // from version 7.0, else ""
    int32_t maxJLimit;    // after version 7.01, else 2147483647
    int32_t grpAttr;      // after version 7.02, else 1
};

struct grpCtrlLog {
    int32_t userId;
    char userName[EVENT_USER_LEN];  // 1 to 59 characters
    char *groupSpec;
    int32_t options;  // with a release: 0x1 the top level only
    int32_t ctrlOp;   // 1 release, 2 hold, 3 delete
};

struct grpStatusLog {
    char *groupSpec;
    int32_t status;
    int32_t oldStatus;
};

// The readers: the body text from `text` to `end`, columns from
// ctx->lineStart, the version ctx->version. 0, 46 (an offset text appended
// to ctx->errMsg) or 55. What was read before a failure stays in the body
// and is released with the record.
int readGrpAddCtx_(const char *text, const char *end, grpAddLog *body, eventParseCtx *ctx);
int readGrpCtrlCtx_(const char *text, const char *end, grpCtrlLog *body, eventParseCtx *ctx);
int readGrpStatusCtx_(const char *text, const char *end, grpStatusLog *body, eventParseCtx *ctx);
// The same for the process-wide version and vqbEventErrMsg.
int readGrpAdd(const char *text, grpAddLog *body);
int readGrpCtrl(const char *text, grpCtrlLog *body);
int readGrpStatus(const char *text, grpStatusLog *body);

// The writers: the body and the line end; 0, or 54.
int writeGrpAdd(FILE *fp, const grpAddLog *body);
int writeGrpCtrl(FILE *fp, const grpCtrlLog *body);
int writeGrpStatus(FILE *fp, const grpStatusLog *body);

// Release (null harmless) and in-place deep copy (the body is a copy by
// value; each owned part becomes one of its own; false for no memory).
void free_grpAddLog(grpAddLog *body);
void free_grpCtrlLog(grpCtrlLog *body);
void free_grpStatusLog(grpStatusLog *body);
bool dup_grpAddLog_(grpAddLog *body);
bool dup_grpCtrlLog_(grpCtrlLog *body);
bool dup_grpStatusLog_(grpStatusLog *body);
