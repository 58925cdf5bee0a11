// What a registered client keeps so that it can tell the application, after
// a master fail-over, what it missed: its allocations with their hosts,
// slots and host states, the allocations holding each host, and its
// containers with their states. The backup is filled from the registration
// reply, follows every dispatched notice and the client's own releases, and
// is compared with the daemon's fresh lists after recovery.
//
// The tables are keyed by exact strings; host names inside an allocation
// compare with equalhost. Only one thread at a time works on a handle's
// backup (registration before the background thread starts, then that
// thread), so nothing here takes the handle mutex.
#pragma once

#include <cstdint>

#include "grid/kernel/vem_alloc.h"
#include "grid/kernel/vem_allocreply.h"
#include "grid/kernel/vem_container.h"
#include "grid/kernel/vem_handle.h"

struct vem_allocbackup {
    char *allocId;
    char *consumer;
    vem_host *hosts;  // Vector of host entries (own names)
    int32_t *states;  // Vector: the last known state of host i, 0 until one is seen
};

struct vem_hostbackup {
    char *host;
    vem_allocbackup **allocs;  // Vector of the allocations holding the host (not owned)
};

struct vem_containerbackup {
    char *containerId;
    int32_t state;
    char *containerText;
};

void freeAllocationRecover(void *entry);
void freeHostRecover(void *entry);
void freeContainerRecover(void *entry);

// Frees every backup record: what an earlier registration on the handle
// left is no backup of a new one.
void clearRecoverData(vem_handle *h);
// Fills the backup from a registration's lists; an identifier already in
// the backup (listed twice) keeps its first record, the later listing is
// logged and ignored. 0, or -1 when memory runs out (the backup is then
// partly filled).
int initRecoverData(vem_handle *h, const vem_allocation_info_reply *allocs,
                    const vem_container_info_reply *containers);
// A granted allocation (kind 1). 0, or -1 when memory runs out.
int addAllocBackup(vem_handle *h, const vem_allocreply *reply);
// The client's own release (kinds -1 and -2, by the handle's reclaim form). 0.
int reclaimAllocBackup(vem_handle *h, void *note);
// A container state change (kind 3); state 0 drops the container. 0 or -1.
int containerStateChgBackup(vem_handle *h, const vem_containerstatechg *chg);
// A host state change (kind 4). 0, or -1 when the allocation is unknown.
int hostStateChgBackup(vem_handle *h, const vem_hoststatechange *chg);

// The host entries now listed (new) against those known (old): the same,
// the gained (slots = the extra) and the lost (slots = the missing) entries,
// each a Vector of vem_host whose names are the inputs' strings. 0, or -1
// when a list cannot be created.
int differenceHosts(int oldCount, const vem_host *oldHosts, int newCount, const vem_host *newHosts,
                    vem_host **same, vem_host **gained, vem_host **lost);

// Compares the daemon's lists after a re-registration (and a fresh host
// query) with the backup and delivers the differences through dispatchMsg:
// host state changes, container state changes, one reclaim list, allocation
// replies. 0, or 2 when memory runs out (then nothing is delivered).
int recoverEvents(vem_handle *h, const vem_allocation_info_reply *allocs,
                  const vem_container_info_reply *containers);
