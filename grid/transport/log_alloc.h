// Allocation that leaves a grid log line naming its caller when memory runs out.
#pragma once

#include <cstddef>

// calloc of count elements of size bytes; on failure logs
// "%s:calloc() failed for count %d size %d" at error level and returns null.
void *log_calloc(int count, int size, const char *who);
