// The batch view of hosts: the host query to the master batch daemon (request
// code 5), plain or condensed into one entry per condensed host group, and
// the comparator the administration command sorts host records with.
//
// Plain results live in the host-reply decoder's storage and are replaced by
// the next query. Process-wide and unlocked: one thread per process.
#pragma once

#include <cstdint>

#include "batch/objmsg/msg_host.h"

struct groupInfoReply;

// Query options.
#define HOST_INFO_CONDENSED 0x8     // one entry per condensed host group
#define HOST_INFO_LOCAL_EXTRA 0x80  // one extra name (the local host) follows
#define HOST_INFO_RESREQ 0x200      // a resource requirement is carried

// Longest host or group name, and longest resource requirement.
#define HOST_INFO_NAME_MAX 254
#define HOST_INFO_RESREQ_MAX 511

// One entry of the condensed view: a condensed host group with the host
// counts of each status class and one aggregate host record, or a host that
// belongs to no condensed group (no name, counts 0).
struct condHostEnt {
    char *name;              // the group's name, or null
    int32_t numOk;           // none of the bits below nor 0x80
    int32_t numStatus01;     // status bit 0x1
    int32_t numStatus4171e;  // any bit of 0x4171e (and not 0x1, 0x40, 0x20)
    int32_t numStatus10;     // bit 0x10 (and none of the above)
    int32_t numUnreach;      // bit 0x20: host batch daemon unreachable (not 0x1, 0x40)
    int32_t numUnavail;      // bit 0x40: host batch daemon unavailable (not 0x1)
    hostInfoEnt *hostEnt;    // the aggregate record
};

// The query itself; `names`, *numHosts and the errors as vqb_hostinfo_ex.
// Without HOST_INFO_CONDENSED: a new one-entry array (free it; not its
// record) whose hostEnt points at the *numHosts records of the decoder.
// With it: the entries, *numHosts their number; the caller owns the array,
// each entry's name and host record, and in each record the name, the two
// threshold arrays and the windows text; the record's other pointers are the
// decoder's until the next host query. Null with vqberrno 0 when no host
// matched; null with vqberrno unchanged when the Meshgate mode cannot be had.
condHostEnt *vqb_hostinfo_cond(char **names, int *numHosts, const char *resReq, int options);

// The condensing step of vqb_hostinfo_cond on a decoded reply: the entries in
// reply order, one per condensed group (flag 0x2, a member list other than
// "-") that takes a host and one per host that no such group takes, *count
// their number; owned as vqb_hostinfo_cond's. A group takes a host that its
// member list names, and by "all" every host of this cluster and by
// "allremote" every host of another; with `meshgate` 1 a group takes only
// hosts of its own cluster part, named without it, and "all" takes them all.
// Null with *count 0 for no host, or with vqberrno 55.
condHostEnt *condenseHosts_(const hostDataReply *hosts, const groupInfoReply *groups, int meshgate,
                            int *count);
// Releases `n` entries of a condensed reply as their owner would: each
// entry's name and host record with the parts of it the caller owns, then
// the array. Null is accepted.
void freeCondHostEnts_(condHostEnt *ents, int n);

// `names`: host, host-group or cluster names, or null; *numHosts on entry the
// number of names (0: all hosts; 1 with null names: the local host). On
// success the records and *numHosts their number. Null with vqberrno: 35 (a
// null count or a negative one), 23 with *numHosts the index of a bad name,
// 95 (resource requirement too long), 61, the routing's number or the reply
// status; null with vqberrno 0 when no host matched.
hostInfoEnt *vqb_hostinfo_ex(char **names, int *numHosts, const char *resReq, int options);
hostInfoEnt *vqb_hostinfo(char **names, int *numHosts);

// Releases the host query's storage (registered for vqb_memcleanup). 0.
int cleanupHostInfo(void);

// Fills `dest` from `src` under `name` (null: the source's name): the whole
// record, then copies of its own of the name, the windows text and, with load
// indices, the two threshold arrays; every other pointer stays shared with
// the source. 0, or -1 with vqberrno 55 and `dest` owning nothing.
int copyHostInfo(hostInfoEnt *dest, const hostInfoEnt *src, const char *name);

// freeHostInfoEntExt (batch/objmsg/msg_host.h) releases what a decoded host
// record holds apart from the decoder's storage.

// Host records by name: plain names before "host@cluster" names, these by
// their cluster part, then by the whole name.
int sortHostByCluster(const void *a, const void *b);
