// Host lists of record bodies; see batch/events/host_list.h.
#include "batch/events/host_list.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/conf/line_reader.h"
#include "batch/events/event_read_rules.h"
#include "batch/events/event_record.h"

namespace {

// Process-wide; starts at 0, so lists are written uncompressed until setVqdHpcExtension sets the
// bit of value 2.
int gHostListFlags = 0;

constexpr int kBadArg = 35;
constexpr int kNoMem = 55;

// The repeat count of an "n*name" entry (0 when it is a plain name) and the
// name's start.
long long repeatOf(const char *entry, const char **name) {
    // The first star splits the entry: "2*a*b" means two of "a*b". On success the name points into
    // the entry itself, so it lives only as long as the entry.
    const char *star = strchr(entry, '*');
    *name = entry;
    if (star == nullptr || star == entry || star[1] == '\0') return 0;
    long long n = 0;
    for (const char *p = entry; p < star; p++) {
        // One non-digit before the star makes the whole entry a plain name, as in "a*b" or "-2*h".
        if (*p < '0' || *p > '9') return 0;
        const int digit = *p - '0';
        // Tested before the multiplication, because signed overflow would be undefined.
        if (n > (LLONG_MAX - digit) / 10) return 0;  // past 64 bits: a name
        n = n * 10 + digit;
    }
    // "0*h" is a plain name too, so an entry never expands to nothing.
    if (n <= 0) return 0;
    *name = star + 1;
    return n;
}

}  // namespace

int setVqdHpcExtension(int flags) {
    if (flags >= 0) gHostListFlags = flags;
    return flags;
}

void freeHostList(int count, char **hosts) {
    if (hosts == nullptr) return;
    for (int i = 0; i < count; i++) free(hosts[i]);
    free(hosts);
}

// With the flag set, {"a", "b", "a"} becomes {"2*a", "b"}.
int compressHostList(int count, char **hosts, int *outCount, char ***outList) {
    if (count < 0 || (count > 0 && hosts == nullptr) || outCount == nullptr || outList == nullptr) return -1;
    *outCount = 0;
    *outList = nullptr;
    if (count == 0 || (gHostListFlags & 2) == 0) return 0;
    // Holds borrowed pointers into the caller's list, in order of first occurrence; the map gives
    // each name's index here.
    std::vector<std::pair<const char *, int>> distinct;
    std::unordered_map<std::string, size_t> at;
    for (int i = 0; i < count; i++) {
        if (hosts[i] == nullptr) continue;
        auto [it, added] = at.emplace(hosts[i], distinct.size());
        if (added)
            distinct.emplace_back(hosts[i], 1);
        else
            distinct[it->second].second++;
    }
    // Equal sizes mean no repeat and no null entry, so there is nothing to gain from a copy.
    if (static_cast<int>(distinct.size()) == count) return 0;
    // The extra slot keeps the request above zero when every entry was null; writeHostList takes a
    // null list to mean "not compressed".
    char **list = static_cast<char **>(calloc(distinct.size() + 1, sizeof(char *)));
    if (list == nullptr) return -1;
    for (size_t i = 0; i < distinct.size(); i++) {
        std::string e = distinct[i].second > 1 ? std::to_string(distinct[i].second) + "*" + distinct[i].first
                                               : std::string(distinct[i].first);
        if ((list[i] = strdup(e.c_str())) == nullptr) {
            freeHostList(static_cast<int>(i), list);
            return -1;
        }
    }
    *outCount = static_cast<int>(distinct.size());
    *outList = list;
    return 0;
}

int writeHostList(FILE *fp, int count, char **hosts) {
    if (fp == nullptr || count < 0 || (count > 0 && hosts == nullptr)) return -1;
    int n = 0;
    char **list = nullptr;
    // Compression is optional: when it fails, the caller's list is written as it stands.
    if (compressHostList(count, hosts, &n, &list) != 0 || list == nullptr) {
        n = count;
        list = nullptr;
    }
    char **out = list != nullptr ? list : hosts;
    int rc = fprintf(fp, " %d", n) < 0 ? -1 : 0;
    for (int i = 0; rc == 0 && i < n; i++)
        if (addQStr(fp, out[i]) < 0) rc = -1;
    // Frees only the compressed copy; the caller keeps its own list.
    freeHostList(list != nullptr ? n : 0, list);
    return rc;
}

