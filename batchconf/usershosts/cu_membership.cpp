#include "batchconf/usershosts/cu_membership.h"

int checkCU_member(groupInfoEnt *, const char *member, const char *, int, int, int) { return member ? 1 : 0; }
