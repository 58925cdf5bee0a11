// Pattern members of host groups and compute units, and the member text of a
// compute unit.
#pragma once

struct groupInfoEnt;

// Splits the pattern words of the member text into an include and an exclude
// regular expression (owned texts, null when there are none). 0, or -1 on a
// null argument or no memory.
//
// The expression building is not there yet: both results are null.
int handleRegMember(const char *memberText, char **include, char **exclude);

// Sets the compute unit's memberText from the member words. 0.
//
// For now the words are kept as given.
int buildCuMemberText(struct groupInfoEnt *cu, char *memberText);
