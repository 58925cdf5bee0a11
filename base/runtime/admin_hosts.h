// Small decisions of the base library that need cluster information or
// shell-like parsing: whether a user is a cluster administrator, whether the
// master host and the local host belong to different operating-system
// families, finding and replacing the command word of a command line,
// splitting a command-like text into words, the directory part of a path,
// and naming the local host explicitly in an X display setting before it
// travels with a job.
//
// The administrator list, the cached cross-platform answer and the result
// buffers of getLowestDir_ and chDisplay_ are process-wide and meant for one
// thread.
#pragma once

struct vqdAuth;

// Refreshes the administrator list from the local cluster's record of the
// information daemon. A failed request keeps the list as it was; memory
// running out empties it (only root then passes isVQDAdmin).
void getVQDAdmins_(void);

// 1 when the name is in the administrator list (compared case-sensitively),
// else 0 (also for a null name). With VQD_USER_DOMAIN set, "DOMAIN\user" and
// "user" compare equal when DOMAIN is the configured user domain.
int isVQDAdmin_(const char *name);

// 1 when the block's user is root (asking nothing) or, after a refresh of
// the administrator list, an administrator; else 0 (also for a null block).
int isVQDAdmin(const vqdAuth *auth);

// 1 when exactly one of the master host's and the local host's type names
// begins with "NT" (either case), else 0. The answer is kept once it could be
// had; while the master or a host type cannot be found, the failure is logged
// and 0 is returned without keeping it.
int isMasterCrossPlatform(void);

// 0 for the value "NO" in any case; 1 for null and every other value.
int isAllowCross(const char *value);

// The command word of a shell command line: leading blanks, tabs and
// newlines are skipped; a word opened by a single or double quote runs to
// the same quote (or the end of the line), any other word up to the first
// ';', blank, '&', '>', '<', '|', tab or newline. Stores the word's length
// in *len and returns its start inside the line; null (length 0) for a null
// line.
char *getCmdPathName_(const char *line, int *len);

// Writes into buf (size bytes) the line with its command word replaced by the
// command word of other; what surrounds the word (blanks, quotes, arguments)
// is kept. 0, or -1 with nothing written when the result would not fit
// (strlen(line) + the growth of the word reaches size) or for null arguments.
int replace1stCmd_(const char *line, const char *other, char *buf, int size);

// Splits text at white space into newly allocated words; a word opened by a
// single quote runs to the next single quote (quotes dropped), and a single
// quote inside a word starts a new word. The array gets extra > 0 further
// slots (null) for the caller. On success *array and *count receive the
// array and the word count, which is returned; the caller frees every word
// and the array. -1 for a null text or output; -2, with nothing handed out,
// for a text without words, an unmatched quote or memory running out.
int parseString2Tokens(const char *text, int extra, char ***array, int *count);

// The directory part of a path: the text before its last '/' or '\'. Null
// when the path holds neither, starts with its last separator, or its
// directory part is 4096 bytes or more. The text lives in a buffer of this
// module that the next call overwrites.
char *getLowestDir_(const char *path);

// For an environment entry "DISPLAY=:N", "DISPLAY=unix:N" or
// "DISPLAY=localhost:N", the entry "DISPLAY=<local host's official name>:N"
// in a buffer of this module that the next call overwrites. Any other entry,
// and every entry while the local host's name cannot be had or the rewrite
// would not fit the 266-byte buffer, is returned as it came.
char *chDisplay_(char *entry);

// Forgets the administrator list and the cached cross-platform answer.
void resetAdminHosts_(void);
