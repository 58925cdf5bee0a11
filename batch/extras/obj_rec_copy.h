// Release and deep copy of the cluster-object records of the batch
// interface: batch hosts and their reply, and the generic information
// request. The rules of batch/extras/job_rec_copy.h hold: a release frees
// what the record owns (not the record) and nulls what it freed; a copy
// duplicates texts (null becomes "") and lists.
#pragma once

#include "batch/objmsg/msg_generic.h"
#include "batch/objmsg/msg_host.h"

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
