// Yes-or-no keywords of a queue (BACKFILL, IGNORE_DEADLINE,
// ENQUE_INTERACTIVE_AHEAD, DISPATCH_BY_QUEUE, SLA_GUARANTEES_IGNORE), each one
// bit of an attribute word of the queue record.
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/queue_info_ent.h"

// y or yes (any case) sets the bit of `attributes`, n or no clears it; any
// other value (also the empty one) logs 5438, clears the bit and sets batch
// error 98. A null value does nothing. On an NQS queue the bit is kept and
// 5437 logged (batch error 98).
void addBinaryAttributes(const char *fileName, int *lineNum, queueInfoEnt *queue, confKeyEnt key, int bit,
                         const char *keyword);
// The same for a bit of `attributes2`.
void addBinaryAttributes2(const char *fileName, int *lineNum, queueInfoEnt *queue, confKeyEnt key, int bit,
                          const char *keyword);
