// The cluster's hosts file and the registered-hosts cache.
//
// A cluster names its hosts without the resolver through the file "hosts" in
// its configuration directory: lines of an address and names, '#' starting a
// comment, and names that may be bracketed ranges such as node[1-64] standing
// for a series of hosts. This module holds the range grammar, the scans of the
// file by name and by address, its loading into the name cache, and the
// registered-hosts cache file "reghostscache", a second list of names and
// addresses that look-ups by address consult last.
//
// The file state belongs to a name-service instance (nsState in
// base/hosts/name_service.h: hostsFileLoaded and regHosts); the routines without a
// state argument work on the library's process-wide instance. None of these
// routines sets vqerrno; diagnostics go through the instance's log hook.
#pragma once

#include <cstdio>
#include <ctime>
#include <netdb.h>
#include <sys/socket.h>

struct nsState;
struct nameCacheEnt;

// Room a caller of nextAlphaNumericRange gives: a name of up to 1,024
// characters and its terminator.
#define NS_RANGE_NAME_SIZE 1025
// Longest line of the hosts file that is read; the rest of a longer line is
// dropped.
#define NS_HOSTS_LINE_MAX 1023
// Most names the range fields of the hosts file add together to a cache in
// one load (the name cache, or the older layer's hash cache); the names of
// further ranges are left out, and the load says so once.
#define NS_RANGE_LOAD_MAX 65536
// Most name fields of one hosts-file line (a line of 1,023 characters holds
// no more).
#define NS_HOSTS_MAX_NAMES 512

// ---- Range grammar ----
// A range pattern is a prefix of at least one character, '[', elements
// separated by ',' and ']' as the last character other than trailing white
// space. An element is a value or two values joined by '-'; a value is a
// decimal number (at most 2147483646) or a single letter, all values of one
// pattern of one kind. node[1-3,7] stands for node1 node2 node3 node7,
// blade[01-03] for blade1 blade2 blade3. A value repeated by a later element
// is named only once. An invalid pattern is an ordinary name.

// 1 when the text is a valid range pattern, else 0. Trace lines go through the
// instance's log hook.
int checkRangeSyntax(nsState *st, const char *pattern);
int checkRangeSyntax(const char *pattern);
// One value, trimmed in place: 0 a number, 1 a letter, -1 bad.
int chkRangeField(nsState *st, char *field);
int chkRangeField(char *field);
// 1 when the pattern is valid and stands for the host name, else 0.
int nodeInAlphaNumericRange(const char *host, const char *pattern);
// Writes into buf (NS_RANGE_NAME_SIZE bytes) the name the pattern stands for
// after the one in buf (the first one when buf is empty) and returns buf; null
// when there is none. For an invalid pattern the first call gives the pattern
// itself (cut to 1,024 characters). Enumeration always ends.
char *nextAlphaNumericRange(char *buf, const char *pattern);
// Skips separator characters, copies the following run of other characters
// (at most 2,047 of them; the cursor then stops after them) into an area of
// this module that the next call overwrites, advances the cursor and returns
// the area; null when nothing was copied.
char *my_getNextWordSet(const char **cursor, const char *separators);

// ---- The hosts file ----

// Reads the next line of a hosts file (or of the registered-hosts file):
// everything from '#' on dropped, fields split at every white-space byte
// (blank, tab, carriage return, vertical tab, form feed), at most
// NS_HOSTS_LINE_MAX characters of a line read (the rest of a longer line is
// dropped, and so is a word that the cut goes through). Returns 1 when a line
// was read into the outputs (addr points at the first field, names at the
// further ones, all inside the caller's line buffer of NS_HOSTS_LINE_MAX + 1
// bytes), 0 at the end of the stream, -1 when a read fails (errno tells why;
// the outputs are not set). Lines without fields are passed over. A
// byte-order mark at the file's offset 0 is passed over as the line reader
// passes over it; one elsewhere is data.
int readHostsFileLine(FILE *fp, char *line, char **addr, char **names, int maxNames,
                      int *nNames);

// Address list of the lines that name the host (by equalHost_ or a range), in
// file order, with the first line's canonical name matching the host moved to
// the head; null when no line names it or a read of the file fails (logged).
// The caller frees it with ns_freeaddrinfo.
struct addrinfo *getAiFromVQDHostFileByName(nsState *st, const char *host);
struct addrinfo *getAiFromVQDHostFileByName(const char *host);
// 0 with the first name of the first line carrying the address (ports
// ignored) in buf (cut to size - 1), or -1.
int getNiFromVQDHostFileBySockaddr(nsState *st, const struct sockaddr *sa, char *buf,
                                   int size);
int getNiFromVQDHostFileBySockaddr(const struct sockaddr *sa, char *buf, int size);
// Loads the hosts file into the name cache, once per instance; nothing while
// the cache is disabled or no configuration directory is set. A read that
// fails, or memory that runs out, is logged, and the next call reads the file
// again.
void makeNameCacheFromVQDHostFile(nsState *st);
void makeNameCacheFromVQDHostFile(void);
// Adds one address record (taken over by the entry) to a name-cache entry as
// a hosts-file answer that never expires. Nothing (the record not taken) when
// an argument is missing.
void insertCacheEntry(nsState *st, nameCacheEnt *ent, struct addrinfo *ai,
                      const char *officialName);

// ---- Registered-hosts cache ----

// The held path of "reghostscache", or null when it cannot be computed.
const char *getRegHostsCacheFilePath(nsState *st);
const char *getRegHostsCacheFilePath(void);
// Creates the registered-hosts table when it does not exist yet.
void initRegHostHashTable(nsState *st);
void initRegHostHashTable(void);
// Reads the file into the table (adding and replacing); a read that fails
// is logged and ends the load.
void loadRegHostsCacheFile(nsState *st, const char *path);
void loadRegHostsCacheFile(const char *path);
// Sets the host's address text in the table.
void updateRegHostsCacheFileMapItem(nsState *st, const char *host, const char *addr);
void updateRegHostsCacheFileMapItem(const char *host, const char *addr);
// 1 when the file is newer than at its last load and was loaded again, else 0.
int setLastModifiedTime4RegHostsCache(nsState *st, const char *path);
int setLastModifiedTime4RegHostsCache(const char *path);
// Writes the table to the file (a new file renamed over the old one); 0, or
// -1.
int dumpRegHostsCacheFile(nsState *st);
int dumpRegHostsCacheFile(void);
// 0 with the name registered for the address in buf (cut to size - 1), or -1.
int getNiFromRegHostsCacheFileBySockaddr(nsState *st, const struct sockaddr *sa, char *buf,
                                         int size);
int getNiFromRegHostsCacheFileBySockaddr(const struct sockaddr *sa, char *buf, int size);
// Replaces the cluster name (none for null), then reloads the file when it
// changed: setLastModifiedTime4RegHostsCache's result.
int ns_setP4RegHostsCache(nsState *st, const char *clusterName);
int ns_setP4RegHostsCache(const char *clusterName);
// Frees the registered-hosts table (the name service's clean-up); the next
// use creates an empty one. The file path and load time are kept.
void freeRegHostHashTable(nsState *st);
