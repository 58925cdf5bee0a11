// Share lists: "[name, shares] [name, shares] ..." values of a queue's
// FAIRSHARE, a user group's or host partition's USER_SHARES and the share
// lists of live reconfiguration. A name is a user, a user group, a UNIX group
// (a trailing '/' forces that reading), or default / others; a trailing '@'
// makes the share apply to each member of the group. Shares are 1 to
// 2147483646.
#pragma once

// Set to 1 when an empty list produced the implicit entry "default" with
// share 1; never cleared here (the queues reader clears it before a call).
extern int defaultShareAcct;

// Longest share-list name, without its trailing '@'.
#define SHARE_NAME_MAX 511

// Option bits of vqb_parseShares.
#define SHARES_EXPAND 0x2            // group items yield one entry per member
#define SHARES_STRICT 0x20           // an item error fails the call, unlogged
#define SHARES_CHECK_ONLY 0x40       // syntax checks only, no entry
#define SHARES_OTHERS_ALONE 0x80     // a list of only "others" is accepted
#define SHARES_EMPTY_NOTE 0x100      // empty list: note to the message buffer
#define SHARES_EMPTY_QUIET 0x200     // empty list: no information message
#define SHARES_REPEAT_DEFAULT 0x400  // default/others may repeat; name@ kept
#define SHARES_NO_NAME_WARN 0x800    // no warning for an unknown name

// Parses the list into two new parallel arrays (each name its own text),
// owned by the caller; the list itself is not changed. Returns the number of
// entries (both arrays null for 0), or -1 leaving the arrays untouched:
// batch error 55 when memory ran out, 98 for a strict-mode item error.
// Refused items are logged in catalogue set 13 with the file name, the
// section text and the line, leave batch error 98 and are skipped. Notes for
// a live-reconfiguration requester go to msgBuf when given. Any options bit
// lets names unknown as users or user groups be looked up as UNIX groups.
int vqb_parseShares(const char *list, const char *fileName, int *lineNum, char ***names, int **shares,
                    const char *section, char *msgBuf, int options);
