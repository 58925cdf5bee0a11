// The JOB_OCCUPY_REQ and JOB_VACATED record bodies: a job's requests to
// occupy hosts in execution clusters, and the job having vacated them. The
// requests of one record are a queue of occupyReq entries that can be
// searched by execution job id or by cluster.
//
// Cluster and host names of the requests are written bare: they end at the
// next white space, and the reader takes at most 1,023 characters of each.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/runtime/vq_queue.h"
#include "batch/events/event_parse.h"

#define EVENT_JOB_OCCUPY_REQ 29
#define EVENT_JOB_VACATED 30

// One occupy request, owned by the queue entry that holds it.
struct occupyReq {
    int64_t jobId;      // the record's jobId
    int64_t execJid;    // the job's id in the execution cluster
    char *execCluster;  // owned
    int32_t numOccupyHosts;
    char **occupyHosts;  // owned
};

struct jobOccupyReqLog {
    int32_t userId;
    int32_t jobId;
    int32_t numOccupyRequests;
    struct vqQueue *occupyReqQueue;  // owned; line order; absent before a read
    int32_t idx;                     // after version 3.0, else 0
    char userName[EVENT_USER_LEN];   // 1 to 59 characters
};

struct jobVacatedLog {
    int32_t userId;
    int32_t jobId;
    int32_t idx;                    // after version 3.0, else 0
    char userName[EVENT_USER_LEN];  // 1 to 59 characters
};

// The queue's comparison: mode 0 compares the 64-bit job id carried in the
// key pointer's value with execJid (0 equal, else 1); mode 1 compares the
// key, a cluster name, with execCluster byte by byte (0 equal). Any other
// mode, and an absent request, give 1.
int occupyReqCompare(void *key, void *request, int mode);
// The queue's release: frees the request with everything it owns.
void occupyReqDestroy(void *request);

// The readers take a body that starts at `text`, for a record of the
// process-wide `version`, and append offset texts to vqbEventErrMsg. A
// record of version 4.0 or older carries no user name: the user id's is
// looked up. 0; 46 malformed (also a name token longer than 1,023
// characters); 53 the look-up failed (logged); 55 no memory. After a
// failure the requests read whole stay in the queue.
int readJobOccupyReq(const char *text, jobOccupyReqLog *body);
int readJobVacated(const char *text, jobVacatedLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart, version ctx->version).
int readJobOccupyReqCtx_(const char *text, const char *end, jobOccupyReqLog *body, eventParseCtx *ctx);
int readJobVacatedCtx_(const char *text, const char *end, jobVacatedLog *body, eventParseCtx *ctx);

// The writers: the body and the line end; 0, or 54 at the first write that
// fails. JOB_OCCUPY_REQ gives 50, writing nothing, when the queue does not
// hold numOccupyRequests requests (an absent queue holds none).
int writeJobOccupyReq(FILE *fp, const jobOccupyReqLog *body);
int writeJobVacated(FILE *fp, const jobVacatedLog *body);

// Destroys the request queue with its requests and leaves it absent; null
// is harmless.
void free_jobOccupyReqLog(jobOccupyReqLog *body);
// A new queue in *to holding copies of the requests of `from` (empty for an
// absent one), in the same order. 0, or 55 when memory runs out: *to then
// holds the requests copied so far (absent when it could not be made).
int copyOccupyReqQueue_(const vqQueue *from, vqQueue **to);
