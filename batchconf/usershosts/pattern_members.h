// Pattern members of host groups and compute units ('hostA*', 'node[1-8]',
// '~hostA1*'), and the member text a compute unit keeps for its member
// checks.
#pragma once

struct groupInfoEnt;

// Splits the pattern words of the member text into an include and an exclude
// list ('~' words) and turns each into one compiled expression (owned, null
// when the text has no such words or the conversion failed; batch error 249
// tells a bad pattern). 0, or -1 on a null argument or no memory.
int handleRegMember(const char *memberText, char **include, char **exclude);

// Sets the compute unit's memberText from the member words: patterns left
// out, "~host" made official (kept only for a server host the reader knows),
// "~group" kept, every word once, each followed by one blank. 0.
int buildCuMemberText(struct groupInfoEnt *cu, char *memberText);
