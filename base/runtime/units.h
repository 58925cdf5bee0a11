// Units of limits: the cluster-wide unit in which memory and file-size limits
// are given and shown (VQD_UNIT_FOR_LIMITS), and the conversions between unit
// indexes by steps of 1024 with the rounding every display and every limit
// conversion shares.
//
// Unit index i stands for 1024^i bytes: 0 bytes, 1 K, 2 M, 3 G, 4 T, 5 P,
// 6 E, 7 Z; scaling never goes beyond 7. Integer divisions by 1024 round to
// the nearest (add 512 first) only while the amount is below 1048576, and
// truncate from there on. Scaling towards smaller units saturates, never wraps.
#pragma once

#include <cstdint>

// The configured unit index: -1 until getUnifiedUnit runs, 0 when no (or a
// wrong) unit is configured, 1 ... 7 otherwise. Written once per process.
extern int unifiedUnit;

// The unit letter of each index, a blank for bytes: " KMGTPEZ".
extern const char VQD_UNIT_C[];

// Sets `unifiedUnit` from the value of VQD_UNIT_FOR_LIMITS ("K", "MB", "gb",
// ... "Z"), the first call only: later calls return 0 and change nothing.
// A null or empty text gives 0. A wrong text sets `vqerrno` 25, leaves the
// unit at 0 and returns -1.
int getUnifiedUnit(const char *unit);

// Divides a positive amount by 1024 n times (n of 0 or -1: unchanged).
int64_t convUnifiedUnit(int64_t amount, int n);
// Converts an amount from unit index `from` to unit index `to`; towards
// smaller units the result saturates at INT64_MAX.
uint64_t convBase2UnifiedUnit(uint64_t amount, int from, int to);
// The same for float amounts; towards larger units a quotient of 0.0 or less
// gives 0.0.
float convFloat2UnifiedUnit(float amount, int from, int to);
// Multiplies by 1024 n times; a result at or above `infinity` (or one that
// would not fit 64 bits) gives `infinity`, with a debug message under
// LC_TRACE. An amount of 0 or `infinity`, or n of 0 or -1, is unchanged.
uint64_t convUnifiedUnit2Bytes(uint64_t amount, int n, uint64_t infinity);

// Scale an amount at unit index `unit` to the largest unit (at most 7) that
// keeps it at least 1: the integer form rounds like the divisions above; the
// int-to-float form keeps one decimal, truncated (a negative amount stays as
// it is); the float form does not truncate. All return 0.
int adjScaledIntValue(int amount, int unit, int *scaled, int *scaledUnit);
int adjScaledInt2Float(int amount, int unit, float *scaled, int *scaledUnit);
int adjScaledFloatValue(float amount, int unit, float *scaled, int *scaledUnit);
