// Allocation that leaves a grid log line naming its caller when memory runs out.
#pragma once

#include <cstddef>

// calloc of count elements of size bytes; on failure logs
// "%s:calloc() failed for count %d size %d" at error level and returns null.
void *log_calloc(int count, int size, const char *who);

// malloc; on failure logs "%s:malloc() failed for size %d" and returns null.
void *log_malloc(int size, const char *who);
// realloc; on failure logs "%s:realloc() failed for size %d" and returns
// null, the old block still valid.
void *log_realloc(void *block, int size, const char *who);
