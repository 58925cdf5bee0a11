// The master batch daemon's answers to the user, group, host-partition and
// compute-unit queries: `userInfoReply` (users), `groupInfoReply` (user and
// host groups; also carried inside the job query's head), `hostPartInfoReply`
// (host partitions, request code 18), `cuInfoReply` (compute units) and
// `hostAndHostGrpDataReply` (the host query that asks for host groups too).
//
// The codecs follow the cluster-object message conventions of
// batch/objmsg/msg_generic.h and batch/objmsg/msg_host.h ("both ways" gates included).
// Decoders refuse negative counts and counts that the rest of the message
// cannot carry before anything is allocated; a caller turns FALSE into batch
// error 61.
//
// The user and partition replies decode into storage the library owns and
// reuses; their results stay valid until the next decode of the same kind.
// The group and compute-unit replies allocate per call: the caller releases
// them with the codec in free mode. One decode of each kind at a time per
// process.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "batch/objmsg/msg_host.h"

// ---- Users ----

// Longest user name a user record carries; decode buffers hold 512 bytes.
#define USERINFO_NAME_MAX 511
// Names this long or longer travel in the reply's second list.
#define USERINFO_LONG_NAME 60

// Protocol versions from which user-reply fields travel.
#define USERINFO_COUNTERS_VERSION 2     // jobCounters
#define USERINFO_RESERVED_VERSION 4     // reservedCounter
#define USERINFO_MAXPEND_VERSION 14     // maxPendJobs
#define USERREPLY_LONG_VERSION 22       // the long-name list (both ways)

// Default of a counter or limit an older reply does not carry.
#define USERINFO_NOT_GIVEN (-2147483647)

// One user; the counters are carried as the master sends them.
struct userInfoEnt {
    char *user;              // USER_NAME
    float procJobLimit;      // JL/P
    int32_t maxJobs;         // MAX_JOBS
    int32_t jobCounter;      // the counter after MAX_JOBS
    int32_t jobCounters[5];  // the five job counters after it
    int32_t reservedCounter;
    int32_t maxPendJobs;     // MAX_PEND_JOBS
};

struct userInfoReply {
    int32_t badUser;     // index of the first requested name the master rejected
    int32_t numUsers;
    userInfoEnt *users;  // numUsers records
};

// Wire: short count, badUser, the records whose names are shorter than 60
// characters (elements), then from version 22 both ways the long count and the
// other records.
// Encoding reorders the caller's array in place, short names first, each
// group in its old order; below version 22 only the short-named users go.
// Decoding fills the library's storage (records and a 512-byte name buffer
// each) and points `users` at it; numUsers is the sum of both counts. After
// a failure numUsers is 0; the storage stays the library's and consistent
// (its growth failing sets batch error 55).
// Freeing does nothing.
bool_t xdr_userInfoReply(XDR *xdrs, userInfoReply *reply, VQDHeader *hdr);

// Wire: name (at most 511 characters), procJobLimit, maxJobs, jobCounter,
// from version 2 the five jobCounters, from 4 reservedCounter, from 14
// maxPendJobs; below a gate a decode stores -2147483647.
// Decoding expects `user` to point at a 512-byte buffer.
bool_t xdr_userInfoEnt(XDR *xdrs, userInfoEnt *ent, VQDHeader *hdr);

// ---- Host partitions ----

// Longest partition name; the record's buffer holds 64 bytes.
#define HPART_NAME_MAX 60
#define HPART_NAME_SIZE 64

// Protocol versions from which share-account fields travel.
#define HPARTACCT_RESERVED_VERSION 4    // reserved, runTime
#define HPARTACCT_ADJUST_VERSION 22     // adjustment

// One share account of a partition.
struct hostPartShareAcct {
    char *user;        // user or user group
    int32_t shares;    // SHARES
    float priority;    // PRIORITY
    int32_t started;   // STARTED
    float cpuTime;     // CPU_TIME
    int32_t reserved;  // RESERVED
    int32_t runTime;   // RUN_TIME
    float adjustment;  // ADJUST
};

struct hostPartInfoEnt {
    char hostPart[HPART_NAME_SIZE];  // HPART_NAME
    char *hostList;                  // HOSTS
    int32_t numUsers;
    hostPartShareAcct *users;        // numUsers accounts
    char *configuredHosts;           // HOSTS as written; not on the wire
};

struct hostPartInfoReply {
    int32_t badPart;              // index of the first requested name the master rejected
    int32_t numHostParts;
    hostPartInfoEnt *hostParts;   // numHostParts partitions
};

// Wire: numHostParts, badPart, then the partitions as elements.
// Decoding a reply with no partitions leaves hostParts and the library's last
// array alone. Otherwise it releases the last array, allocates a new one
// (batch error 55 when that fails) and keeps it until the next decode with
// partitions; a failed partition releases the new array (hostParts null).
// After any failure numHostParts is 0.
// Freeing releases the contents of the record's partitions; the array stays
// the library's.
bool_t xdr_hostPartInfoReply(XDR *xdrs, hostPartInfoReply *reply, VQDHeader *hdr);

