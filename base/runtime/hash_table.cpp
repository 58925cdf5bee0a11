// String-keyed hash tables with prime bucket counts.
#include "base/runtime/hash_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Bucket counts: each value up to 1437356741 is the smallest prime above
// twice its predecessor; the last is the largest signed 32-bit value.
const int kTabSizes[] = {
    17,        37,        79,        163,        331,        673,        1361,
    2729,      5471,      10949,     21911,      43853,      87719,      175447,
    350899,    701819,    1403641,   2807303,    5614657,    11229331,   22458671,
    44917381,  89834777,  179669557, 359339171,  718678369,  1437356741, 2147483647,
};

// The first table size not below asked.
int nextHTabSize(long long asked)
{
    for (int size : kTabSizes) {
        if (size >= asked) {
            return size;
        }
    }
    return 2147483647;
}

// Bucket index of key for n buckets. Bytes count as signed values, and the
// running value is kept below n at every byte (unsigned 32-bit arithmetic).
unsigned getAddr(const char *key, int n)
{
    uint32_t h = 0;
    const uint32_t m = static_cast<uint32_t>(n);
    const char *p = key;
    if (m <= (1u << 24)) {
        // While bytes are not negative and the running value stays below
        // 2^24, no step above wraps: the same value is the polynomial in 128
        // taken modulo m once in a while, without a division per byte.
        uint64_t acc = 0;
        for (; *p != '\0' && static_cast<signed char>(*p) >= 0; ++p) {
            acc = acc * 128u + static_cast<unsigned char>(*p);
            if (acc >= (uint64_t{1} << 56)) acc %= m;
        }
        h = static_cast<uint32_t>(acc % m);
    }
    for (; *p != '\0'; ++p) {
        const int32_t v = static_cast<signed char>(*p);
        h = (h * 128u + static_cast<uint32_t>(v)) % m;
    }
    return h;
}

hashEnt *asEnt(hLinks *l) { return reinterpret_cast<hashEnt *>(l); }

hashEnt *h_findEnt(hLinks *head, const char *key)
{
    for (hLinks *p = head->fwPtr; p != head; p = p->fwPtr) {
        if (std::strcmp(asEnt(p)->keyname, key) == 0) {
            return asEnt(p);
        }
    }
    return nullptr;
}

// Moves every entry into a bucket array of the next table size. When the new
// array cannot be had the table keeps its present buckets.
void resetTab(hashTable *tab)
{
    const int oldSize = tab->size;
    const int newSize = nextHTabSize(2LL * oldSize);
    if (newSize <= oldSize) {
        return;  // already at the largest size
    }
    hLinks *fresh = static_cast<hLinks *>(std::calloc(static_cast<size_t>(newSize), sizeof(hLinks)));
    if (fresh == nullptr) {
        return;
    }
    hLinks *old = tab->slotPtr;
    tab->slotPtr = fresh;
    tab->size = newSize;
    tab->numEnts = 0;
    for (int i = 0; i < newSize; ++i) {
        initList_(&fresh[i]);
    }
    for (int i = 0; i < oldSize; ++i) {
        hLinks *head = &old[i];
        while (head->fwPtr != head) {
            hLinks *ent = head->fwPtr;
            remList_(ent);
            insList_(ent, &fresh[getAddr(asEnt(ent)->keyname, newSize)]);
            tab->numEnts++;
        }
    }
    std::free(old);
}

