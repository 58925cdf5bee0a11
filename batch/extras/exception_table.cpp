// The batch library's exception table.
#include "batch/extras/exception_table.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/runtime/hash_table.h"
#include "base/runtime/str_util.h"
#include "batch/core/batch_errno.h"
#include "batch/extras/cleanup_registry.h"
#include "batch/submit/sub_usage.h"

namespace {

struct ExceptionState {
    hashTable *tab = nullptr;  // bExceptionTab; null until created
};

ExceptionState g;

}  // namespace

int bExceptionTabInit(void) {
    if (g.tab == nullptr) {
        hashTable *tab = new (std::nothrow) hashTable{};
        if (tab == nullptr) return -1;
        h_initTab_(tab, 8);
        if (tab->slotPtr == nullptr) {
            delete tab;
            return -1;
        }
        g.tab = tab;
    }
    register4cleanup(destroyExceptionTab, "bExceptionTab");
    return 0;
}

int destroyExceptionTab(void) {
    if (g.tab == nullptr) return 0;
    hashIter iter{};
    for (hashEnt *ent = h_firstEnt_(g.tab, &iter); ent != nullptr; ent = h_nextEnt_(&iter)) {
        auto *rec = static_cast<exceptionEnt *>(ent->hData);
        if (rec != nullptr) {
            free(rec->name);
            rec->name = nullptr;
        }
    }
    h_freeTab_(g.tab, nullptr);  // the entries' records go with free()
    delete g.tab;
    g.tab = nullptr;
    return 0;
}

int vqb_catch(const char *key, vqbExceptionHandler handler) {
    if (key == nullptr || key[0] == '\0') {
        vqberrno = VQBE_BAD_ARG;
        return -1;
    }
    if (g.tab == nullptr) {
        vqberrno = VQBE_VQDLIB;
        return -1;
    }
    hashEnt *ent = h_getEnt_(g.tab, key);
    if (ent == nullptr) {
        auto *rec = static_cast<exceptionEnt *>(calloc(1, sizeof(exceptionEnt)));
        if (rec != nullptr) ent = h_addEnt_(g.tab, key, nullptr);
        if (ent == nullptr) {
            free(rec);
            fprintf(stderr, "%s: failed to create a exception for key %s\n", "vqb_catch()", key);
            vqberrno = VQBE_LIB_INTERNAL;
            return -1;
        }
        ent->hData = rec;
    }
    auto *rec = static_cast<exceptionEnt *>(ent->hData);
    if (rec->name == nullptr) rec->name = putstr_(key);
    rec->handler = handler;
    return 0;
}

void vqb_throw(const char *key, void *arg) {
    if (key == nullptr || key[0] == '\0' || g.tab == nullptr) return;
    hashEnt *ent = h_getEnt_(g.tab, key);
    if (ent == nullptr || ent->hData == nullptr) return;
    vqbExceptionHandler handler = static_cast<exceptionEnt *>(ent->hData)->handler;
    if (handler != nullptr) (void)handler(arg);
}

int mySubUsage_(void *arg) {
    const auto *a = static_cast<const vqbBadArgs *>(arg);
    if (a == nullptr) return 0;
    subUsage_(a->options, a->errMsg);
    return 0;
}
