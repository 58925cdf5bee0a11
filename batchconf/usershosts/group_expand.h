// Group expansion and member-list tests: the flat list of names a user group,
// host group or host partition stands for, the reserved words all and
// allremote, remote members, and a user group's user shares.
#pragma once

struct groupInfoEnt;

// The names the name stands for (kind 1 user groups, else host groups and
// partitions): a new array of new names, released with freeStringArray. Null
// with batch error 55 on no memory; null without an error when there is
// nothing to list (*count is then left as the caller set it). A group met
// again on its own expansion path is logged and taken as a leaf (batch error
// 98).
char **expandGrp(const char *name, int *count, int kind);
void freeStringArray(char **array, int count);
// 0, or -1 when the host group stands for all and *allSeen was already 1.
int checkGroupIsAll(const char *groupName, int *allSeen);
int searchAll(const char *memberList);
int searchAllRemote(const char *memberList);
// 1 for allremote and for name@cluster of a known cluster other than the
// local one.
int isRemoteMember(const char *word, int unused);
int hasRemoteMember(const char *memberList);
int limit_checkClusterName(const char *name, int unused);
int searchAllRemoteInGroups(const char *memberList);
int searchAllRemoteDeep(const char *memberList, int kind);
// Sets the group's user shares from a USER_SHARES value. 1, or 0 on a refusal
// or no memory.
int doUserShares_ex(struct groupInfoEnt *group, const char *value, const char *fileName, int *lineNum,
                    int options);
int doUserShares(struct groupInfoEnt *group, const char *value, int *lineNum, int options);