hashEnt *addEnt(hashTable *tab, const char *key, int *isNew, bool mayGrow)
{
    if (tab == nullptr || tab->slotPtr == nullptr || tab->size <= 0) {
        return nullptr;
    }
    if (key == nullptr) {
        key = "";
    }
    unsigned idx = getAddr(key, tab->size);
    hashEnt *ent = h_findEnt(&tab->slotPtr[idx], key);
    if (ent != nullptr) {
        if (isNew != nullptr) {
            *isNew = 0;
        }
        return ent;
    }
    if (mayGrow && static_cast<double>(tab->numEnts) >= 1.5 * tab->size) {
        resetTab(tab);
        idx = getAddr(key, tab->size);
    }
    // The key's copy lives in the entry's own block, after the record.
    const size_t keyBytes = std::strlen(key) + 1;
    ent = static_cast<hashEnt *>(std::malloc(sizeof(hashEnt) + keyBytes));
    if (ent == nullptr) {
        return nullptr;
    }
    ent->keyname = reinterpret_cast<char *>(ent + 1);
    std::memcpy(ent->keyname, key, keyBytes);
    ent->hData = nullptr;
    insList_(&ent->links, &tab->slotPtr[idx]);
    tab->numEnts++;
    if (isNew != nullptr) {
        *isNew = 1;
    }
    return ent;
}

void unlinkAndFree(hashTable *tab, hashEnt *ent, bool freeData)
{
    remList_(&ent->links);
    if (freeData && ent->hData != nullptr) {
        std::free(ent->hData);
    }
    std::free(ent);
    if (tab != nullptr) {
        tab->numEnts--;
    }
}

// Frees every entry; data go to freeFunc when dataToo is set.
void freeEntries(hashTable *tab, bool dataToo, void (*freeFunc)(void *))
{
    for (int i = 0; i < tab->size; ++i) {
        hLinks *head = &tab->slotPtr[i];
        while (head->fwPtr != head) {
            hashEnt *ent = asEnt(head->fwPtr);
            remList_(&ent->links);
            if (dataToo && ent->hData != nullptr) {
                if (freeFunc != nullptr) {
                    freeFunc(ent->hData);
                } else {
                    std::free(ent->hData);
                }
            }
            std::free(ent);
        }
    }
    std::free(tab->slotPtr);
    tab->slotPtr = nullptr;
    tab->numEnts = 0;
}

}  // namespace

void initList_(hLinks *head)
{
    if (head == nullptr) {
        return;
    }
    head->bwPtr = head;
    head->fwPtr = head;
}

void insList_(hLinks *item, hLinks *head)
{
    if (item == nullptr || head == nullptr || item == head) {
        return;
    }
    item->bwPtr = head;
    item->fwPtr = head->fwPtr;
    head->fwPtr->bwPtr = item;
    head->fwPtr = item;
}

void remList_(hLinks *item)
{
    if (item == nullptr || item->fwPtr == item) {
        return;
    }
    item->bwPtr->fwPtr = item->fwPtr;
    item->fwPtr->bwPtr = item->bwPtr;
}

void h_initTab_(hashTable *tabPtr, int askedSize)
{
    if (tabPtr == nullptr) {
        return;
    }
    tabPtr->numEnts = 0;
    if (askedSize <= 0) {
        askedSize = 16;
    }
    tabPtr->size = nextHTabSize(askedSize);
    tabPtr->slotPtr = static_cast<hLinks *>(std::calloc(static_cast<size_t>(tabPtr->size), sizeof(hLinks)));
    if (tabPtr->slotPtr == nullptr) {
        return;
    }
    for (int i = 0; i < tabPtr->size; ++i) {
        initList_(&tabPtr->slotPtr[i]);
    }
}

hashEnt *h_getEnt_(hashTable *tabPtr, const char *key)
{
    if (tabPtr == nullptr || tabPtr->numEnts == 0 || tabPtr->slotPtr == nullptr || tabPtr->size <= 0 ||
        key == nullptr) {
        return nullptr;
    }
    return h_findEnt(&tabPtr->slotPtr[getAddr(key, tabPtr->size)], key);
}

hashEnt *h_addEnt_(hashTable *tabPtr, const char *key, int *isNew)
{
    return addEnt(tabPtr, key, isNew, true);
}

