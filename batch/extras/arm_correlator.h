// ARM 4.0 transaction correlators of submitting applications, passed to the
// job in Base64.
#pragma once

struct armCorrelator;

// Longest correlator: its first two bytes (network order) give its length.
#define ARM_CORRELATOR_MAX 512

// *text becomes a new Base64 text of the correlator (the caller frees it).
// 0, or a negative value for a null correlator, a length outside 4-512 or no
// memory.
int armBase64EncodeCorrelator(const armCorrelator *corr, char **text);
