// Batch library helpers the message codecs share: the two 32-bit words of a
// 64-bit job identifier, and the strict text-to-integer conversion.
#pragma once

#include <cstdint>

// Value of ext_atoi for a text that is not an integer.
#define EXT_ATOI_NOT_INT (-2147483647)

// Splits a job identifier: *low gets the job number (the low 32 bits),
// *high the array index (bits 32 to 62). -1 gives low -1 and high 0.
void jobId64To32(int64_t jobId, int32_t *low, int32_t *high);

// Joins the words into *jobId: (high << 32) | low sign-extended, so that a
// negative low word gives a negative identifier and (-1, 0) gives -1.
void jobId32To64(int64_t *jobId, int32_t low, int32_t high);

// The value when the whole text is a base-10 int32 (isint_), else
// -2147483647, which callers treat as "not a number". Null gives
// -2147483647.
int ext_atoi(const char *text);
