// Queries of the master's user groups, host groups and compute units, and
// the release of group and compute-unit replies.
//
// The entries returned live in one reply the library keeps: they stay valid
// until the next group or compute-unit query, which replaces them, and the
// caller never frees them. One thread at a time.
#pragma once

#include "batch/objmsg/msg_usergroup.h"

// Option bits of the queries; the caller's other bits pass unchanged.
#define GRP_INFO_USER 0x1
#define GRP_INFO_HOST 0x2
#define GRP_INFO_ALL 0x10
#define GRP_INFO_CU 0x1000

// Most names one query may carry.
#define GRP_INFO_MAX_NAMES 4096

// The user groups of `names` (*numNames of them; none or 0: all groups).
// The entries with *numNames their number, or null with vqberrno: 35 (a
// count outside 0 to 4096), 55, 61, the routing's number or the master's
// status. Status 28 (some names unknown) still returns the entries found,
// with vqberrno 28.
groupInfoEnt *vqb_usergrpinfo(char **names, int *numNames, int options);
// The same for host groups; a name that is a cluster's asks that cluster's
// master for all its host groups.
groupInfoEnt *vqb_hostgrpinfo(char **names, int *numNames, int options);
// Host groups, or with GRP_INFO_CU in `options` the compute units: then a new
// copy of the master's compute-unit text goes to *cuString (the caller frees
// it), and a reply without that text gives null with *numNames 0. 35 also
// for GRP_INFO_CU without `cuString`.
groupInfoEnt *vqb_cu_info(char **names, int *numNames, int options, char **cuString);

// Releases every group's texts and lists and the array; count 0. The record
// stays. Null is accepted.
void freeGroupInfoReply(groupInfoReply *reply);
// Releases the groups (freeGroupInfoReply) and the compute-unit text.
void freeCuInfoReply(cuInfoReply *reply);

// Releases the kept reply (for the library's clean-up and for tests).
void groupQueryCleanup_(void);
