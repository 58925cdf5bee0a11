#include "batch/core/membership.h"

#include <cinttypes>
#include <cstdio>

namespace {

struct NumKey {
    char text[24];
    explicit NumKey(int64_t n) { snprintf(text, sizeof text, "%" PRId64, n); }
};

}  // namespace

void initTab(struct hashTable *tab) {
    if (tab != nullptr) h_initTab_(tab, 50);
}

struct hashEnt *addMembStr(struct hashTable *tab, const char *name) {
    if (tab == nullptr || name == nullptr) return nullptr;
    int isNew = 0;
    struct hashEnt *ent = h_addEnt_(tab, name, &isNew);
    return isNew ? ent : nullptr;
}

int remvMembStr(struct hashTable *tab, const char *name) {
    struct hashEnt *ent = chekMembStr(tab, name);
    if (ent == nullptr) return 0;
    // The data belong to the caller: only the key copy goes.
    ent->hData = nullptr;
    h_delEnt_(tab, ent);
    return 1;
}

struct hashEnt *chekMembStr(struct hashTable *tab, const char *name) {
    if (tab == nullptr || name == nullptr) return nullptr;
    return h_getEnt_(tab, name);
}

struct hashEnt *addMemb(struct hashTable *tab, int64_t number) {
    return addMembStr(tab, NumKey(number).text);
}

int remvMemb(struct hashTable *tab, int64_t number) { return remvMembStr(tab, NumKey(number).text); }

struct hashEnt *chekMemb(struct hashTable *tab, int64_t number) {
    return chekMembStr(tab, NumKey(number).text);
}
