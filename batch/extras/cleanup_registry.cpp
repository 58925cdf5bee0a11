// The batch library's clean-up registry: a hash table of release routines
// keyed by registration name.
#include "batch/extras/cleanup_registry.h"

#include "base/runtime/hash_table.h"
#include "base/runtime/proc_util.h"
#include "batch/core/master_route.h"

namespace {

struct RegistryState {
    hashTable tab{};       // keys: registration names; data: the routines
    bool created = false;  // the table has a bucket array
};

RegistryState g;

// Release routines are held in the entries' untyped data slot.
void *asData(vqbCleanupFunc fn) { return reinterpret_cast<void *>(fn); }
vqbCleanupFunc asFunc(void *data) { return reinterpret_cast<vqbCleanupFunc>(data); }

// The table's data are routines, never heap blocks: releasing the table
// leaves them alone.
void keepData(void *) {}

}  // namespace

int register4cleanup(vqbCleanupFunc fn, const char *name) {
    if (fn == nullptr || name == nullptr) return 0;
    if (!g.created) {
        h_initTab_(&g.tab, 0);
        if (g.tab.slotPtr == nullptr) return 0;  // no memory: nothing recorded
        g.created = true;
    }
    int isNew = 0;
    hashEnt *ent = h_addEnt_(&g.tab, name, &isNew);
    if (ent != nullptr && isNew) ent->hData = asData(fn);
    return 0;
}

int vqb_memcleanup(void) {
    if (g.created) {
        // Detach the registry first, so that a routine that registers (or
        // cleans up) while the walk runs never touches the table being
        // walked; such a registration starts a new registry.
        hashTable tab = g.tab;
        g = RegistryState{};

        hashIter iter{};
        for (hashEnt *ent = h_firstEnt_(&tab, &iter); ent != nullptr; ent = h_nextEnt_(&iter)) {
            vqbCleanupFunc fn = asFunc(ent->hData);
            if (fn != nullptr) (void)fn();
        }
        h_freeTab_(&tab, keepData);
    }
    clearCachedMasterName();
    (void)cleanup4Base();
    return 0;
}
