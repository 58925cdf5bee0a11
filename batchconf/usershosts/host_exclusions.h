// Host lists with exclusions: "all ~hostA ~groupB" turned into an explicit
// host list.
#pragma once

// Resolves the exclusions of a host list into *result (new text, owned by the
// caller). 0 or more: the entries removed; -1 no memory; -2 a bad word; -3
// nothing is left. The fifth argument is not used.
//
// The expansion is not built yet: the list comes back unchanged, with 0.
int resolveBatchNegHosts(const char *hostList, char **result, int preference, char **memberText, int unused);
