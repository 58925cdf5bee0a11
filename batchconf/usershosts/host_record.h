// The batch host record's life cycle on the reader side: initialisation to
// the unset values, deep copy, release, and insertion into the hosts reader's
// working host table. The record itself (hostInfoEnt, networkInfoEnt) is
// shared with the master's host query reply.
#pragma once

#include <cstddef>

#include "base/hosts/host_name_index.h"
#include "batch/objmsg/msg_host.h"

// Stores the unset value of every field; nothing for a null record.
void initHostInfo(hostInfoEnt *host);

// Makes `target` a deep copy of `source`: the values, then host (an empty
// text when the source has none), windows and affinity, and the two
// threshold arrays when numLoadIndices is not 0. The reply-only pointers are
// not copied (the target's are null). 0, or -1 with batch error 55 and a
// target that owns nothing.
int copyHostInfo(hostInfoEnt *target, const hostInfoEnt *source);

// Frees host, the thresholds, windows, loads, the network entries and their
// array and affinity, clearing the pointers; a second call is harmless.
void freeHostInfo(hostInfoEnt *host);

// Frees a network entry's identifier and clears it.
void freeNetworkInfoEnt(networkInfoEnt *net);

// Inserts a copy of the record into the working host table. A host already
// present keeps its place: with `replace` 0 it keeps its values (1 is
// returned), otherwise it takes the new ones. `clusterHost` names the host
// when the record has no name. 1 on success, 0 on failure (batch error 55
// for memory).
int addHost(hostInfoEnt *host, const char *clusterHost, int replace);

// addHost for a named record whose windows, affinity and thresholds are the
// caller's heap blocks: the table's record takes them over (the caller's
// pointers become null) rather than copies of them, unless the host is
// already present and `replace` is 0. nameLen is the length of host->host
// (SIZE_MAX: not known); `key`, when not null, is the key of host->host
// (the look-up in the table prepares nothing). What addHost returns.
int addHostTaking_(hostInfoEnt *host, size_t nameLen, const hostNameKey *key, int replace);
