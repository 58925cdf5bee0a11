// Host lists of record bodies: a count and that many host names, written
// as " %d" and the quoted names. In the compressed form (enabled by the
// host-list extension flag) a name that occurs n times is one entry
// "n*name", at the position of its first occurrence, and the count written
// is the number of entries. Readers expand such entries again.
#pragma once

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
// Most names an expanded list may hold.
#define HOST_LIST_EXPAND_MAX (1 << 20)

// Expands "n*name" entries for records after version 5.1 (the process-wide
// record version): 0, 35 for bad arguments or a list that would expand to
// more than HOST_LIST_EXPAND_MAX names, 55 for no memory (the list is then
// unchanged).
int uncompressHostList(int *count, char ***hosts);
// The same for a record of the given version.
int uncompressHostListV_(int *count, char ***hosts, float recordVersion);
// How many names one entry stands for in the expansion: n for "n*name", 1
// for a plain name.
long long hostListEntrySize_(const char *entry);
