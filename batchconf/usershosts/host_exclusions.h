// Host lists with exclusions: "all ~hostA ~groupB" (every host but hostA and
// the hosts of groupB) turned into an explicit host list, keeping each
// host's preference level (host+N).
#pragma once

// One host of a resolved list: one allocation holding the name and, after
// the name's end, the preference (restoring the '+' gives name+preference).
struct negHostCell {
    char *name;
    char *preference;  // into the same allocation, or null
};

// The hosts gathered so far; cells grow by the cluster's host count.
struct negHostTable {
    negHostCell *cells;
    int count;
    int capacity;
    int total;  // sum of the sizes of the cells present
};

// Resolves the exclusions of a host list into *result (new text, owned by the
// caller). preference 1 lets words carry "+N". Words refused here are taken
// out of *memberText when given. The fifth argument is not used.
// 0 or more: the entries exclusions removed; -1 no memory; -2 a lone '~' or a
// bad preference; -3 nothing is left; -4 an exclusion pattern the pattern
// hooks refuse (batch error 249). No result text on failure.
int resolveBatchNegHosts(const char *hostList, char **result, int preference, char **memberText, int unused);

// Builds a cell for the host with the preference (may be null). Its size
// (name, '+', preference and one), or 0 after a logged failure (vqerrno 23).
int fillCell(negHostCell *cell, const char *host, const char *preference);

// Appends one cell per host of the working batch-host table (or, when that is
// empty, of the remembered cluster configuration). 1, or 0 on no memory.
int fillAllHostCells(negHostTable *table, const char *preference);
