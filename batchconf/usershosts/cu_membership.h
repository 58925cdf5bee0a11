// Compute-unit membership rules: the units of each level partition what they
// hold. A host belongs to at most one lowest-level unit and a unit to at most
// one unit of the level above; the lowest level holds hosts and host groups,
// every higher level units of the level just below; the keywords for all
// hosts cannot be members. Accepted members are registered in the member
// table (compute-unit types), so later units are tested against them.
#pragma once

struct groupInfoEnt;

// Result codes of the member checks.
#define CU_NOT_A_UNIT (-1)
#define CU_ALL_MEMBER (-11)
#define CU_ALLREMOTE_MEMBER (-12)
#define CU_ALLAT_MEMBER (-13)
#define CU_UNIT_IN_LOWEST (-14)
#define CU_HOST_IN_HIGHER (-15)
#define CU_WRONG_LEVEL (-16)
#define CU_MEMBER_TAKEN (-17)
#define CU_GROUP_MEMBER_TAKEN (-18)
#define CU_GROUP_HAS_ALL (-19)
#define CU_GROUP_HAS_ALLREMOTE (-20)
#define CU_GROUP_HAS_ALLAT (-21)
#define CU_BAD_PATTERN (-25)
#define CU_PATTERN_ALL (-26)
#define CU_EXCLUDE_ALL (-27)

// Message modes of logCU_memberError_.
#define CU_MSG_DIRECT 0
#define CU_MSG_PATTERN 2

// The result code of the word as a member of the unit; a refusal hands back
// an allocated copy of the offending name through *offender (when given).
int checkCU_aMember(struct groupInfoEnt *cu, const char *word, char **offender);

// 1 when accepted (registered with add flag bit 1); 0 refused, logged when a
// file name is given, batch error 98.
int checkCU_member(struct groupInfoEnt *cu, const char *word, const char *fileName, int lineNum, int options,
                   int addFlags);

// checkCU_aMember against the compute unit of that name; -1 when none.
int checkCU_dupMember(const char *cuName, const char *word, char **offender);

// Registers the word for the compute unit of that name when it is known. 0.
int addCU_member(const char *cuName, const char *word);

// Checks a host joining the group (or the unit holding it) at run time: 0, or
// a batch error number (390, 391, 392, 232). Accepted hosts are registered.
int checkCU_dynMember(struct groupInfoEnt *group, const char *host);

// Takes the host out of the member table. 0.
int removeCU_aHost(const char *host);

// Registers the word for the unit (and, for a lowest-level unit, the members
// of a host group it names).
void registerCU_member_(struct groupInfoEnt *cu, const char *word);

// Logs a refusal (see the direct and pattern mode tables) and sets batch
// error 98; nothing is logged for an absent unit or while no types exist.
void logCU_memberError_(const char *fileName, int lineNum, const char *routine, struct groupInfoEnt *cu,
                        const char *word, int code, int mode, const char *offender);
