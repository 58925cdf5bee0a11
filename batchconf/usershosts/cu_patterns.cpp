#include "batchconf/usershosts/cu_patterns.h"

int checkCU_memberRegExp(char **, groupInfoEnt *, const char *, int, hostInfoEnt **, int, groupInfoEnt **,
                         int) {
    return 0;
}
