/*
 * Keeps one process-wide table that callers reach by pointer, search linearly by name and empty as
 * a whole.
 */
#include "batchconf/usershosts/host_table.h"

#include <cstdlib>

#include "base/hosts/name_service.h"
#include "batchconf/usershosts/host_record.h"

namespace {
hostTable_ g_table = {nullptr, 0, 0};
}

hostTable_ *workHostTable_(void) { return &g_table; }

hostInfoEnt *findHost(const char *name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < g_table.count; i++) {
        const char *host = g_table.hosts[i]->host;
        // Unnamed records are skipped, so equalHost_ gets two non-null names.
        if (host != nullptr && equalHost_(host, name)) return g_table.hosts[i];
    }
    return nullptr;
}

void freeWorkHostTable_(int freeEntries) {
    for (int i = 0; i < g_table.count; i++) {
        // Contents go first, while the shell still points to them.
        if (freeEntries == 1) freeHostInfo(g_table.hosts[i]);
        free(g_table.hosts[i]);
    }
    free(g_table.hosts);
    // With count 0 and a null array, a repeated call frees nothing twice.
    g_table = {nullptr, 0, 0};
}
