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

// COMPUTE_UNIT_TYPES: rebuilds the type table from the blank-separated names
// (levels 1, 2, ... in order; a final "!" marks the default type). 0, or the
// code of the first refused name, whose text (at most 511 characters) goes to
// badName when given (512 bytes), leaving no table: -2 named twice, -3 a
// forbidden character, -4 60 characters or more, -5 a misplaced or second
// "!", -28 no list.
int checkCU_param_types(const char *list, char *badName);

// Level of the default type (1 unless one is marked).
int getCUTypeDefault(void);

// Forgets the type table (the parameters reader starts every read so).
void resetCU_info(void);

// Registers the compute unit's name with its level. 0; -1 with batch error 55.
int addCU_name(struct groupInfoEnt *cu);
