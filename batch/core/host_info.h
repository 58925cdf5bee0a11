// The batch view of hosts: the host query to the master batch daemon (request
// code 5) in its plain form, and the comparator the administration command
// sorts host records with.
//
// Results live in the host-reply decoder's storage and are replaced by the
// next query. Process-wide and unlocked: one thread per process.
#pragma once

#include <cstdint>

#include "batch/objmsg/msg_host.h"

// Query options.
#define HOST_INFO_LOCAL_EXTRA 0x80  // one extra name (the local host) follows
#define HOST_INFO_RESREQ 0x200      // a resource requirement is carried

// Longest host or group name, and longest resource requirement.
#define HOST_INFO_NAME_MAX 254
#define HOST_INFO_RESREQ_MAX 511

// `names`: host, host-group or cluster names, or null; *numHosts on entry the
// number of names (0: all hosts; 1 with null names: the local host). On
// success the records and *numHosts their number. Null with vqberrno: 35 (a
// null count or a negative one), 23 with *numHosts the index of a bad name,
// 95 (resource requirement too long), 61, the routing's number or the reply
// status; null with vqberrno 0 when no host matched.
hostInfoEnt *vqb_hostinfo_ex(char **names, int *numHosts, const char *resReq, int options);
hostInfoEnt *vqb_hostinfo(char **names, int *numHosts);

// Host records by name: plain names before "host@cluster" names, these by
// their cluster part, then by the whole name.
int sortHostByCluster(const void *a, const void *b);
