// The live-reconfiguration engine's persistence state: whether the engine
// may still read and rewrite configuration files, the failure code that
// stopped it with the message telling the administrator what to do, and the
// quiet check mode. Also the small string and condition helpers the engine
// shares. All of it is process-wide and unlocked: one thread uses it.
#pragma once

struct confHandle;
struct confKeyEnt;

// Size of the failure message, terminator included.
#define LIC_PERSIST_MSG_SIZE 4096

// Who runs the engine (set when the engine is initialised).
#define LIC_CALLER_NONE 0
#define LIC_CALLER_KIO 1
#define LIC_CALLER_HBD 2

extern int LiC_Psis_enablePersist;    // 1 until LiC_disablePersist
extern int LiC_Psis_persistFailFlag;  // the failure code
extern char LiC_Psis_persistFailMsg[LIC_PERSIST_MSG_SIZE];
extern int LiC_Psis_persistCheckMode;  // not 0: line-model messages and snapshots suppressed
extern int confMappingCaller;          // LIC_CALLER_*

// 1 when the current code disables the engine (1, 2, 5, 8, 9, 10, 11, 12).
int LiC_isPersistDisabled(void);
int LiC_checkPersistFail(void);
// Failure text of the current code; action text of the current code for the
// current caller. Never null.
const char *LiC_getPersistDefErrMsg(void);
const char *LiC_getPersistDefActMsg(void);
// Sets the code and composes the message ("%s <%s>.\n%s" with a name,
// "%s\n%s" without). While a disabling code is set only code 0 replaces it.
void LiC_setPersistFail(int code, const char *name);
void LiC_setPersistFailString(const char *text);
const char *LiC_getPersistFailString(void);
int LiC_setPersistCheckMode(int mode);
void LiC_disablePersist(void);
// Clears the whole state back to its initial values (engine release, tests).
void LiC_resetPersistState(void);

// Waits: whole seconds from 1 on (the fraction dropped), else microseconds.
void LiC_mySleep(float seconds);
// Upper-cases in place; 0. Null does nothing.
int LiC_toUpperString(char *text);
// The text after leading blanks, trailing blanks removed in place (blanks:
// space, tab, backspace, form feed, backslash, newline). Null or empty: as is.
char *LiC_trim(char *text);
// Cuts a condition name at its first '#' and removes trailing white space.
void LiC_trimCommentsOneCond(char *cond);
// The former for every non-empty condition name of the handle; the number of
// names (0 for null).
int LiC_trimCommentsInConds(struct confHandle *conf);
// 1 when the name (comment-trimmed in place) is a condition of the handle
// whose value is not 0, else 0.
int LiC_checkCond(struct confHandle *conf, char *cond);
// Frees every value of the key list and clears it; keys and array stay.
void LiC_freeVal4KeyList(struct confKeyEnt *keyList);
