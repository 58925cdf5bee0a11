// Name index for tables searched by equalHost_.
//
// Two names are equal when the shorter is, ignoring case, a leading part of
// the longer that ends where the longer ends or has a '.'. So a table name T
// equals an asked name Q when Q is one of T's leading label runs (T itself
// included), or T is one of Q's. The first kind is one look-up of Q among the
// label runs of all names; the second one look-up per label run of Q among
// the whole names. Keys are kept in lower case.
#include "base/hosts/host_name_index.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string lowered(const char *name) {
    std::string key(name);
    for (char &c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return key;
}

// Keeps the smallest position of the key: the first added stays.
bool note(hashTable *table, const std::string &key, int position) {
    int isNew = 0;
    hashEnt *ent = h_addEnt_(table, key.c_str(), &isNew);
    if (ent == nullptr) return false;
    if (isNew) ent->hData = reinterpret_cast<void *>(static_cast<intptr_t>(position) + 1);
    return true;
}

int positionOf(const hashTable *table, const std::string &key) {
    hashEnt *ent = h_getEnt_(const_cast<hashTable *>(table), key.c_str());
    return ent != nullptr ? static_cast<int>(reinterpret_cast<intptr_t>(ent->hData) - 1) : -1;
}

}  // namespace

void hostIndexClear_(hostNameIndex *index) {
    if (index == nullptr) return;
    if (index->labelRuns.slotPtr != nullptr) h_freeRefTab_(&index->labelRuns);
    if (index->wholeNames.slotPtr != nullptr) h_freeRefTab_(&index->wholeNames);
    memset(index, 0, sizeof(*index));
}

int hostIndexAdd_(hostNameIndex *index, const char *name, int position) {
    if (index == nullptr || name == nullptr || position < 0) return 0;
    if (index->labelRuns.slotPtr == nullptr) h_initTab_(&index->labelRuns, 64);
    if (index->wholeNames.slotPtr == nullptr) h_initTab_(&index->wholeNames, 64);
    std::string key = lowered(name);
    bool ok = index->labelRuns.slotPtr != nullptr && index->wholeNames.slotPtr != nullptr &&
              note(&index->wholeNames, key, position) && note(&index->labelRuns, key, position);
    for (size_t dot = key.find('.'); ok && dot != std::string::npos; dot = key.find('.', dot + 1))
        ok = note(&index->labelRuns, key.substr(0, dot), position);
    if (!ok) {
        hostIndexClear_(index);
        return 0;
    }
    index->count++;
    return 1;
}

int hostIndexFind_(const hostNameIndex *index, const char *name) {
    if (index == nullptr || name == nullptr || index->count == 0) return -1;
    std::string key = lowered(name);
    int best = positionOf(&index->labelRuns, key);
    auto better = [&best](int p) {
        if (p >= 0 && (best < 0 || p < best)) best = p;
    };
    for (size_t dot = key.find('.'); dot != std::string::npos; dot = key.find('.', dot + 1))
        better(positionOf(&index->wholeNames, key.substr(0, dot)));
    return best;
}
