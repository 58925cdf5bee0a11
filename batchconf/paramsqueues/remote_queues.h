// Queues of other clusters: the SNDJOBS_TO and RCVJOBS_FROM lists of a queue,
// and the reservation time MAX_RESERVE_TIME[n] of SLOT_RESERVE and
// RESOURCE_RESERVE.
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/queue_info_ent.h"

// The words of the value as a new list of "queue@cluster " entries (a word
// without '@' names a cluster for this queue; in a send list (send 1) a
// cluster may carry "+n", stored as written). Clusters must be named by the
// shared file and not be the local one; "allclusters" stands for every
// cluster with option 0x2. Refused words are logged (batch error 98) and
// skipped. Null when no entry was made (5402), for no words at all (5396) or
// a null value, and with batch error 55 when memory ran out.
char *parseRemoteQ(queueInfoEnt *queue, const char *value, const char *fileName, int lineNum,
                   const char *section, int options, int send);

// Reads "MAX_RESERVE_TIME[n]" of the keyword's value into resvHoldTime
// (1 to 2147483646) and sets Q_ATTRIB_BACKFILL when the value holds BACKFILL
// and Q_ATTRIB_RESOURCE_RESERVE for the keyword RESOURCE_RESERVE. 0, or -1
// with batch error 98 after a logged refusal. The value is not changed.
int getReserve(queueInfoEnt *queue, const char *fileName, int lineNum, confKeyEnt key);
