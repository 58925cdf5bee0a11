// Resource limits and usage records of jobs, and the job file on a
// connection.
//
// Limit arrays hold VQB_RLIM_NLIMITS int limits; the size limits (file size,
// data, stack, core, memory and swap: indices 1 to 5 and 8) are kept in
// kilobytes in the batch records. Values of 0 or less are markers of the
// callers (no limit set) and never change.
#pragma once

#include <cstdint>

#include "base/wire/xdr_prim.h"
#include "base/wire/xdr_usage.h"

// Converts the size limits above 0: a non-zero `toKb` divides by 1024, 0
// multiplies by 1024.
void convertRLimit(int *limits, int toKb);

// 1 when every size limit is 0 or less or below 2097152 kilobytes (so that
// it still fits an int in bytes); else 0.
int limitIsOk_(const int *limits);

// Copies the usage values and deep-copies the process and process-group
// arrays. When an array cannot be allocated the destination keeps its own.
void copyJUsage(jRusage *to, const jRusage *from);

// Writes the length as 4 bytes in network order, then the bytes. 0, or -1
// with batch error 54 on a short write.
int sndJobFile_(int s, lenData *jf);
