// Text helpers of the batch library: trimming, bounded and growing copies,
// word counting and replacing, and the directory pairs that name one
// directory for UNIX hosts and one for Windows hosts ("unix | D:\\dir").
#pragma once

// Stores in *result a new copy of the text without leading and trailing
// white space and without one leading and one trailing double quote; quotes
// and blanks inside stay. A null or empty text leaves *result unchanged, and
// so does a failed allocation (vqberrno 55).
void stripQuotes(const char *text, char **result);

// Removes leading and trailing white space in place; null or empty texts are
// left alone.
void stripSpaces(char *text);

// Null for a null text (oldBuf is then kept). Otherwise frees oldBuf and
// returns a new zero-filled buffer of 256 bytes, or strlen(text) + 1 when the
// text has 256 characters or more, holding a copy; null when memory runs out.
char *longer_strcpy(char *oldBuf, const char *text);

// Appends the formatted text to *str (a null *str starts a new string, which
// the caller frees). 0, or -1 for a null format or address or a failure.
int rsprintfcat(char **str, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Number of words separated by blanks (only ' ' separates); -1 for null.
int countWords(const char *text);

// A new text with every non-overlapping occurrence of pattern replaced, left
// to right; an empty pattern gives an unchanged copy. When memory runs out
// the given text itself is returned, so compare before freeing.
char *replaceStr(const char *text, const char *pattern, const char *replacement);

// Directory pairs. The UNIX forms cut the text at the first "|" (and the
// white space before it) in place; the Windows forms point into the text.
// getUnixSpoolDir: the UNIX part of a pair, or a single path beginning with
// "/"; null otherwise. getNTSpoolDir: the Windows part of a pair, or a single
// path beginning with a backslash or with ':' as its second character; null
// otherwise. The Cwd forms return a single path unchanged.
char *getUnixSpoolDir(char *dir);
char *getNTSpoolDir(char *dir);
char *getUnixCwdDir(char *dir);
char *getNTCwdDir(char *dir);

// osType 1 turns every '/' into '\\', any other code every '\\' into '/';
// only the first 4096 characters are changed.
void convertPathByOSType(char *path, int osType);
