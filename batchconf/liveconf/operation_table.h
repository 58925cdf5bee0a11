// The text table of the live reconfiguration actions each object kind
// supports, as the daemon shows it: a head line of action names and one row
// per kind with "Y" or "-" under each action, every field 10 characters
// wide, each line started by the caller's prefix.
#pragma once

// A new text of the table (caller frees), or NULL when memory runs out.
// The prefix (NULL counts as empty) may be of any length.
char *LiC_generateOperationTableString(const char *prefix);
// Appends the kind's row to *text (the old text is freed and replaced);
// nothing for a kind outside 0 to 14. 0, or -1 when memory runs out (the
// text then stays as it was).
int LiC_strcatActionsPerObject(int objectType, const char *prefix, char **text);