// Wire: name (at most 60 characters), hostList, the account count, the
// accounts as elements. Decoding empties the name buffer, releases a hostList
// the record holds, and releases what it allocated when it fails.
// Freeing releases hostList and the accounts; the name buffer stays.
bool_t xdr_hostPartInfoEnt(XDR *xdrs, hostPartInfoEnt *ent, VQDHeader *hdr);

// Wire: user, shares, started, priority, cpuTime, from version 4 reserved and
// runTime (-2147483647 below), from version 22 adjustment (0.0 below).
bool_t xdr_hostPartShareAcct(XDR *xdrs, hostPartShareAcct *acct, VQDHeader *hdr);

// ---- Groups ----

// Protocol versions from which group fields travel.
#define GROUPREPLY_VERSION 15           // the whole group reply (both ways)
#define GROUPINFO_SHARES_VERSION 5      // numUserShares, userShares
#define GROUPINFO_ADMIN_VERSION 21      // adminList (both ways)
#define GROUPINFO_CUTYPE_VERSION 22     // cuType (both ways)
#define GROUPINFO_FSPOLICY_VERSION 27   // numFsPolicy, fsPolicy

// groupInfoEnt.flags bit of a compute unit.
#define GROUPINFO_COMPUTE_UNIT 0x10

// One USER_SHARES entry.
struct userShares {
    char *user;      // user or group name
    int32_t shares;
};

// One user group, host group or compute unit.
struct groupInfoEnt {
    char *group;              // GROUP_NAME
    char *memberList;         // GROUP_MEMBER, blank-separated
    char *adminList;          // GROUP_ADMIN, blank-separated
    int32_t numUserShares;
    struct userShares *userShares;  // numUserShares entries
    int32_t numFsPolicy;
    char **fsPolicy;          // FS_POLICY entries
    char *memberText;         // not on the wire
    int32_t flags;            // GROUPINFO_COMPUTE_UNIT, ...
    char *includePattern;     // not on the wire
    char *excludePattern;     // not on the wire
    int32_t cuType;           // compute-unit type index
};

struct groupInfoReply {
    int32_t numGroups;
    groupInfoEnt *groups;  // numGroups groups
};

// Wire, from version 15 both ways: numGroups, then the groups as elements.
// Below 15 nothing is coded and a decode stores 0 groups. Decoding allocates
// the array and every text; a failed decode releases them (0 groups, null).
// Freeing releases every group's texts and arrays, then the array, and sets
// numGroups 0.
bool_t xdr_groupInfoReply(XDR *xdrs, groupInfoReply *reply, VQDHeader *hdr);

// Wire: group, memberList, from version 5 numUserShares and the shares as
// elements, flags, from 21 both ways adminList (null sent as ""), from 22 both
// ways cuType, from 27 numFsPolicy and that many texts. Below a gate a decode
// stores 0 shares, a new empty adminList, cuType 0, no policies.
// A failed decode releases what it allocated.
bool_t xdr_groupInfoEnt(XDR *xdrs, groupInfoEnt *ent, VQDHeader *hdr);

// Wire: user, shares. Freeing releases the name.
bool_t xdr_userShares(XDR *xdrs, userShares *share, VQDHeader *hdr);

// Buffer estimate: 20 + 100 per group, plus per group the string sizes
// (((length + 1) with the two low bits cleared) + 8, or 8 for none) of its
// name and members, plus per share entry the string size of its name + 24;
// that sum with its two low bits cleared, plus 4. 0 for a null record.
int xdrsize_groupInfoReply(const groupInfoReply *reply);

// ---- Compute units ----

#define CUREPLY_VERSION 22  // the whole compute-unit reply (both ways)

struct cuInfoReply {
    groupInfoReply *cuGroups;  // the compute units, as groups with flag 0x10
    char *cuTypes;             // the cluster's compute-unit types
};

// Wire, from version 22 both ways: cuTypes (null sent as ""), then cuGroups as
// one element. Below 22 nothing is coded. `cuGroups` must point at a record
// before a decode, which starts it empty (what it held is not released) and
// sets cuTypes null; below 22 it stays so. A failed decode releases what it
// allocated.
// Freeing releases cuTypes and the groups (not the groupInfoReply record).
bool_t xdr_cuInfoReply(XDR *xdrs, cuInfoReply *reply, VQDHeader *hdr);

// Buffer estimate: 16, plus the string size of cuTypes, plus 4, plus the
// group reply's allowance when cuGroups is set; that sum with its two low
// bits cleared, plus 4. 0 for a null record.
int xdrsize_cuInfoReply(const cuInfoReply *reply);

// ---- Hosts with host groups ----

struct hostAndHostGrpDataReply {
    hostDataReply *hostReply;    // caller-owned record; hosts in the library's storage
    groupInfoReply *groupReply;  // caller-owned, with its groups
};

// Wire: a hostDataReply, then a groupInfoReply, neither with a length word.
// Decoding allocates both records zero-filled (the earlier pointers are not
// released) and decodes into them; a failure releases the groups and both
// records (pointers null).
// Freeing releases the host reply's library storage and the groups; the two
// records stay with the caller.
bool_t xdr_hostAndHostGrpDataReply(XDR *xdrs, hostAndHostGrpDataReply *reply, VQDHeader *hdr);

// Releases the user and partition replies' library storage; the next decode
// starts from nothing. For the library's clean-up and for tests.
void msgUserGroupCleanup_(void);
