// PREEMPTION of a queue: PREEMPTIVE[q1 q2+3] (queues this one may preempt,
// each of lower priority, "+n" a preference kept as written) and
// PREEMPTABLE[q3] (queues that may preempt it, each of higher priority).
// The section step keeps the value as written; once every queue of the file
// is known the reader checks the names and rewrites the value.
#pragma once

#include <string>

#include "batch/objmsg/queue_info_ent.h"

// Rewrites the queue's preemption value into its normalised text
// ("PREEMPTIVE[a b]  PREEMPTABLE[c]  ", a keyword without a list followed by
// one blank) and sets Q_ATTRIB_PREEMPTIVE / Q_ATTRIB_PREEMPTABLE. Refused
// names are logged (batch error 98) and dropped; a list left empty or
// without "]" drops the whole setting (preemption null, the two bits as
// before the call) and gives -1. 0 otherwise. Only names and priorities of
// other queues are read, so lists naming each other resolve in one pass.
int checkPreemptQueues(queueInfoEnt *queue);

// Appends "[names]  " for the list that follows a keyword in `text` (blanks
// first); nothing when no list follows. 0, or -1 when the list has no "]" or
// no name survived.
int copyPreemptionQueues(char *text, std::string &out, queueInfoEnt *queue, int preemptive);

// 0 when the keyword at `at` in value stands alone (after the start, a
// blank or "]"; before a blank, "[" or the end), else -1 with batch error 98.
int checkPreemptKeyword(const char *value, const char *at, int keyLen);

// Cuts a "+digits" (or lone trailing "+") preference off the name: 1, or 1
// unchanged without "+"; 0 when a non-digit follows the "+".
int stripQueuePreference(char *name);
