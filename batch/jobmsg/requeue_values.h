// Requeue exit-value lists: the exit codes of a job that make the batch
// system requeue it instead of finishing it, with "all", "~N" (not covered by
// the "all" of the same scope) and an EXCLUDE( … ) scope of codes that must
// not cause a requeue. One grammar serves four callers, told apart by the
// caller kind; the check normalises a list, the parse turns it into the
// entries job submission sends.
#pragma once

#include "batch/jobmsg/msg_requeue.h"

// Caller kinds.
#define REQUEUE_KIND_QUEUE 0     // REQUEUE_EXIT_VALUES of a queue
#define REQUEUE_KIND_APP 1       // REQUEUE_EXIT_VALUES of an application profile
#define REQUEUE_KIND_SUBMIT 2    // the requeue option of job submission
#define REQUEUE_KIND_PREEXEC 3   // PREEXEC_EXCLUDE_(HOST_)EXIT_VALUES of the parameters file

// Value of the entry for "~0".
#define REQUEUE_NOT_ZERO 2147483646

// Checks `list` and stores its normalised text (accepted words separated by
// one blank) in *result, a new string the caller frees. 0 when every word was
// accepted; -1 with batch error 98 when a word was dropped (the result still
// set) or nothing valid remains (the result not set). Kinds 0, 1 and 3 log
// each dropped word; kind 2 writes the first bad word and ": " to standard
// error and returns -1 with its batch error number (299-303, 333). -1 with 55
// when memory runs out. `fileName`, `name` (queue or profile) and `lineNum`
// only feed the messages.
int requeueEValuesCheck(char **result, const char *list, const char *fileName, const char *name, int lineNum,
                        int kind);

// Parses `list` into a new array of entries (value entries, then the end
// entry) in *entries, freed by the caller with one free; returns the number
// of entries, the end entry included. Kind 2 fails on the first bad or
// repeated value (-1 with 299 or 300); other kinds set *skipped to 1 and go
// on. -1 with 55 when memory runs out.
int requeueEStructParse(requeueEStruct **entries, const char *list, int *skipped, int kind);
