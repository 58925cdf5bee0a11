// Retry of a whole submission attempt after failures that may go away by
// themselves, by base error class (vqerrno): VQB_QZPOST_ERR_RETRY =
// "[RETRY_CNT n] [ERR_TYPE class ...]" with the classes BAD_XDR (1), MSG_SYS
// (2), TIMEOUT (12), INTERNAL (83), ALL (140) or a number 1-140; and
// VQB_QZPOST_XDR_RETRY (environment) for XDR failures. Attempts are 3
// seconds apart. Each attempt keeps the master's name for its length unless
// VQD_CACHE_MASTER_NAME is "N".
#pragma once

#include <cstdint>

#include "batch/jobmsg/msg_submit_reply.h"

struct submit;

// Most retries a setting may ask for, and the count used when RETRY_CNT is
// missing or 0.
#define SUBRETRY_MAX 50
#define SUBRETRY_DEFAULT 5
#define SUBRETRY_ALL 140

// One attempt, then the configured retries. The job id of the attempt that
// succeeded, or the last attempt's result with its error numbers; -1 with
// vqberrno 55 when memory runs out while the setting is read.
int64_t vqb_submit_withretry(submit *req, submitReply *reply);

// The retry count (0-50) of VQB_QZPOST_ERR_RETRY, with the class list (the
// numbers separated by one blank, or "140") in *types, which the caller
// frees (null when the setting is unset). -1 with vqberrno 55.
int getRetryTimesAndTypes(char **types);

// 1 when `err` is in the list or the list holds 140; 0 otherwise (silently
// for no list or err 0).
int isRetryErrorType(const char *types, int err);

// "BAD_XDR", "MSG_SYS", "TIMEOUT", "INTERNAL", or the number (static buffer).
const char *retryErrorTypeName(int err);

// 1 for BAD_XDR, MSG_SYS, INTERNAL, TIMEOUT, ALL and an integer 1-140.
int isValidRetryErrorType(const char *word);

// 1 unless VQD_CACHE_MASTER_NAME is "N" (any case).
int useCachedMasterName(void);
