// The names of all objects of one kind, in file order, as the engine's line
// model holds them.
#pragma once

#include "batchconf/liveconf/line_model.h"

// Appends to *names (created with room for 32 when NULL, grown as needed)
// the names of the section's items (each item key cut at its last '@') and
// counts them in *count. 0, or -1 for a NULL argument or when memory runs
// out. An array that stays empty is freed and *names set to NULL.
int LiC_getKeys4LineOfSection(struct section *sec, char ***names, int *count);
// A new array of the names of every item of the kind (the caller frees each
// name and the array) with their number in *count; NULL (count 0) when there
// are none or on failure.
char **LiC_getKeyList4LinesOfObjectSection(int kind, int *count);
