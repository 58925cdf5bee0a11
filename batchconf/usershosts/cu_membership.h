// Compute-unit membership rules.
#pragma once

struct groupInfoEnt;

// 1 when the member is accepted into the unit (registered with add flag bit
// 1); 0 refused (batch error 98).
int checkCU_member(struct groupInfoEnt *cu, const char *member, const char *fileName, int lineNum,
                   int options, int addFlags);
