// Account mapping: the user's ".vqdhosts" in the home directory lists, host
// by host, the accounts under which the user's jobs may run elsewhere and in
// which direction ("send", "recv" or both). The lines that apply to jobs sent
// from here become one account map text, which the job file exports as
// VQB_ACCT_MAP.
#pragma once

#include <sys/types.h>

// One line: host word, user word or double-quoted text (several accounts),
// optional direction "send" or "recv". 0 with three new texts (*dir null
// without a direction; the caller frees them), or -1 with nothing for a null
// argument, an invalid line or lack of memory.
int vqb_parseAcctMappingLine(const char *line, char **host, char **user, char **dir);

// The account map text of the batch user `user`: per valid line without
// direction or with "send", in file order, the host (at most 59 characters),
// a blank, the user field (at most 59, white space turned into ","), a blank;
// a user field "+" contributes nothing. A new text (empty when no line
// contributes), or null when there is no usable file. The file must belong to
// the superuser or the user and be neither readable nor writable by group or
// others. *failed becomes 1 (vqberrno 55) only when memory runs out.
char *acctMapGet(int *failed, const char *user);

// The account map text of the file at `path` for the account `owner`: the
// reading and the permission rule of acctMapGet once the home is known.
char *acctMapFromFile(int *failed, const char *path, uid_t owner);
