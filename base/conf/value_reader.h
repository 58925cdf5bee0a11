// Values cut from a line: a plain word, or the words between an open and a
// close character (see base/conf/line_reader.h for the buffers the results
// live in and the error numbers).
#pragma once

// ---------------------------------------------------------------------------
// Values: a plain word, or a text between an open and a close character
// (such as '"' and '"', or '(' and ')') that may span several words. All set
// vqerrno to 0 on entry; NULL with vqerrno still 0 means no further word.
// vqerrno 68: no closing character, or one in the wrong place; 23: no memory.
// Each has its own heap buffer, released at its next call.
// ---------------------------------------------------------------------------

// Words inside the enclosing characters come back separated by one blank. A
// plain word is returned in getNextWord_'s buffer.
char *getNextValueQ_(char **cursor, char open, char close);

// As getNextValueQ_(cursor, '(', ')'), except that a plain word (one that
// fits getNextWord_'s buffer) is left where it is in the line, which must be
// writable: the blank after it becomes its NUL and the cursor goes past it.
// Values in parentheses come back in getNextValueQ_'s buffer.
char *getNextValueInPlace_(char **cursor);

// Keeps the spacing between the words as read.
char *getNextValueQLong_(char **cursor, char open, char close);

// Counts nesting: the value ends at the first close character at depth 0.
char *getNextValueQEx_(char **cursor, char open, char close);

// Works on the raw text: the enclosed text with its white space dropped; a
// value without the open character is copied to the next white space and
// returned with vqerrno 126.
char *getNextValueQ2_(char **cursor, char open, char close);

// Releases getNextValueQ_'s buffer (free4words).
void releaseValueQ_(void);

// Wipes the texts the value buffers hold (wipeLineWords_).
void wipeValueBuffers_(void);
