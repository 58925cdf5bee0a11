#include "batchconf/usershosts/cu_types.h"

#include "batchconf/usershosts/hosts_reader.h"

int getCU_numTypes_(void) { return 0; }

int checkCU_name(const char *name, const char *, int, int) {
    if (!name || !name[0]) return -9;
    return findHpart(name) ? -10 : 1;
}

int checkCU_type(const char *type, const char *fileName, int, int, int *) {
    if (!type || !fileName || getCU_numTypes_() == 0) return 0;
    return 0;
}

int addCU_name(groupInfoEnt *) { return 0; }
