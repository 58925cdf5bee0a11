// Host lists of record bodies: a count and that many host names, written
// as " %d" and the quoted names. In the compressed form (enabled by the
// host-list extension flag) a name that occurs n times is one entry
// "n*name", at the position of its first occurrence, and the count written
// is the number of entries. Readers expand such entries again.
#pragma once

#include <cstddef>
#include <cstdio>

// A value of 0 or more becomes the flag word (bit 2: write compressed); a
// negative value is ignored. Returns the argument.
int setVqdHpcExtension(int flags);

// 0 with *outCount 0 and *outList null when the list is written as it
// stands; 0 with a new list (freeHostList) when it compresses; -1 for bad
// arguments or no memory.
int compressHostList(int count, char **hosts, int *outCount, char ***outList);
// 0, or -1 for a bad argument or a failed write.
int writeHostList(FILE *fp, int count, char **hosts);
// Frees the first `count` present texts and the array.
void freeHostList(int count, char **hosts);
// Most names an expanded list may hold, and most bytes its names may take
// (each counted with its terminator).
#define HOST_LIST_EXPAND_MAX (1 << 20)
#define HOST_LIST_EXPAND_BYTES_MAX (64 << 20)

// Expands "n*name" entries for records after version 5.1 (the process-wide
// record version): 0, 35 for bad arguments or a list that would expand to
// more than HOST_LIST_EXPAND_MAX names or HOST_LIST_EXPAND_BYTES_MAX bytes,
// 55 for no memory (the list is then unchanged).
int uncompressHostList(int *count, char ***hosts);
// The same for a record of the given version.
int uncompressHostListV_(int *count, char ***hosts, float recordVersion);
// The size of a list's expansion, entry by entry.
struct hostListExpansion_ {
    long long names;
    long long bytes;
};
// Adds `n` names of `nameLen` characters: false once the expansion passes
// either bound (it then stays past it).
bool hostListExpansionAdd_(hostListExpansion_ *size, long long n, size_t nameLen);
// Adds what the entry stands for ("n*name" or a plain name).
bool hostListExpansionAddEntry_(hostListExpansion_ *size, const char *entry);
