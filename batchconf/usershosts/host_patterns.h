// Host-name patterns: words naming hosts by '*' or bracketed number ranges,
// turned into one regular expression per host list. The library never
// compiles or matches expressions itself: the loading program installs a
// compile hook and a match hook (see posix_regex_hooks.h for the programs'
// module); without them patterns match nothing. Also the host-group update
// hook, the entry points that hand updated host-group member lists back to
// the working tables, the condensed-host-group flag, and the accessors the
// compute-unit code reaches all of this through.
#pragma once

struct groupInfoEnt;
struct hostPartInfoEnt;
struct hostConf;

// The compile hook: an allocated compiled handle (released with free()) for
// the expression text, or null for a bad expression.
typedef char *(*regCompFunc_t)(const char *expression);
// The match hook: above 0 when the host name matches the compiled handle.
typedef int (*regExecFunc_t)(const char *handle, const char *name);
// The host-group update hook: may fill a pattern group's member list.
typedef int (*hgUpdFunc_t)(struct groupInfoEnt *group, int flag);

// 1 when the word holds '*', or a '[' followed later by a ']'; else 0.
int isRegExp(const char *word);

// 1 when one word of the blank-separated list is exactly "*".
int searchAsterik(const char *list);

// The compiled handle of the list of names and patterns (each word also
// matches the name followed by a domain). An empty allocated text when a
// word is exactly "*" (no hook is called then). Null on a bad pattern (batch
// error 249), on no memory (55), or when no compile hook is installed.
char *convertToRegExp(const char *list);

// A regular expression, in parentheses, matching exactly the decimal numbers
// low ... high (0 <= low < high) written without leading zeros. Static text
// overwritten by the next call.
char *rangeToRegex(int low, int high);

// "%d" of the digit when both are equal, else "[%d-%d]". Static text
// overwritten by the next call.
char *toRegForRange(int low, int high);

// prefix[e1,e2,...]suffix spread into " prefix[e1]suffix prefix[e2]suffix
// ..." (each piece led by one blank). A new text, or null without a bracket
// pair or on no memory. The element count is a hint only.
char *splitBracketList(const char *pattern, int count);

// text grown by the appended text (a null text starts empty). On no memory:
// logged under the caller's name, batch error 55, the text unchanged.
char *mycat(char *text, const char *append, const char *caller);

// Install a hook (null removes it).
void setRegCompFunc(regCompFunc_t func);
void setRegExecFunc(regExecFunc_t func);
void setHGUpdFunc(hgUpdFunc_t func);
regCompFunc_t getRegCompFunc_(void);
regExecFunc_t getRegExecFunc_(void);
hgUpdFunc_t getHGUpdFunc_(void);

// Every working host group takes the member list of the bundle's host group
// at the same position. The texts are shared, not copied: they stay owned by
// the records they came from. 1.
int updateLocalHostGroups(struct hostConf *conf);
// Every working host group of the record's name takes its member list
// (shared). 1.
int updateLocalHGInfoEnt(struct groupInfoEnt *group);
// updateLocalHGInfoEnt, then the same for the current hosts bundle. 1.
int syncupMemberList(struct groupInfoEnt *group);

// The condensed-host-group flag: 1 once a host group was read with CONDENSE Y.
int haveCondHostGroup(void);
// Sets the flag (the group sections set it, the hosts reader clears it).
void setCondHostGroup_(int value);

// Accessors of the compute-unit code.
struct groupInfoEnt *getCU_HostGrpInfoEnt(const char *name);
struct hostPartInfoEnt *getCU_HpartData(const char *name);
// The match hook's answer when the handle and name are present and not
// empty and the hook is installed; else 0.
int checkCU_regExp(const char *handle, const char *name);
// convertToRegExp of a non-empty list, else null.
char *getCU_regExp(const char *list);
// splitBracketList of a non-empty pattern, else null.
char *expandCU_regExp(const char *pattern, int count);

// *result becomes the hosts of the host group, each followed by one blank
// (a new text; null when the group lists nothing). 0; -1 with batch error 55.
int expandHostgroup(char **result, const char *groupName);
