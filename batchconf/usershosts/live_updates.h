// In-memory updates after a live reconfiguration request: the master batch
// daemon changes the users, hosts and queues bundles the readers built
// instead of reading its configuration again. Entries made or replaced here
// share their texts and arrays with the readers' working records, as the
// readers' own bundles do; none of these routines frees a former text.
#pragma once

struct userConf;
struct groupInfoEnt;
struct hostPartInfoEnt;

// Adds the cluster's host of that name to the working host table and the
// hosts bundle. 0 when done or there is nothing to do (no name, no official
// name, not a host of the cluster); 1 when the table already holds it or it
// cannot be added; -1 with batch error 55.
int LiC_updateNewHost(const char *hostName);
// The bundle's entry of the user group: an existing one (made visible again)
// or a new one made with a new working record; null on failure (batch error
// 55 when memory ran out).
groupInfoEnt *LiC_addGroupInfoEnt(const char *name);
// The last bundle entry of that user group name, or null.
groupInfoEnt *getUgrpInfoEnt(const char *name);
// The same, null when that entry is hidden.
groupInfoEnt *LiC_getUgrpData4GroupInfoEntry(const char *name);
// The first host-group and partition entries of the hosts bundle with that
// name, or null.
groupInfoEnt *LiC_getHgrpData4GroupInfoEntry(const char *name);
hostPartInfoEnt *LiC_getHPData4HPInfoEntry(const char *name);
// The working user group / partition of the record's name takes the record's
// fields. 0.
int LiC_updateUsergroups(const groupInfoEnt *group);
int LiC_updateHostparts(const hostPartInfoEnt *part);
// The first queue of that name takes the text itself as its administrators.
void update_qConfAdmins(const char *queue, char *admins);
// Frees the bundle record unless it is the process-wide one.
void freeUserConf1(userConf *conf);
// Replaces a bundle other than the process-wide one (freed with its
// entries) by the process-wide one.
void syncUpUConf(userConf **conf);
// 1 when the word names a configured user group or a UNIX group that is no
// user (the exception of "all" in the user-group member test).
int LiC_isUserGroupWord(const char *word);
