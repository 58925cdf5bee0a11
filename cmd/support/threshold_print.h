// Printing of load thresholds and resource limits for the long displays:
// the scheduling and stop thresholds of every load index, the resource
// limits with their units, the memory-limit type and the pluggable
// authentication setting. Everything goes to standard output.
//
// Load index i: 0 to 10 are r15s, r1m, r15m, ut, pg, io, ls, it, tmp, swp
// and mem; further indices are labelled by resTable[i] of the cluster
// information. A threshold of 2147483648 or more (or -2147483648 or less)
// is not set and prints the index's dash. Busy marks are a bit array: bit
// i % 32 of word i / 32 puts a star before index i's value.
#pragma once

#include <cstdint>

#include "base/hosts/kio_msg_host.h"

// Width of one threshold cell, terminator included.
#define THRESHOLD_CELL_LEN 40

// The unlimited value of processor and per-job host limits.
#define PRT_LIMIT_UNLIMITED 2147483647

// Prints the threshold table: the head line, the scheduling row, the stop
// row (when stopThresholds is given), then the further indices in groups
// that fit 80 columns; a record of fewer than 11 indices prints only its
// own cells. Busy arrays may be null. 0, or -1 (after "%s: %s()
// failed." on standard error) when the cells cannot be allocated.
int printThresholds(const float *schedThresholds, const float *stopThresholds, const int32_t *schedBusy,
                    const int32_t *stopBusy, int nIdx, const vqInfo *info);

// Formats one row: cell i of `cells` (THRESHOLD_CELL_LEN bytes each) for
// index i < nIdx, busy values starred, the star then moved right over the
// blanks that follow it.
void fillThresholdCells(const float *thresholds, char *cells, const int32_t *busy, int nIdx,
                        const vqInfo *info);

// The index's dash when the value is not set, else the value with the format.
void formatThresholdCell(char *cell, const char *format, int index, float value);

// End (exclusive) of the group of further indices from `first` that fits
// 80 columns; `first` for a null table.
int getDispEnd(const vqInfo *info, int first, int end);

// The column format of a further index's name; a buffer the next call
// overwrites.
const char *getPrtFmt(const char *name);

// Prints the set limits of the 12-entry limit array (sizes in KB, times in
// seconds), converting CPU and run time to minutes of the host-spec host.
// procLimits (minimum, default, maximum) and hostLimits (minimum, maximum)
// may be null.
void prtResourceLimit(const int *limits, const char *hostSpec, float cpuFactor, const int *procLimits,
                      const int *hostLimits);

// " %-.1f min of <host>" (or without the host) for `limit` seconds at the
// CPU factor; nothing for a factor of 0.
void prtLimit(int limit, const char *hostSpec, float cpuFactor);

// The memory-limit type: JOB, TASK, PROCESS for bits 0x1, 0x2, 0x4;
// nothing for 2147483647.
void prtAppMemLimitType(int flags);

// The pluggable-authentication setting: 1 enabled, -1 nothing, else disabled.
void prtPamInfo(int setting);
