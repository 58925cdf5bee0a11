// Name index for tables searched by equalHost_.
//
// Two names are equal when the shorter is, ignoring case, a leading part of
// the longer that ends where the longer ends or has a '.'. So a table name T
// equals an asked name Q when Q is one of T's leading label runs (T itself
// included), or T is one of Q's. One table of label runs answers both: each
// run's entry holds the first position having that run, and the first
// position whose whole name is that run. Keys are kept in lower case.
#include "base/hosts/host_name_index.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// An entry's data: (first position as a run + 1) in the low 32 bits,
// (first position as a whole name + 1) in the high 32 bits; 0 for none.
uint64_t packed(const hashEnt *ent) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ent->hData)); }

void store(hashEnt *ent, uint64_t value) { ent->hData = reinterpret_cast<void *>(static_cast<uintptr_t>(value)); }

// Records the position for the key: as a run, and as a whole name when
// whole; the first position of each kind stays.
bool note(hashTable *table, const char *key, int position, bool whole) {
    hashEnt *ent = h_addEnt_(table, key, nullptr);
    if (ent == nullptr) return false;
    uint64_t v = packed(ent);
    uint64_t p = static_cast<uint64_t>(position) + 1;
    if ((v & 0xffffffffu) == 0) v |= p;
    if (whole && (v >> 32) == 0) v |= p << 32;
    store(ent, v);
    return true;
}

// A name in lower case, in a buffer of its own (on the stack for the names
// hosts have).
class lowered {
public:
    explicit lowered(const char *name) {
        size_t n = strlen(name);
        if (n >= sizeof(small_)) big_.resize(n + 1);
        text_ = n >= sizeof(small_) ? big_.data() : small_;
        for (size_t i = 0; i < n; i++) text_[i] = static_cast<char>(tolower(static_cast<unsigned char>(name[i])));
        text_[n] = '\0';
    }
    lowered(const lowered &) = delete;
    lowered &operator=(const lowered &) = delete;
    char *text() { return text_; }

private:
    char small_[256];
    std::string big_;
    char *text_;
};

// Calls fn(run) for each leading run of labels of the key that ends before
// a '.', with the key cut there for the call. Stops at the first false.
template <typename F>
bool eachShorterRun(char *key, F fn) {
    for (char *dot = strchr(key, '.'); dot != nullptr; dot = strchr(dot + 1, '.')) {
        *dot = '\0';
        bool go = fn(static_cast<const char *>(key));
        *dot = '.';
        if (!go) return false;
    }
    return true;
}

}  // namespace

void hostIndexClear_(hostNameIndex *index) {
    if (index == nullptr) return;
    if (index->runs.slotPtr != nullptr) h_freeRefTab_(&index->runs);
    int hint = index->sizeHint;
    memset(index, 0, sizeof(*index));
    index->sizeHint = hint;
}

int hostIndexAdd_(hostNameIndex *index, const char *name, int position) {
    if (index == nullptr || name == nullptr || position < 0) return 0;
    if (index->runs.slotPtr == nullptr) h_initTab_(&index->runs, index->sizeHint);
    lowered key(name);
    bool ok = index->runs.slotPtr != nullptr && note(&index->runs, key.text(), position, true) &&
              eachShorterRun(key.text(), [&](const char *run) { return note(&index->runs, run, position, false); });
    if (!ok) {
        hostIndexClear_(index);
        return 0;
    }
    index->count++;
    return 1;
}

int hostIndexFind_(const hostNameIndex *index, const char *name) {
    if (index == nullptr || name == nullptr || index->count == 0) return -1;
    lowered key(name);
    auto *runs = const_cast<hashTable *>(&index->runs);
    int best = -1;
    auto better = [&best](uint64_t p) {
        int at = static_cast<int>(p) - 1;
        if (at >= 0 && (best < 0 || at < best)) best = at;
    };
    // Names having the asked one as a run (or as their whole name).
    if (hashEnt *ent = h_getEnt_(runs, key.text())) better(packed(ent) & 0xffffffffu);
    // Whole names that are runs of the asked one.
    eachShorterRun(key.text(), [&](const char *run) {
        if (hashEnt *ent = h_getEnt_(runs, run)) better(packed(ent) >> 32);
        return true;
    });
    return best;
}
