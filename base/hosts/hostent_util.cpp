/*
 * Makes, searches and releases malloc-owned copies of host records. Copying builds each
 * null-terminated list in full or not at all, and a failure part-way goes through the same release
 * routine callers use, so no half-built record is handed back.
 */
#include "base/hosts/hostent_util.h"

#include <cstdlib>
#include <cstring>

namespace {

// Frees a null-terminated list and every entry.
void freeList(char **list) {
    if (list == nullptr) return;
    for (char **p = list; *p != nullptr; ++p) free(*p);
    free(list);
}

// A copy of a null-terminated list whose entries have `size` bytes (0: they
// are strings); null list gives null with ok set. ok false when memory runs
// out (nothing is left allocated).
char **copyList(char *const *src, size_t size, bool *ok) {
    *ok = true;
    if (src == nullptr) return nullptr;
    int n = hostentListCount(src);
    // The extra slot and the zero fill keep the list terminated at every moment, so freeList can
    // release a half-filled copy: 2 entries take 3 slots.
    auto **out = static_cast<char **>(calloc(static_cast<size_t>(n) + 1, sizeof(char *)));
    if (out == nullptr) {
        *ok = false;
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        if (size == 0) {
            out[i] = strdup(src[i]);
        } else {
            out[i] = static_cast<char *>(malloc(size));
            if (out[i] != nullptr) memcpy(out[i], src[i], size);
        }
        if (out[i] == nullptr) {
            freeList(out);
            *ok = false;
            return nullptr;
        }
    }
    return out;
}

}  // namespace

int hostentListCount(char *const *list) {
    int n = 0;
    while (list != nullptr && list[n] != nullptr) ++n;
    return n;
}

int hostentHasAddr(const struct hostent *he, const void *addr) {
    // A length of 0 must be refused here, since memcmp over no bytes would match the first entry.
    if (he == nullptr || he->h_addr_list == nullptr || addr == nullptr || he->h_length <= 0) return 0;
    for (char **p = he->h_addr_list; *p != nullptr; ++p)
        if (memcmp(*p, addr, static_cast<size_t>(he->h_length)) == 0) return 1;
    return 0;
}

void freeHostentFields(struct hostent *he) {
    if (he == nullptr) return;
    free(he->h_name);
    freeList(he->h_aliases);
    freeList(he->h_addr_list);
    he->h_name = nullptr;
    he->h_aliases = nullptr;
    he->h_addr_list = nullptr;
}

int cpHostent(struct hostent *dst, const struct hostent *src) {
    memset(dst, 0, sizeof(*dst));
    if (src == nullptr) return -1;
    bool ok = true;
    if (src->h_name != nullptr && (dst->h_name = strdup(src->h_name)) == nullptr) return -1;
    dst->h_aliases = copyList(src->h_aliases, 0, &ok);
    // copyList sets ok to true on entry, so a second call would hide a failed alias copy.
    if (ok) {
        // Size 0 would make copyList treat the addresses as strings, hence the minimum of 1.
        size_t len = src->h_length > 0 ? static_cast<size_t>(src->h_length) : 1;
        dst->h_addr_list = copyList(src->h_addr_list, len, &ok);
    }
    if (!ok) {
        freeHostentFields(dst);
        return -1;
    }
    // Set last, so a failed copy leaves these at zero.
    dst->h_addrtype = src->h_addrtype;
    dst->h_length = src->h_length;
    return 0;
}
