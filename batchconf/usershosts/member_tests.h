// Membership tests over the working group tables. Kind 1 compares user names
// exactly; any other kind compares host names with equalHost_.
#pragma once

struct groupInfoEnt;
struct hostPartInfoEnt;

// 1 when the name is in the group, directly or through the groups it names;
// 2 for a remote host member of a group holding "allremote"; else 0. With
// allCounts a group of "all" holds every name. A group met twice on the
// path is not entered again.
int isGroupMember(const char *name, struct groupInfoEnt *group, int kind, int allCounts);
// The same over the group's own words.
int isDirectMember(const char *name, struct groupInfoEnt *group, int kind, int allCounts);
// 1 when the host is one of the hosts the group expands to (sameHost_).
int hostInGroup(const char *host, const char *groupName);
// 1 when a '~' word of the member text excludes the host.
int excludeByConf(const char *memberText, const char *host);
// 1 when a host or host group falls into the partition's host list.
int hostInPartition(const char *name, struct hostPartInfoEnt *partition);
// 1 when the word is a working batch host.
int isHostName(const char *word);
