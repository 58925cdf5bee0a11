// Guaranteed resource pools: the query of the master's pools, and the
// release of pool entries (batch/objmsg/msg_guarpool.h), whichever reply
// they came from.
#pragma once

#include "batch/objmsg/msg_guarpool.h"

// Asks the master about the pools of `req` (read only). 0 with *pools the
// entries (the caller releases them with vqb_freeGuaranteedResourcePoolEntArray)
// and *count their number (0 and null for none; a negative count is 0); a
// reply without a body leaves both untouched. -1 with vqberrno: 35 (a null
// argument), 61, the routing's or authentication's number, or the reply
// status; or with vqerrno 23 when the request buffer cannot be had. After a
// failure *pools and *count are as they were.
int vqb_guaranteedResourcePoolInfo(const guaranteedResourcePoolInfoReq *req, guaranteedResourcePoolEnt **pools,
                                   int *count);

// Releases every text, list and array of each of the `count` entries, then
// the array. Nothing for a null array or a count of 0 or less.
void vqb_freeGuaranteedResourcePoolEntArray(guaranteedResourcePoolEnt *pools, int count);
