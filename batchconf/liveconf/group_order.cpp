#include "batchconf/liveconf/group_order.h"

// The groups are kept in the order the file gives them; nothing needs
// moving yet.
int LiC_orderGroup(const char *, const char *, int, int) { return 0; }
