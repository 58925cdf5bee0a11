// The resize family of event record bodies. The notification records trace
// how a running job is told that its allocation changes:
// JOB_RESIZE_NOTIFY_START (the hosts concerned), JOB_RESIZE_NOTIFY_ACCEPT
// (the notification command's process and status) and JOB_RESIZE_NOTIFY_DONE
// (its final status). JOB_RESIZE_RELEASE records a request to give part of
// the allocation back, JOB_RESIZE_CANCEL a cancelled pending request and
// JOB_RESIZE the change itself. The writers always write the newest layout;
// the readers read each field only when the record version carries it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/events/event_parse.h"
#include "batch/extras/affinity_data.h"

#define EVENT_JOB_RESIZE_NOTIFY_START 60
#define EVENT_JOB_RESIZE_NOTIFY_ACCEPT 61
#define EVENT_JOB_RESIZE_NOTIFY_DONE 62
#define EVENT_JOB_RESIZE_RELEASE 63
#define EVENT_JOB_RESIZE_CANCEL 64
#define EVENT_JOB_RESIZE 65

// Host arrays: one entry per slot (a host may repeat); after a read, failed
// or not, the count never exceeds the entries filled, and the array is
// absent when it was not made.
struct jobResizeNotifyStartLog {
    int32_t jobId;
    int32_t idx;
    int32_t notifyId;
    int32_t numResizeHosts;
    char **resizeHosts;    // owned
    int32_t flags;         // from version 9.1, else 0
    int32_t nextStatusNo;  // from version 9.11, else -1
};

struct jobResizeNotifyAcceptLog {
    int32_t jobId;
    int32_t idx;
    int32_t notifyId;
    int32_t resizeNotifyCmdPid;
    int32_t resizeNotifyCmdPGid;
    int32_t status;
    int32_t nextStatusNo;  // from version 9.11, else -1
};

struct jobResizeNotifyDoneLog {
    int32_t jobId;
    int32_t idx;
    int32_t notifyId;
    int32_t status;
    int32_t nextStatusNo;  // from version 9.11, else -1
};

struct jobResizeReleaseLog {
    int32_t jobId;
    int32_t idx;
    int32_t reqId;
    int32_t options;
    int32_t userId;
    char *userName;         // owned; may be empty
    char *resizeNotifyCmd;  // owned; may be empty
    int32_t numResizeHosts;
    char **resizeHosts;                // owned
    struct AffinityJobData *affinity;  // owned; from version 9.11, or absent
    int32_t nextStatusNo;              // from version 9.11, else -1
};

struct jobResizeCancelLog {
    int32_t jobId;
    int32_t idx;
    int32_t userId;
    char *userName;        // owned; may be empty
    int32_t nextStatusNo;  // from version 9.11, else -1
};

struct jobResizeLog {
    int32_t jobId;
    int32_t idx;
    time_t startTime;
    int32_t userId;
    char userName[EVENT_USER_LEN];  // 1 to 59 characters
    int32_t resizeType;
    time_t lastResizeStartTime;
    time_t lastResizeFinishTime;
    int32_t numExecHosts;
    char **execHosts;  // owned
    int32_t numResizeHosts;
    char **resizeHosts;                // owned
    struct AffinityJobData *affinity;  // owned; from version 9.11, or absent
};

// The readers take a body that starts at `text`, for a record of the
// process-wide `version`, and append offset texts to vqbEventErrMsg. A
// host count of 0 is logged, not described, and gives 46. Results: 0; 46
// malformed (also an affinity text that does not parse); 55 no memory (also
// a negative host count); 35 or 55 from the host list expansion.
int readJobResizeNotifyStart(const char *text, jobResizeNotifyStartLog *body);
int readJobResizeNotifyAccept(const char *text, jobResizeNotifyAcceptLog *body);
int readJobResizeNotifyDone(const char *text, jobResizeNotifyDoneLog *body);
int readJobResizeRelease(const char *text, jobResizeReleaseLog *body);
int readJobResizeCancel(const char *text, jobResizeCancelLog *body);
int readJobResize(const char *text, jobResizeLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart, version ctx->version).
int readJobResizeNotifyStartCtx_(const char *text, const char *end, jobResizeNotifyStartLog *body,
                                 eventParseCtx *ctx);
int readJobResizeNotifyAcceptCtx_(const char *text, const char *end, jobResizeNotifyAcceptLog *body,
                                  eventParseCtx *ctx);
int readJobResizeNotifyDoneCtx_(const char *text, const char *end, jobResizeNotifyDoneLog *body,
                                eventParseCtx *ctx);
int readJobResizeReleaseCtx_(const char *text, const char *end, jobResizeReleaseLog *body, eventParseCtx *ctx);
int readJobResizeCancelCtx_(const char *text, const char *end, jobResizeCancelLog *body, eventParseCtx *ctx);
int readJobResizeCtx_(const char *text, const char *end, jobResizeLog *body, eventParseCtx *ctx);

// The writers: the body and the line end; 0, or 54 at the first write that
// fails (also for a host list that cannot be written or an affinity tree
// that does not print).
int writeJobResizeNotifyStart(FILE *fp, const jobResizeNotifyStartLog *body);
int writeJobResizeNotifyAccept(FILE *fp, const jobResizeNotifyAcceptLog *body);
int writeJobResizeNotifyDone(FILE *fp, const jobResizeNotifyDoneLog *body);
int writeJobResizeRelease(FILE *fp, const jobResizeReleaseLog *body);
int writeJobResizeCancel(FILE *fp, const jobResizeCancelLog *body);
int writeJobResize(FILE *fp, const jobResizeLog *body);

// Release what a body owns and leave it absent; the counts stay. Null is
// harmless.
void free_jobResizeNotifyStartLog(jobResizeNotifyStartLog *body);
void free_jobResizeReleaseLog(jobResizeReleaseLog *body);
void free_jobResizeCancelLog(jobResizeCancelLog *body);
void free_jobResizeLog(jobResizeLog *body);
