// Initialising and releasing the queue record of the queues-file reader.
#pragma once

#include "batch/objmsg/queue_info_ent.h"

// Stores every field's initial value: unset integers 2147483647, unset floats
// 2147483648.0, texts and arrays null, the fair-share factors -1.0 and the
// fields the reader fills with their own defaults. The fields only the
// master's reply fills (share accounts, replyInt2 to replyInt10 but
// replyInt1, replyStr1, the factor maps) are left as they are.
void initQueueRecord(queueInfoEnt *queue);

// Frees every text and array the reader fills and sets its pointer to null,
// for the APS factors each factor's name first; the record itself, the share
// accounts, replyStr1, the factor maps and otherWord are not touched. A null
// record does nothing; a second call finds nothing left to free.
void freeQueueRecord(queueInfoEnt *queue);
