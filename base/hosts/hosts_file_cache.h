// The older host look-up layer's reading of the cluster hosts file: a hash
// cache of the whole file, built once per process, and line scans for what
// the cache does not hold. IPv4 only. The host entry cache
// (base/hosts/host_entry_cache.h) stands on these look-ups and falls back to
// DNS (base/hosts/filtered_lookup.h) when the file has no answer.
//
// The file is "<dir>/hosts", dir being RUK_CONFDIR while the grid layer is
// enabled, else VQD_CONFDIR. Each line: a dotted IPv4 address (converted as
// inet_addr converts it), the official name, any aliases; a line without a
// name is ignored. Names may be bracketed range words (hosts_file.h): a look-up
// by name matches a name against them, and the hash cache expands those in
// alias positions (an official name is taken literally). The scans cut a line
// at its first '#'; the hash cache reads logical lines (comments and
// continuation) with getNextLine_.
//
// Keys of the hash cache are the names exactly as the file writes them (case
// kept). Setting RUK_HOST_CACHE_DISABLE or VQD_HOST_CACHE_DISABLE to any value
// turns the cache off. The look-ups set no error number.
//
// Process-wide, unguarded state.
#pragma once

#include <netdb.h>

// The host of a name: from the hash cache (a record the cache owns), else from
// the first line naming it (with a host network filter: the line whose
// address ranks best, and none when no address passes); that answer is
// static and valid until the next call. Null when no line names the host, the
// file cannot be opened or read whole, or the environment start-up fails.
struct hostent *my_gethostbyname(const char *name);

// The host of the first line carrying the four-byte IPv4 address (network
// order); static, valid until the next call. Null when no line carries it.
// Neither the hash cache nor the filter plays a part.
struct hostent *my_gethostbyaddr(const void *addr);

// Builds the hash cache on its first call; later calls return at once.
// Running out of memory leaves it empty for the life of the process (vqerrno
// 23).
void mkHashCache(void);

// The cached record of the key equal to name, or null.
struct hostent *getHashCacheEnt(const char *name);

// Puts addr (4 bytes, taken over) into the address list of count entries and
// returns the enlarged, null-terminated list; null when memory runs out (the
// list is then unchanged). Without a host network filter the address is
// appended; with one the list stays ordered by filter position (equal
// positions in order of arrival) and an address that passes no pattern is
// left out (and freed).
char **insertNewAddr(char **list, int count, char *addr);

// Empties the hash cache, freeing every record. The cache is not built again.
void freeHostTabHData(void);

// Forgets the hash cache entirely so that the next look-up builds it again
// (for tests).
void resetHostsFileCache_(void);
