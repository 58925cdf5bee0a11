// Condensed host names: host[01-10] stands for host01 … host10 and
// node[1-3,7]x for node1x, node2x, node3x and node7x. Commands that take host
// names from users pass every word through here: the word is checked and its
// names counted, refused when the running total would pass the caller's
// maximum, and its names appended to one array that grows across the words of
// an option. A word without brackets is one name, copied unchanged.
//
// The array and its names belong to the caller, who frees every name and then
// the array. Start a sequence with a count of 0 (and a null array for the _r
// forms) and pass each word with the count the previous call left.
#pragma once

// Batch error numbers of the pattern check.
#define CONDHOST_E_NOMEM 55
#define CONDHOST_E_NO_INDEX 341     // an integer must follow '['
#define CONDHOST_E_NO_END 342       // an end index must follow '-'
#define CONDHOST_E_COMMA 343        // integers before and after ','
#define CONDHOST_E_SPEC 344         // incorrect description
#define CONDHOST_E_ORDER 345        // start above end
#define CONDHOST_E_DIGITS 346       // index of 10 digits or more
#define CONDHOST_E_WIDTH 347        // end index narrower than the start
#define CONDHOST_E_ZEROS 348        // end index with more leading zeros
#define CONDHOST_E_NOT_INT 349      // index must be an integer or a range
#define CONDHOST_E_TOO_MANY 375     // more names than the configured maximum

// Number of names the pattern stands for (1 without brackets); -1 with the
// batch error number in *error. A count above 2147483647 is given as
// 2147483647.
int checkHostPattern(const char *pattern, int *error);

// Appends the names of a checked pattern to the process-wide array; a count
// of 0 starts a new array (the previous one is its caller's). Returns the
// array with *count updated; null on failure, with every name of the array
// freed, the count 0 and batch error 55.
char **expandCondensedHostName(const char *pattern, int *count);

// Checks the pattern, refuses it with 375 when *count plus its names exceeds
// `maximum`, then expands it as expandCondensedHostName. Null on failure with
// *error set; on 375 the names gathered so far are freed and the count is 0.
char **expandCondensedHosts(const char *pattern, int *count, int maximum, int *error);

// The name at `index` (from 0) of the pattern's expansion, computed from
// its bracket items without expanding the others: a copy the caller frees,
// or null when the pattern has fewer names or memory runs out.
char *condensedHostAt(const char *pattern, int index);

// The same on the caller's array: on failure *names is null, *count 0 and the
// batch error number 55.
void expandCondensedHostName_r(const char *pattern, int *count, char ***names);
// 0 on success, -1 on failure with *error set.
int expandCondensedHosts_r(const char *pattern, int *count, int maximum, int *error, char ***names);
