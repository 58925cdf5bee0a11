// The first-execution-host mark of queue host lists: a trailing '!' on a
// host word.
#pragma once

// 1 when the word ends in '!' (taken off in place), else 0. For a marked word
// *needsGroupCheck becomes 0 when it holds '@' or names a working batch host.
int chkFirstHost(char *word, int *needsGroupCheck);

// 0 when the word (a heap text) stays usable: *firstHost is then 1 when it
// was marked, and the mark is gone. 1 when the marked word names others, all,
// a host partition, a host group holding all or allremote, or nothing valid:
// logged under `routine` with the file, section text and line, batch error
// 98, and the word has been freed.
int chkFirstExecHost(char *word, int *firstHost, const char *routine, int *lineNum, const char *fileName,
                     const char *section);
