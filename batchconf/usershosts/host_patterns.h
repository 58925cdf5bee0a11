// Host-name patterns: words naming hosts by '*' or bracketed number ranges,
// the hooks the loading program installs, and the condensed-host-group flag.
#pragma once

struct groupInfoEnt;

// The host-group update hook: may fill a pattern group's member list.
typedef int (*hgUpdFunc_t)(struct groupInfoEnt *group, int flag);

// 1 when the word holds '*', or a '[' followed later by a ']'; else 0.
int isRegExp(const char *word);

// Installs the host-group update hook (null removes it).
void setHGUpdFunc(hgUpdFunc_t func);
// The installed host-group update hook, or null.
hgUpdFunc_t getHGUpdFunc_(void);

// The condensed-host-group flag: 1 once a host group was read with CONDENSE Y.
int haveCondHostGroup(void);
// Sets the flag (the group sections set it, the hosts reader clears it).
void setCondHostGroup_(int value);