// Works in two passes, first measuring the expansion and then building it, and replaces the
// caller's list only once the new one is complete.
int uncompressHostListV_(int *count, char ***hosts, float recordVersion) {
    if (count == nullptr || *count < 0 || hosts == nullptr || (*count > 0 && *hosts == nullptr))
        return kBadArg;
    if (*count == 0 || !eventAfter_(recordVersion, 5.1)) return 0;
    // A list that would expand beyond any cluster's size is refused, not
    // expanded: one entry such as "9999999999*h", or a million repeats of a
    // long name, must not exhaust memory.
    hostListExpansion_ size{0, 0};
    bool asItStands = true;  // no repeat count and no absent name
    for (int i = 0; i < *count; i++) {
        if ((*hosts)[i] == nullptr) {
            asItStands = false;
            continue;
        }
        const char *name;
        if (repeatOf((*hosts)[i], &name) > 0) asItStands = false;
        if (!hostListExpansionAddEntry_(&size, (*hosts)[i])) return kBadArg;
    }
    long long total = size.names;
    // A list without "n*name" entries expands to itself.
    if (asItStands) return 0;
    // Null entries add nothing to the measured total. Keeping at least the old count leaves them
    // as null slots at the end: {"a", null} stays two long.
    if (total < *count) total = *count;
    char **list = static_cast<char **>(calloc(static_cast<size_t>(total), sizeof(char *)));
    if (list == nullptr) return kNoMem;
    int filled = 0;
    for (int i = 0; i < *count; i++) {
        if ((*hosts)[i] == nullptr) continue;
        const char *name;
        long long n = repeatOf((*hosts)[i], &name);
        for (long long k = 0; k < (n > 0 ? n : 1); k++) {
            if ((list[filled] = strdup(name)) == nullptr) {
                freeHostList(filled, list);
                return kNoMem;
            }
            filled++;
        }
    }
    // Must wait until here, as the names being copied point into the old entries. Both the array
    // and its texts must therefore come from malloc.
    freeHostList(*count, *hosts);
    *count = static_cast<int>(total);
    *hosts = list;
    return 0;
}

bool hostListExpansionAdd_(hostListExpansion_ *size, long long n, size_t nameLen) {
    // Bounding both factors first keeps the product below at most 2^46, well within 64 bits.
    if (n > HOST_LIST_EXPAND_MAX || nameLen >= HOST_LIST_EXPAND_BYTES_MAX) {
        size->names = HOST_LIST_EXPAND_MAX + 1;
        size->bytes = HOST_LIST_EXPAND_BYTES_MAX + 1;
        return false;
    }
    // Both stay far below overflow: the sums stop once past their bounds.
    if (size->names <= HOST_LIST_EXPAND_MAX && size->bytes <= HOST_LIST_EXPAND_BYTES_MAX) {
        size->names += n;
        // "3*abc" adds 3 names and 12 bytes, terminators included.
        size->bytes += n * (static_cast<long long>(nameLen) + 1);
    }
    return size->names <= HOST_LIST_EXPAND_MAX && size->bytes <= HOST_LIST_EXPAND_BYTES_MAX;
}

bool hostListExpansionAddEntry_(hostListExpansion_ *size, const char *entry) {
    const char *name;
    const long long n = repeatOf(entry, &name);
    return hostListExpansionAdd_(size, n > 0 ? n : 1, strlen(name));
}

// Uses the process-wide version; a reader that carries its own record version calls the V_ form
// instead, as the JOB_CHUNK reader does.
int uncompressHostList(int *count, char ***hosts) { return uncompressHostListV_(count, hosts, version); }
