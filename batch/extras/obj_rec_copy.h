// Release and deep copy of the cluster-object records of the batch
// interface: batch hosts and their reply, and the generic information
// request. The rules of batch/extras/job_rec_copy.h hold: a release frees
// what the record owns (not the record) and nulls what it freed; a copy
// duplicates texts (null becomes "") and lists.
#pragma once

#include "batch/objmsg/msg_generic.h"
#include "batch/objmsg/msg_host.h"
#include "batch/objmsg/msg_queue.h"
#include "batch/objmsg/queue_info_ent.h"

// Frees the counted names, then the name after them with option 0x80 and
// the next with 0x100, the array (count 0) and the resource requirement.
void freeInfoReq(infoReq *req);

// Frees the name, both busy bitmaps, the four load arrays, the run windows
// and the administrator's message. The network entries, the affinity text
// and the topology tree are left: their makers release them.
void freeHostInfoEnt(hostInfoEnt *host);
// Each host through freeHostInfoEnt, then the array; numHosts 0.
void freeHostDataReply(hostDataReply *reply);
// Copies `src` into `dst` (not cleared first; network entries, affinity and
// topology are not copied). 0 when the name, both bitmaps, the four load
// arrays, the windows and the message were all made; else -1 (what was made
// stays for freeHostInfoEnt), also for a null argument.
int copyHostInfoEnt(hostInfoEnt *dst, const hostInfoEnt *src);

// ---- Queues ----

// Frees the queue's texts but two (resRsvLimit and otherStr, which their
// makers release), the threshold arrays (numLoadIndices left), the share
// accounts (count 0) and the absolute-priority lists (count 0). Not for the
// records of a decoded reply, which are the library's (see
// freeCompleteQueueInfoReply).
void freeQueueInfoEnt(queueInfoEnt *queue);
// Copies every member up to exclusiveCuName, then imptSlotBklg,
// successExitValues, maxProtocolInstances and networkReq; the other later
// members keep what `dst` held (it is not cleared first). 0, or -1 when
// either is null; a text or list that cannot be made is null.
int copyQueueInfoEnt(queueInfoEnt *dst, const queueInfoEnt *src);
// Each queue through freeQueueInfoEnt, then the array; numQueues 0. The
// records of a decoded reply are the library's: they go back through the
// reply's free direction.
void freeCompleteQueueInfoReply(queueInfoReply *reply);

// A share account's path. Its copy holds the path and the first seven
// values; adjust, otherValue and otherCount2 are zero.
void freeShareAcctInfoEnt(shareAcctInfoEnt *acct);
shareAcctInfoEnt *copyShareAcctInfoEnt(int count, const shareAcctInfoEnt *src);

// Absolute-priority factors: names and map texts freed, or copied whole.
void freeApsFactorInfo(apsFactorInfo *factor);
void freeApsFactorMap(apsFactorMap *map);
void freeApsLongNameMap(apsLongNameMap *map);
apsFactorInfo *copyApsFactorInfo(int count, const apsFactorInfo *src);
apsFactorMap *copyApsFactorMap(int count, const apsFactorMap *src);
apsLongNameMap *copyApsLongNameMap(int count, const apsLongNameMap *src);
