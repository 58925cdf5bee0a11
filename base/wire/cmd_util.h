// Small helpers the commands and daemons share: host-name matching with a
// trailing wildcard or with general wildcards, removal of a set of characters
// from a text, splitting of a command line into an argument vector with quotes
// and backslashes, reading a password without echo, closing a stream through
// a pointer, and the test whether a configured host is a virtual node.
//
// The null-safe string length is vq_strlen (base/runtime/str_util.h).
#pragma once

#include <cstddef>
#include <cstdio>

struct hostInfo;

// Matches a name against a pattern up to the pattern's end or first '['.
// A '*' in the pattern matches the rest; otherwise the name must agree
// character by character and may then end or go on with '[' or '/'. So
// "hostA*" matches "hostA12", and "hostA" matches "hostA", "hostA[3]" and
// "hostA/x" but not "hostAX". 1 on a match, else 0 (also for a null argument).
int matchName(const char *pattern, const char *name);

// Wildcard match of the whole name: '*' stands for any run of characters
// (also none), every other character for itself (case matters). 1 or 0 (0 for
// a null argument). Time is bounded by the product of the two lengths.
int matchNameEx(const char *pattern, const char *name);

// matchNameEx on copies of both texts, each cut at its first '['. 0 when
// either is null or becomes empty, or when a copy cannot be made.
int matchNameExWrap(const char *pattern, const char *name);

// A new text (the caller frees it) holding the text without any character of
// the set; null when nothing is left, for a null text, or when memory runs
// out. A null set removes nothing.
char *trimCharInStr(const char *text, const char *set);

// Splits the command line in place into arguments: blanks and tabs separate
// them; "..." and '...' quote (the quotes are dropped; the quote state runs
// on across arguments, and an unterminated quote runs to the end of the
// line); a backslash outside single quotes is dropped and takes the next
// character literally. A line that ends in blanks gives a final empty
// argument. When `first` is given it becomes entry 0 (not copied). Returns a
// new null-terminated vector whose entries point into `line` (the caller
// frees the vector, not the entries); null when memory runs out. A null or
// blank line gives a vector holding only `first`, if any.
char **parseCommandArgs(char *first, char *line);

// Reads one word (a run of non-white-space characters) from standard input
// with the terminal's echo switched off, into buf of `size` bytes: at most
// size - 1 characters are kept and the rest of a longer word is read and
// dropped. 0; -1 when the terminal settings of standard input cannot be read,
// changed or restored, when a read of standard input fails (buf is then
// empty), or for a null buffer or a size below 1.
int readPassword(char *buf, int size);

// Closes *fp and sets it to null. A null stream: vqerrno 100 and 0. A failed
// close: vqerrno 69. The result of closing.
int FCLOSEUP(FILE **fp);

// Does nothing on this system.
void getExeFileName(void *arg);

// 1 when the host's resource names include "vnode", else 0 (also for null).
int isVNode(const hostInfo *host);
