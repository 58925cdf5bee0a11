// Compute-unit types and tables: the levels of COMPUTE_UNIT_TYPES (the first
// is the lowest), the member table (member -> the unit holding it) and the
// unit table (unit name -> level) that the hosts reader fills, the checks of
// a unit's name and type, and the check of a queue's EXCLUSIVE value. One
// process-wide state; the accessors hand out the tables themselves.
#pragma once

struct groupInfoEnt;
struct hashTable;
struct queueInfoEnt;
struct confKeyEnt;

// Longest compute-unit type name (names of 60 characters or more are
// refused).
#define CU_TYPE_NAME_LIMIT 60

// One entry of the unit table.
struct cuLevelEnt {
    int level;
};

// Parses COMPUTE_UNIT_TYPES and rebuilds the type table. 0; -28 no list; -1
// no memory; -2 a type twice; -3 a forbidden character; -4 a name too long;
// -5 a misplaced or second "!". On a refusal no types remain and the refused
// word (at most 511 characters) goes into nameBuf (512 bytes) when given.
int checkCU_param_types(const char *list, char *nameBuf);

// Releases the three tables; no types, cuHasALL and cuHasALLREMOTE 0.
void resetCU_info(void);
// Makes the member and unit tables anew; the types stay.
void initCU_info(void);

struct hashTable *getCUtypesTab(void);
struct hashTable *getCUmembersTab(void);
struct hashTable *getCUsTab(void);
int getCUTypeDefault(void);
int getCUNumTypes(void);
int getCU_numTypes_(void);
// The name of a level (1-based), or null.
const char *getCUTypeName_(int level);
// cuHasALL / cuHasALLREMOTE.
int getCUHasAll_(void);
int getCUHasAllRemote_(void);
void setCUHasAll_(int all, int allRemote);

// 1 for a valid unit name; -9 empty or a forbidden character; -10 the name of
// a host partition.
int checkCU_name(const char *name, const char *fileName, int lineNum, int options);

// 1 with *level when the text (blanks around it dropped) names a configured
// type, else 0 (0 at once while no type is configured).
int checkCU_type(const char *type, const char *fileName, int *lineNum, int options, int *level);

// Registers the compute unit's name with its level (a name already there
// keeps its first level). 0; -1 with batch error 55.
int addCU_name(struct groupInfoEnt *cu);

// A queue's EXCLUSIVE value ("CU[type]", "CU", "y", "n" ...). 0 accepted;
// -1 or -30 refused (the queue's exclusive bit and level cleared, batch
// error 98).
int checkCU_exclusive(const char *fileName, int *lineNum, struct queueInfoEnt *queue, struct confKeyEnt *key,
                      int option, const char *keyName);
