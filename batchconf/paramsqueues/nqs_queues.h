// NQS_QUEUES of a queue (destinations queue@host on NQS hosts, limited per
// process by maxNqsQueues) and the bridge from REQUEUE_EXIT_VALUES to the
// requeue exit-value checker.
#pragma once

#include "batch/objmsg/queue_info_ent.h"

struct queueStepCtx;

// Longest destination word, official host name included.
#define NQS_DEST_MAX 255

// Stores the accepted destinations in nqsQueues ("queue@officialhost "
// each) and sets Q_ATTRIB_NQS when there is one. Refused words are logged
// (5372, 5373; batch error 98) and skipped. The number accepted, or -1 with
// batch error 55 when memory ran out.
int parseNqsQueues(queueInfoEnt *queue, const char *value, const char *fileName, int *lineNum);

// Runs requeueEValuesCheck on the value into requeueEValues. 1, or 0 when
// the checker failed (its batch error left).
int checkRequeEValues(queueInfoEnt *queue, const char *value, const char *fileName, int *lineNum);

// The NQS_QUEUES step of a section: QSTEP_NEXT, or QSTEP_DROP when no NQS
// queue is allowed, the process limit is reached or memory ran out.
int nqsQueuesStep_(queueStepCtx &c);
