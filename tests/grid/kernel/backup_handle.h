// What the recovery backup tests and benchmarks share: a handle with nothing
// but the mutex and the backup tables, and the "name/slots" text of a host
// vector.
#pragma once

#include <cstdlib>
#include <string>

#include "grid/kernel/vem_backup.h"
#include "grid/transport/grid_hash.h"
#include "grid/transport/grid_vector.h"
#include "grid/transport/thread_prims.h"

namespace backuptest {

// "name/slots" of each host of a host vector, in order, blank-separated.
inline std::string hostList(const vem_host *v) {
    std::string out;
    for (int i = 0; i < Vector_size(v); i++)
        out += std::string(i ? " " : "") + v[i].host + "/" + std::to_string(v[i].slots);
    return out;
}

struct BackupHandle {
    vem_handle h = {};
    BackupHandle() {
        vem_mutex_create(&h.mutex);
        h.recover = static_cast<vem_recoverdata *>(calloc(1, sizeof(vem_recoverdata)));
        h.recover->allocBackup = hashmake(17);
        h.recover->hostBackup = hashmake(17);
        h.recover->containerBackup = hashmake(17);
    }
    ~BackupHandle() {
        hashfree(h.recover->allocBackup, freeAllocationRecover);
        hashfree(h.recover->hostBackup, freeHostRecover);
        hashfree(h.recover->containerBackup, freeContainerRecover);
        free(h.recover);
        vem_mutex_destroy(&h.mutex);
    }
    BackupHandle(const BackupHandle &) = delete;
    BackupHandle &operator=(const BackupHandle &) = delete;
    vem_allocbackup *alloc(const char *id) {
        return static_cast<vem_allocbackup *>(hashlookup(h.recover->allocBackup, id));
    }
    vem_hostbackup *host(const char *name) {
        return static_cast<vem_hostbackup *>(hashlookup(h.recover->hostBackup, name));
    }
    // The hosts of an allocation backup as hostList gives them; "(none)"
    // without the backup.
    std::string hosts(const char *id) {
        vem_allocbackup *b = alloc(id);
        return b != nullptr ? hostList(b->hosts) : "(none)";
    }
};

}  // namespace backuptest
