#include "batchconf/usershosts/vm_addon.h"

int check_if_member_is_a_jobvm(groupInfoEnt *, const char *, const char *, int) { return 0; }
