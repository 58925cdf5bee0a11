// Compute-unit member patterns.
#pragma once

struct groupInfoEnt;
struct hostInfoEnt;

// Turns the member column of a compute unit into an explicit member list
// (replacing *members). 0, or a negative code: -1 no memory.
int checkCU_memberRegExp(char **members, struct groupInfoEnt *cu, const char *fileName, int lineNum,
                         struct hostInfoEnt **hosts, int numHosts, struct groupInfoEnt **groups,
                         int numGroups);
