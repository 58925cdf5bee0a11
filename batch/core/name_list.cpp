// Counted name lists; see batch/core/name_list.h.
#include "batch/core/name_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/line_reader.h"
#include "base/runtime/hash_table.h"
#include "base/runtime/i18n.h"
#include "base/runtime/log.h"

namespace {

// Host lists are turned into distinct names with counts, printed in one of three forms, and parsed
// back from text. The compressing and parsing routines each own one record in gState and release
// its old content before filling it again, so a result lasts only until the same routine runs
// next. Compressing finds each name's place through a temporary hash table, while parsing
// allocates for the largest possible word count, stores entry by entry and then shrinks the
// arrays. nameListCleanup_ gives back what all of them hold.
constexpr int kNlSet = 13;
// Holds up to 2047 characters of a name plus the terminator; vqb_parseShortStr cuts pair-form
// names to the same length.
constexpr size_t kNameBuf = 2048;

// One slot for each public routine, so a caller can hold a list from vqb_compressStrList and
// another from vqb_compressStrList2 at the same time.
struct NameListState {
    nameCountList compressed{};
    nameCountList compressed2{};
    nameCountList longParsed{};
    nameCountList shortParsed{};
    std::string printed;
    char splitName[kNameBuf] = "";
};
NameListState gState;

// Frees the names below count only, so count may grow only after a name is really stored. The
// record is zeroed at the end, which makes a second call harmless and leaves it ready for
// allocArrays.
void release(nameCountList *l) {
    for (int i = 0; l->names != nullptr && i < l->count; i++) free(l->names[i]);
    free(l->names);
    free(l->counts);
    *l = nameCountList{};
}

void logAllocFailure(const char *routine, const char *call) {
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, 33, 2, "%s: %s() failed, %m."), routine, call);
}

// Expects a released record: the old pointers are overwritten and count is left as it is. Either
// both arrays exist afterwards or neither does.
bool allocArrays(nameCountList *l, size_t n, const char *routine) {
    l->names = static_cast<char **>(calloc(n, sizeof(char *)));
    l->counts = static_cast<int32_t *>(calloc(n, sizeof(int32_t)));
    if (l->names == nullptr || l->counts == nullptr) {
        logAllocFailure(routine, "calloc");
        release(l);
        return false;
    }
    return true;
}

// The old record is released first, even when the call then fails, so names must not be the array
// inside that same record. Room for n entries is enough because at worst every name is distinct.
nameCountList *compress(nameCountList *l, char **names, int n, const char *routine) {
    release(l);
    if (n <= 0) return l;
    if (names == nullptr) return nullptr;
    if (!allocArrays(l, static_cast<size_t>(n), routine)) return nullptr;
    // Each distinct name's place in the list, so that a list of many hosts
    // is counted in one pass.
    hashTable places{};
    // An entry's data is a list index cast to a pointer, so nothing may free it. The guard
    // releases the table on every way out below.
    h_initTab_(&places, n);
    struct tableGuard {
        hashTable *t;
        ~tableGuard() { h_freeRefTab_(t); }
    } guard{&places};
    // For "hostA hostA hostB hostA" the first word takes place 0, the second matches last and
    // needs no lookup, hostB takes place 1, and the final hostA is found in the table at place 0.
    // The result is hostA 3, hostB 1.
    int last = -1;  // the place of the name met last: slots of one host come in runs
    for (int i = 0; i < n; i++) {
        if (names[i] == nullptr) continue;
        if (last >= 0 && strcmp(l->names[last], names[i]) == 0) {
            l->counts[last]++;
            continue;
        }
        int isNew = 0;
        hashEnt *ent = h_addEnt_(&places, names[i], &isNew);
        if (ent == nullptr) {
            logAllocFailure(routine, "malloc");
            release(l);
            return nullptr;
        }
        if (!isNew) {
            last = static_cast<int>(reinterpret_cast<intptr_t>(ent->hData));
            l->counts[last]++;
            continue;
        }
        // The count rises only after the copy succeeded, so the release on failure sees complete
        // entries only.
        l->names[l->count] = strdup(names[i]);
        if (l->names[l->count] == nullptr) {
            logAllocFailure(routine, "malloc");
            release(l);
            return nullptr;
        }
        ent->hData = reinterpret_cast<void *>(static_cast<intptr_t>(l->count));
        last = l->count;
        l->counts[l->count++] = 1;
    }
    return l;
}

// Stores one entry; false (logged with `msgNum`) when the arrays are full.
bool store(nameCountList *l, size_t cap, const char *name, int count, const char *routine, int msgNum) {
    if (static_cast<size_t>(l->count) >= cap) {
        vq_syslog(
            LOG_ERR,
            _i18n_msg_get(vq_catd, kNlSet, msgNum, "%s: list exceeded allocated memory (shouldn't happen)\n"),
            routine);
        return false;
    }
    l->names[l->count] = strdup(name);
    // On failure the earlier entries stay in the record until its next release.
    if (l->names[l->count] == nullptr) return false;
    l->counts[l->count++] = count;
    return true;
}

// Shrinks the arrays to the count; false (all released) on failure.
bool shrink(nameCountList *l, const char *routine) {
    // Keeps at least one element, since a realloc to size 0 may return null and would be taken for
    // a failure.
    size_t n = l->count > 0 ? static_cast<size_t>(l->count) : 1;
    auto *names = static_cast<char **>(realloc(l->names, n * sizeof(char *)));
    // Each new pointer is stored at once because a successful realloc has already given up the old
    // block; release then frees the right blocks whichever call failed.
    if (names != nullptr) l->names = names;
    auto *counts = static_cast<int32_t *>(realloc(l->counts, n * sizeof(int32_t)));
    if (counts != nullptr) l->counts = counts;
    if (names == nullptr || counts == nullptr) {
        logAllocFailure(routine, "realloc");
        release(l);
        return false;
    }
    return true;
}

}  // namespace

