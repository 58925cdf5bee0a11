// Checkers of single values of the parameters and queues files: they accept
// or refuse a value, log what they refuse and, for some keys, rewrite the
// value into its normal form. Checkers return 0 for an accepted value; a
// refused value leaves batch error 98 for the reader, which drops it.
#pragma once

struct clusterInfo;

// ALLOW_EVENT_TYPE: the first event name that is no record type (valid until
// the next call), or null when every name is one. Names listed twice are
// logged (6287/6288) with batch error 98.
char *checkEventTypes(const char *value, const char *fileName, int *lineNum);

// Keeps a copy of the cluster's administrator user ids; 0, or -1 when the
// copy cannot be allocated (no ids are then kept).
int setAdminIds(const clusterInfo *cluster);
// The kept administrator ids (the first is the primary administrator).
extern int *adminIds_;
extern int nAdminIds_;

// ENV_VARS of an application profile: "NAME='value',…" in double quotes.
// *result receives the accepted pairs in double quotes (a new string), or
// null when none is kept. 0 or -1.
int checkEnvVars(char *value, const char *profile, char **result);
// One NAME='value' pair: 0 valid, -1 refused (logged, batch error 98), -2 a
// variable the batch system reserves.
int checkEnvPair(const char *pair, const char *profile);

// ZQ_RES_RATIO "default factor/cluster …": rewrites the value in place to its
// normal form (duplicate clusters dropped with a message). 0; -1 a factor
// below 1.0; -2 or -3 a format error.
int checkPerClusSlotFactor(char *value);

// DEFAULT_JOB_CWD and DEFAULT_JOB_OUTDIR: a UNIX path, optionally "|" and a
// Windows path. Leading blanks of a value without "|" are removed in place.
// 0 valid, -1 refused.
int checkJobCwdDir(char *value, const char *keyName);

// SUCCESS_EXIT_VALUES of a queue (kind 0) or an application profile (kind
// 1; other kinds are silent): exit codes 0 … 255, each once. *result receives
// the kept codes, each followed by one blank (a single blank when none). 0,
// or -1 (batch error 98, or 55 when memory runs out).
int successEValuesCheck(char **result, const char *value, const char *fileName, const char *name, int lineNum,
                        int kind);

// REMOVE_HUNG_JOBS_FOR: "runlimit", "all[,wait_time=N]" or rules
// "category[,wait_time=N]" separated by ':' (categories runlimit and
// host_unavail). With `apply` the accepted rules set the switches below.
// 0; 35 or 98 on a refusal.
int parseRemoveHungJob(const char *value, int apply);
extern int forceKillRunLimit;
extern int removeJobHostUnavailable;
extern int forceKillRunLimitTimeout;
extern int removeJobHostUnavailableTimeout;

// Removes leading and trailing white space in place.
void trimBlanks(char *text);
