// Control actions on the cluster's objects and the state of the master
// batch daemon as the event log records them: the writers of QUEUE_CTRL,
// HOST_CTRL, EVENT_HGHOST_CTRL and HBD_DIE (whose bodies and readers are
// batch/events/event_record.h's, their readers here; HBD_START and LOG_SWITCH are
// batch/events/master_records.h's), and UNFULFILL (a
// job's requests not yet fulfilled) and LOAD_INDEX (the load-index names)
// read and written. The writers always write the newest layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/event_parse.h"
#include "batch/events/load_index_log.h"

#define EVENT_UNFULFILL 9
#define EVENT_LOAD_INDEX 11

struct queueCtrlLog;
struct hostCtrlLog;
struct hgHostCtrlLog;
struct hbdDieLog;

struct unfulfillLog {
    int32_t jobId;
    int32_t notSwitched;
    int32_t sig;
    int32_t sig1;
    int32_t sig1Flags;
    time_t chkPeriod;  // 32 bits on the line
    int32_t notModified;
    int32_t idx;  // after version 3.0, else 0
};

// The readers (body text to `end`, columns from ctx->lineStart, version
// ctx->version): 0, 46 (offset text appended), 53 (a record older than 4.1
// whose user id has no user name; logged, no text appended; the first three
// only) or 55. A LOAD_INDEX body keeps the names read before a failure, the
// rest of its array absent.
int readQueueCtrlCtx_(const char *text, const char *end, queueCtrlLog *body, eventParseCtx *ctx);
int readHostCtrlCtx_(const char *text, const char *end, hostCtrlLog *body, eventParseCtx *ctx);
int readHgHostCtrlCtx_(const char *text, const char *end, hgHostCtrlLog *body, eventParseCtx *ctx);
int readHbdDieCtx_(const char *text, const char *end, hbdDieLog *body, eventParseCtx *ctx);
int readUnfulfillCtx_(const char *text, const char *end, unfulfillLog *body, eventParseCtx *ctx);
int readLoadIndexCtx_(const char *text, const char *end, loadIndexLog *body, eventParseCtx *ctx);
// The same for the process-wide version and vqbEventErrMsg.
int readQueueCtrl(const char *text, queueCtrlLog *body);
int readHostCtrl(const char *text, hostCtrlLog *body);
int readHgHostCtrl(const char *text, hgHostCtrlLog *body);
int readHbdDie(const char *text, hbdDieLog *body);
int readUnfulfill(const char *text, unfulfillLog *body);
int readLoadIndex(const char *text, loadIndexLog *body);

// The writers: the body and the line end; 0, or 54.
int writeQueueCtrl(FILE *fp, const queueCtrlLog *body);
int writeHostCtrl(FILE *fp, const hostCtrlLog *body);
int writeHgHostCtrl(FILE *fp, const hgHostCtrlLog *body);
int writeHbdDie(FILE *fp, const hbdDieLog *body);
int writeUnfulfill(FILE *fp, const unfulfillLog *body);
int writeLoadIndex(FILE *fp, const loadIndexLog *body);

// Release (null harmless) and in-place deep copy (false for no memory).
void free_loadIndexLog(loadIndexLog *body);
bool dup_loadIndexLog_(loadIndexLog *body);
