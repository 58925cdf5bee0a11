// Words cut from a line (see base/conf/line_reader.h for the buffers the
// results live in and the error numbers).
#pragma once

#include <cstddef>

// ---------------------------------------------------------------------------
// Words
//
// A cursor is the address of a text pointer. Each reader skips leading
// separators, copies one word, leaves the cursor on the character that ended
// the word and returns the word, or NULL when nothing was copied. A word too
// long for a fixed buffer is never cut: NULL comes back with vqerrno 68 (126
// for getNextStr_) and the cursor after the whole word, so no piece of it is
// ever read as a word of its own. A caller that reads a list to its end tells
// a refused word from the end by resetting vqerrno first.
// ---------------------------------------------------------------------------

// Word ended by white space; at most 4095 characters.
char *getNextWord_(char **cursor);

// getNextWord_ into the caller's buffer (at most size - 1 characters); NULL
// when the buffer is NULL or the size is not above 0.
char *getNextWord_r(char **cursor, char *buffer, int size);

// A word also ends before ',', '[' and ']'; when one of them comes first,
// NULL is returned with the cursor on it (the caller steps over it). At most
// 4607 characters.
char *getNextWord1_(char **cursor);

// Between '[' and the next ']' white space neither ends the word nor is
// copied: 'hostA[1 - 4]' is the word 'hostA[1-4]'. At most 4095 characters
// (size - 1 for the _r form).
char *getNextWord2_(char **cursor);
char *getNextWord2_r(char **cursor, char *buffer, int size);

// Copies the white space before the word too (4095 characters in all); a rest
// of white space only is returned as it is.
char *getNextWordNoStrip_(char **cursor);

// Words separated by any character of the set instead of white space; at most
// 4607 characters.
char *getNextWordSet(char **cursor, const char *separators);

// The same into a heap buffer of the module that grows as needed (released at
// the next call); vqerrno 23 and NULL when memory runs out.
char *getNextWordSet2(char **cursor, const char *separators);

// 1 when the character is one of the set (the terminating NUL never
// matches), else 0.
int charInSet(char c, const char *set);

// 1 when any character of the set occurs in the text (never inside a
// two-byte character when Shift-JIS input is on), 0 otherwise and for an
// empty text.
int setInStr(const char *text, const char *set);

// Next value ended by a blank or a quote character, or, when it starts with
// one of the quote characters, the text up to the first of the quote
// characters (in their order) found after it. Leading blanks (' ' only) are
// skipped. vqerrno 126 and NULL for an empty, unclosed or blank-only quoted
// text, and for a quoted or unquoted value longer than 2047 characters.
char *getNextStr_(char **cursor, const char *quotes);

// The room of getNextWord_'s buffer: a word of this many characters or more
// is refused.
constexpr size_t kNextWordRoom_ = 4096;

// Wipes the word buffers whole and the growing set buffer's text
// (wipeLineWords_).
void wipeWordBuffers_(void);
