// APS_PRIORITY of a queue: per absolute-priority factor (FS, RSRC, WORK,
// JPRIORITY, QPRIORITY, MEM, SWAP, PROC) a weight, a limit and a grace
// period, written WEIGHT[[FS, 10] [MEM, 0.5]] LIMIT[[FS, 100]]
// GRACE_PERIOD[[MEM, 30m]].
//
// The bound of weights and limits is the parameters' spareFactor
// (queue_params.h); a factor without a limit gets the bound.
#pragma once

#include "base/runtime/hash_table.h"
#include "batch/objmsg/queue_info_ent.h"

// Reads the value (changed in place) into the queue's apsFactors and
// numApsFactors, keeping the factors that have a weight. 0 when at least one
// factor was stored, else -1: after a syntax error (the queue's factors are
// then left alone; the message logged only with a file name), when no factor
// survived (5474; the fields become null and 0), or with batch error 55 when
// memory ran out. A refused pair is logged, leaves batch error 98 and is
// skipped.
int parseAbsPriority(queueInfoEnt *queue, char *value, const char *fileName, int *lineNum,
                     const char *section);

// A new array of copies of the table's factors that have a weight (the
// others are logged with 5504 and removed from the table), in the table's
// walk order, with *count set; null with *count 0 when none is left, the
// table is null or memory ran out.
apsFactorInfo *sanityCheck4Factors(hashTable *factors, int *count, const char *fn, const char *fileName,
                                   int *lineNum, const char *section);

// Seconds of a grace period "n", "nh", "nm" or "ns" (n from 1; without a
// unit hours), blanks allowed only at the end; 2147483647 when not valid or
// too large.
int parseGracePeriod(const char *text);

// Frees the factor's name and the factor.
void freeApsFactor(apsFactorInfo *factor);
