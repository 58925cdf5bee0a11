// The pair of load-threshold arrays (scheduling and stopping thresholds, one
// value per load index) that the job record, queue and host codecs decode
// into and reuse from record to record.
#pragma once

#include <cstdint>

// Frees both arrays and allocates them anew, zero-filled, with n entries
// each, setting *held to n; -1 (held 0) when either allocation fails or n is
// negative.
int allocLoadIdx(float **loadSched, float **loadStop, int32_t *held, int32_t n);
