// Release of guaranteed resource pool entries (batch/objmsg/msg_guarpool.h),
// whichever reply they came from.
#pragma once

#include "batch/objmsg/msg_guarpool.h"

// Releases every text, list and array of each of the `count` entries, then
// the array. Nothing for a null array or a count of 0 or less.
void vqb_freeGuaranteedResourcePoolEntArray(guaranteedResourcePoolEnt *pools, int count);
