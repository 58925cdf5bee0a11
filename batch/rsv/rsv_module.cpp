/*
 * Holds one process-wide copy of the hook table and serves zero-filled memory and string copies
 * through it, with the C library standing in for an empty slot.
 */
#include "batch/rsv/rsv_module.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

RsvMod g_mod{};

}  // namespace

void RsvMod_init(const RsvMod *mod) {
    if (mod == nullptr) {
        g_mod = RsvMod{};
        return;
    }
    g_mod = *mod;
}

const RsvMod *RsvMod_get(void) { return &g_mod; }

void *RsvMod_calloc(long long count, long long size, const char *caller) {
    if (count < 0 || size < 0) return nullptr;
    if (size != 0 && count > INT_MAX / size) return nullptr;
    if (g_mod.callocMem != nullptr)
        return g_mod.callocMem(static_cast<int>(count), static_cast<int>(size), caller);
    // A zero count or size still asks for one byte, so null means failure here.
    return calloc(static_cast<size_t>(count == 0 ? 1 : count), static_cast<size_t>(size == 0 ? 1 : size));
}

char *RsvMod_dup(const char *text) {
    if (text == nullptr) text = "";
    if (g_mod.dupString != nullptr) return g_mod.dupString(text);
    return strdup(text);
}
