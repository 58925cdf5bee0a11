// Compute-unit types and the compute units registered by name.
#pragma once

struct groupInfoEnt;

// Number of configured compute-unit types (COMPUTE_UNIT_TYPES); 0 while none
// are configured.
int getCU_numTypes_(void);

// 1 for a valid unit name; -9 empty or a forbidden character; -10 the name of
// a host partition.
int checkCU_name(const char *name, const char *fileName, int lineNum, int options);

// 1 with *level when the text names a configured type, else 0 (0 at once
// while no type is configured).
int checkCU_type(const char *type, const char *fileName, int lineNum, int options, int *level);

// Registers the compute unit's name with its level. 0; -1 with batch error 55.
int addCU_name(struct groupInfoEnt *cu);
