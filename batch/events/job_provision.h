// Provisioning of hosts for a job: JOB_PROVISION_START names the
// provisioning request and may carry the job's start data (laid out as a
// JOB_START body), JOB_PROVISION_END gives the final state with two host
// lists. Either names a live-migration host when flag 0x80 is set. The
// vqb_ routines give programs outside this system the same writers and
// readers; a caller of the readers sets `version` to the record's version
// first.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batch/events/event_parse.h"
#include "batch/events/job_start.h"

#define EVENT_JOB_PROVISION_START 74
#define EVENT_JOB_PROVISION_END 75
// The flag of a live migration: only then is liveMigrateHost on the line.
#define PROVISION_LIVE_MIGRATE 0x80

struct jobProvisionStartLog {
    int32_t jobId;
    int32_t idx;
    char *provision_reqid;  // owned
    int32_t provisionFlags;
    int32_t hasJobStartLog;  // non-zero: the start data is on the line
    struct jobStartLog jobStartLog;
    char *liveMigrateHost;  // owned; absent without the live-migration flag
};

struct jobProvisionEndLog {
    int32_t jobId;
    int32_t idx;
    char *provision_reqid;  // owned
    int32_t provisionFlags;
    int32_t state;         // carried unchanged
    int32_t numExecHosts;  // never more than the names held
    char **execHosts;      // absent for a count of 0 or less
    int32_t numHosts;
    char **hosts;
    char *liveMigrateHost;  // owned; absent without the live-migration flag
};

// Read the body that starts at `text` for a record of the process-wide
// `version`, appending offset texts to vqbEventErrMsg: 0, 46 malformed, 55
// no memory, the start data reader's own result, or the host-list
// expansion's 35. readJobProvisionStart also stores the start data reader's
// result in vqberrno as soon as it has it. What was read before a failure
// stays in the body and is released as usual.
int readJobProvisionStart(const char *text, jobProvisionStartLog *body);
int readJobProvisionEnd(const char *text, jobProvisionEndLog *body);
// The same in a parse context (text up to `end`, columns from
// ctx->lineStart, version ctx->version); *startResult (when given)
// receives the start data reader's result.
int readJobProvisionStartCtx_(const char *text, const char *end, jobProvisionStartLog *body,
                              eventParseCtx *ctx, int *startResult);
int readJobProvisionEndCtx_(const char *text, const char *end, jobProvisionEndLog *body, eventParseCtx *ctx);
// Write the body and the line end: 0, 54, or (JOB_PROVISION_START) the
// start data writer's result, which is also stored in vqberrno.
int writeJobProvisionStart(FILE *fp, const jobProvisionStartLog *body);
int writeJobProvisionEnd(FILE *fp, const jobProvisionEndLog *body);
// Free what the bodies own (the start data's whatever hasJobStartLog says)
// and leave it absent; the counts stay. Null is harmless.
void free_jobProvisionStartLog(jobProvisionStartLog *body);
void free_jobProvisionEndLog(jobProvisionEndLog *body);
// Replace every owned part by a copy of its own, the start data's apart
// (the caller copies that): false when memory runs out.
bool dup_jobProvisionStartLog_(jobProvisionStartLog *body);
bool dup_jobProvisionEndLog_(jobProvisionEndLog *body);

// The exported forms: the results of the routines they call, unchanged.
int vqb_writeJobProvisionStart(FILE *fp, const jobProvisionStartLog *body);
int vqb_readJobProvisionStart(const char *text, jobProvisionStartLog *body);
int vqb_writeJobProvisionEnd(FILE *fp, const jobProvisionEndLog *body);
int vqb_readJobProvisionEnd(const char *text, jobProvisionEndLog *body);