nameCountList *vqb_compressStrList(char **names, int n) {
    return compress(&gState.compressed, names, n, "vqb_compressStrList");
}

nameCountList *vqb_compressStrList2(char **names, int n) {
    return compress(&gState.compressed2, names, n, "vqb_compressStrList2");
}

char *vqb_printNameList(nameCountList *list, int format) {
    if (list == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kNlSet, 5652, "%s: NULL input.\n"), "vqb_printNameList");
        return nullptr;
    }
    std::string &out = gState.printed;
    out.clear();
    for (int i = 0; i < list->count; i++) {
        const char *name = list->names[i] != nullptr ? list->names[i] : "";
        const std::string count = std::to_string(list->counts[i]);
        if (format == NAMELIST_SHORT) {
            out += count + "*" + name + " ";
        } else if (format == NAMELIST_PAIR) {
            out += std::string(name) + " " + count + " ";
        } else {
            // A count of 0 or less prints nothing in the long form.
            for (int k = 0; k < list->counts[i]; k++) (out += name) += ' ';
        }
    }
    return out.data();
}

// Characters gather in the buffer until a "*" turns them into the count and starts over, so the
// last count wins: "2*3*h" gives 3 and "h".
char *vqb_splitName(const char *word, int *count) {
    if (word == nullptr || count == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kNlSet, 5650, "%s: bad input.\n"), "vqb_splitName");
        return nullptr;
    }
    char *buf = gState.splitName;
    size_t len = 0;
    int n = 1;
    for (const char *p = word; *p != '\0'; p++) {
        if (*p != '*') {
            // Characters beyond the buffer are dropped, but the scan goes on so that a later "*"
            // is still seen.
            if (len < kNameBuf - 1) buf[len++] = *p;
            continue;
        }
        buf[len] = '\0';
        char *end = nullptr;
        long v = strtol(buf, &end, 10);
        // The len test catches "*h", where strtol stops at the terminator without having read a
        // digit. The upper bound keeps the value within an int where long is wider.
        if (len == 0 || *end != '\0' || v < 1 || v > 0x7fffffff) {
            vq_syslog(LOG_ERR,
                      _i18n_msg_get(vq_catd, kNlSet, 5651, "%s: bad input format.  Assuming 1 host.\n"),
                      "vqb_splitName");
            v = 1;
        }
        n = static_cast<int>(v);
        len = 0;
    }
    buf[len] = '\0';
    // A count without a name, as in "4*", gives the empty name and a count of 1.
    if (len == 0) n = 1;
    *count = n;
    return buf;
}

nameCountList *vqb_parseLongStr(const char *text) {
    const char *routine = "vqb_parseLongStr";
    if (text == nullptr || text[0] == '\0') {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kNlSet, 5653, "%s: bad input"), routine);
        return nullptr;
    }
    nameCountList *l = &gState.longParsed;
    release(l);
    // Words need a separator between them, so this is an upper bound: "a b c" has length 5 and
    // gets 5 / 2 + 1 = 3 places.
    const size_t cap = strlen(text) / 2 + 1;
    if (!allocArrays(l, cap, routine)) return nullptr;
    std::string copy(text);
    char *cursor = copy.data();
    char *w = getNextWord_(&cursor);
    if (w == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kNlSet, 5654, "%s: blank input\n"), routine);
        release(l);
        return l;
    }
    // A copy of the word, so the comparison does not depend on w after the next getNextWord_ call.
    std::string run = w;
    int runCount = 1;
    while ((w = getNextWord_(&cursor)) != nullptr) {
        if (run == w) {
            runCount++;
            continue;
        }
        if (!store(l, cap, run.c_str(), runCount, routine, 5655)) return nullptr;
        run = w;
        runCount = 1;
    }
    // The loop stores a run only when a different word follows, so the last run is still open
    // here.
    if (!store(l, cap, run.c_str(), runCount, routine, 5655)) return nullptr;
    return shrink(l, routine) ? l : nullptr;
}

nameCountList *vqb_parseShortStr(const char *text, int format) {
    const char *routine = "vqb_parseShortStr";
    nameCountList *l = &gState.shortParsed;
    // Released before the text is checked, so even a null text drops the previous result.
    release(l);
    if (text == nullptr || text[0] == '\0') return nullptr;
    const size_t cap = strlen(text) / 2 + 1;
    if (!allocArrays(l, cap, routine)) return nullptr;
    std::string copy(text);
    char *cursor = copy.data();
    char *w;
    while ((w = getNextWord_(&cursor)) != nullptr) {
        std::string name;
        int count = 1;
        if (format == NAMELIST_PAIR) {
            name.assign(w, strnlen(w, kNameBuf - 1));
            // The pair form takes two words at a time; "hostA 3 hostB" ends here and the entry
            // already stored is discarded too.
            char *c = getNextWord_(&cursor);
            if (c == nullptr) {
                vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kNlSet, 5657, "%s: VQB_MCPU_HOSTS format error\n"),
                          routine);
                release(l);
                return nullptr;
            }
            count = atoi(c);
        } else {
            name = vqb_splitName(w, &count);
        }
        if (!store(l, cap, name.c_str(), count, routine, 5656)) return nullptr;
    }
    return shrink(l, routine) ? l : nullptr;
}

// Pointers returned earlier by the list and print routines are invalid afterwards. The routines
// may be called again, since each one starts from an empty record.
void nameListCleanup_(void) {
    release(&gState.compressed);
    release(&gState.compressed2);
    release(&gState.longParsed);
    release(&gState.shortParsed);
    gState.printed.clear();
    gState.printed.shrink_to_fit();
}
