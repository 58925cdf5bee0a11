// The process's resource limits in the portable form that remote execution
// requests and job submission carry.
#pragma once

#include "base/wire/xdr_prim.h"

// Number of slots of a portable limit array.
#define REX_NLIMITS 12

// Sets every slot unlimited, then puts the process's CPU time, file size,
// data, stack and core limits into slots 0 to 4, its open-file limit into
// slot 6 and its address-space limit into slot 8. 0, or -1 when a limit
// cannot be read.
int getLimits(vqdLimit *limits);
