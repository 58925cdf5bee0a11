// Adding group members: every word accepted as a member of a user group, host
// group, compute unit or implicit group passes addMember, which checks it
// against what the cluster knows and appends it to the group's memberList.
// Also the look-ups by name over the readers' working tables.
#pragma once

struct groupInfoEnt;
struct userInfoEnt;

// Option bits of addMember.
#define MEMB_EXPAND 0x2     // UNIX groups become user groups
#define MEMB_NO_EXPAND 0x8  // the word may carry a leading '~'
#define MEMB_CU 0x10        // compute-unit checks
#define MEMB_NO_HOST_CHECK 0x2000

// Adds the word to the group's memberList (kind 1 user group, 2 host group).
// 1 when appended, 0 when not: batch error 98 after a logged refusal, 55 on
// no memory, unchanged after a silent refusal. Refused words are removed from
// *memberText when given.
int addMember(struct groupInfoEnt *group, const char *word, int kind, const char *fileName, int lineNum,
              const char *context, unsigned int options, int allTest, char **memberText);

struct groupInfoEnt *findUserGroup(const char *name);
struct groupInfoEnt *findHostGroup(const char *name);
// The record of that name among the first count of the table; the user-group
// table asks its name index first.
struct groupInfoEnt *findGroupInTable(struct groupInfoEnt **table, const char *name, int count);
// The working user record of that name, or null.
struct userInfoEnt *findUser(const char *name);
// Drops the name indexes of the working user, user-group and host-group
// tables (the readers do when they empty the tables); they are made again at
// the next look-up.
void resetNameIndexes_(void);
// Takes a user group out of the name index when it is entered there.
void unhashUserGroup(struct groupInfoEnt *group);
// isServer of the host among the remembered cluster's hosts (0 when absent).
int clusterHostIsServer(const char *hostName);
int getnumofugroups(void);