hashEnt *lh_addEnt_(hashTable *tabPtr, const char *key, int *isNew)
{
    if (tabPtr != nullptr && tabPtr->size > 1) {
        tabPtr->size = 1;
    }
    return addEnt(tabPtr, key, isNew, false);
}

void h_delEnt_(hashTable *tabPtr, hashEnt *ent)
{
    if (ent != nullptr) {
        unlinkAndFree(tabPtr, ent, true);
    }
}

void h_rmEnt_(hashTable *tabPtr, hashEnt *ent)
{
    if (ent != nullptr) {
        unlinkAndFree(tabPtr, ent, false);
    }
}

void h_delRef_(hashTable *tabPtr, hashEnt *ent)
{
    h_rmEnt_(tabPtr, ent);
}

void h_freeTab_(hashTable *tabPtr, void (*freeFunc)(void *))
{
    if (tabPtr == nullptr || tabPtr->slotPtr == nullptr) {
        return;
    }
    freeEntries(tabPtr, true, freeFunc);
}

void h_delTab_(hashTable *tabPtr)
{
    h_freeTab_(tabPtr, nullptr);
}

void h_freeRefTab_(hashTable *tabPtr)
{
    if (tabPtr == nullptr) {
        return;
    }
    if (tabPtr->slotPtr != nullptr) {
        freeEntries(tabPtr, false, nullptr);
    }
    tabPtr->slotPtr = nullptr;
    tabPtr->numEnts = 0;
    tabPtr->size = 0;
}

int h_TabEmpty_(hashTable *tabPtr)
{
    return (tabPtr == nullptr || tabPtr->numEnts == 0) ? 1 : 0;
}

hashEnt *h_firstEnt_(hashTable *tabPtr, hashIter *iter)
{
    if (iter == nullptr) {
        return nullptr;
    }
    iter->hTab = tabPtr;
    iter->curSlot = 0;
    iter->nextEnt = nullptr;
    iter->curHead = nullptr;
    if (tabPtr == nullptr || tabPtr->slotPtr == nullptr || tabPtr->numEnts == 0) {
        return nullptr;
    }
    return h_nextEnt_(iter);
}

hashEnt *h_nextEnt_(hashIter *iter)
{
    if (iter == nullptr || iter->hTab == nullptr || iter->hTab->slotPtr == nullptr) {
        return nullptr;
    }
    hLinks *answer = nullptr;
    if (iter->nextEnt != nullptr && iter->nextEnt != iter->curHead) {
        answer = iter->nextEnt;
    } else {
        hashTable *tab = iter->hTab;
        while (iter->curSlot < tab->size) {
            hLinks *head = &tab->slotPtr[iter->curSlot++];
            if (head->fwPtr != head) {
                answer = head->fwPtr;
                iter->curHead = head;
                break;
            }
        }
        if (answer == nullptr) {
            iter->nextEnt = nullptr;
            return nullptr;
        }
    }
    iter->nextEnt = answer->fwPtr;
    return asEnt(answer);
}

void h_dupTab_(hashTable *dest, hashTable *src, void *(*copyFunc)(void *))
{
    // Duplicating a table into itself would free data it then refers to.
    if (dest == nullptr || src == nullptr || dest == src) {
        return;
    }
    if (dest->slotPtr == nullptr && src->numEnts > 0) {
        h_initTab_(dest, dest->size);
    }
    hashIter iter;
    for (hashEnt *ent = h_firstEnt_(src, &iter); ent != nullptr; ent = h_nextEnt_(&iter)) {
        int isNew = 0;
        hashEnt *d = h_addEnt_(dest, ent->keyname, &isNew);
        if (d == nullptr) {
            continue;
        }
        // Data that dest already shares with src (an earlier dup without a
        // copy function) are src's and must not be freed here.
        if (!isNew && d->hData != nullptr && d->hData != ent->hData) {
            std::free(d->hData);
            d->hData = nullptr;
        }
        d->hData = (copyFunc != nullptr) ? copyFunc(ent->hData) : ent->hData;
    }
}
