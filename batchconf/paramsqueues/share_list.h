// Share lists: "[name, shares] [name, shares] ..." values of USER_SHARES and
// FAIRSHARE.
#pragma once

// Parses the list into two new parallel arrays (each name a new text; a share
// that is no valid number is 2147483647) owned by the caller. The number of
// pairs; 0 when none is valid; -1 on no memory (batch error 55). An empty
// list is the single pair "default" with share 1 (logged at info level
// unless option bit 0x200 is set). msgBuf is not used yet.
int vqb_parseShares(const char *list, const char *fileName, int *lineNum, char ***names, int **shares,
                    const char *section, char *msgBuf, int options);
