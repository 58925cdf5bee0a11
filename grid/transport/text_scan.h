// The grid layer's re-entrant word splitting and trimming of configuration
// texts: the master list is walked word by word, values are trimmed in place.
#pragma once

#include <cstdio>
#include <string>

// Skips white space at *cursor, copies the next run of non-white characters
// (at most size - 1 of them) into buffer and leaves the cursor after the
// last one taken; the buffer, or null when only white space or nothing is
// left (or size is 0). A longer word comes back over several calls.
char *_getNextWord_r(char **cursor, char *buffer, size_t size);

// The same into a process-wide 4,096-byte buffer (at most 4,095 characters a
// call), overwritten by the next call; not re-entrant. gettoken has a buffer
// of its own.
char *_getNextWord_(char **cursor);
char *gettoken(char **cursor);

// The next physical line that is not blank and does not begin with '#'
// (after leading white space), read in pieces of at most 1,023 characters;
// points at its first non-blank character inside a process-wide buffer and
// keeps the newline. Null at the end of the stream or on a read error.
char *nextline_(FILE *fp);

// Grows a heap buffer to *size + increment bytes; 0, or -1 with grid error
// 2 (buffer unchanged) or 1 (a null pointer).
int _extendBuffer_(char **buffer, int *size, int increment);

// The next logical line into the caller's growing buffer (allocated when
// *buffer is null). With flag set, '#' starts a comment to the end of the
// physical line, a backslash before a newline joins the lines with nothing
// between them, and a backslash before another character stays with it.
// White space becomes blanks, trailing blanks are cut, blank lines are
// skipped; *lineCounter (when given) counts physical lines. Null at the end
// of the stream, on a read error, or with grid error 1 (null argument) or 2.
char *_getNextLineC_r(FILE *fp, int *lineCounter, int flag, char **buffer, int *size);

// The same in a process-wide heap line, except that an escaped newline
// becomes a blank and any escaped character is kept without its backslash.
char *_getNextLineC_(FILE *fp, int *lineCounter, int flag);
char *_getNextLine2_(FILE *fp, int flag);

// Key list of the section helpers, ended by an entry whose name is null.
struct confKeyEnt {
    const char *name;
    char *value;   // owned; null when unset
    int position;  // column in the title line, -1 when absent
};

// Skips logical lines up to one whose first word is "begin" (any case); the
// rest of that line, or null at the end of the stream.
char *_getBeginLine_(FILE *fp, int *lineCounter);
// 1 when the first word of line is "end" (any case), else 0; an end line
// without a section name or with another one is logged and still gives 1.
int _isSectionEnd_(char *line, const char *fileName, int *lineCounter, const char *sectionName);
// Places the keys by the words of a title line: 1, or 0 for a word that
// names no key or a key twice, or (exact set) a key left out.
int _keyMatch_(confKeyEnt *keys, char *titleLine, int exact);
// Fills the placed keys from one value line ("-" stores an empty text): 0,
// or -1 with every value cleared when the count of values does not fit.
int _mapValues_(confKeyEnt *keys, char *valueLine);
// The next value, a word or a group of words between open and close (their
// inner words joined by single blanks), in a process-wide buffer; null when
// none is left.
char *_getNextValueQ_(char **cursor, char open, char close);
char *_getNextValue_(char **cursor);

// Removes trailing, then leading white space in place (the text moves to the
// start of its buffer); null and empty texts are left alone.
void _stripSpaces_(char *text);

// The next logical line of a configuration file: '#' starts a comment to the
// end of the physical line, a backslash before a newline joins the next line,
// white space becomes blanks, trailing blanks are cut and blank lines are
// skipped. false at the end of the file, and when a read fails (ferror(fp)
// then tells so, errno why; the cut line is not handed out). When start is
// not null it receives the stream position (ftell) where the physical lines
// of the line handed out begin, after the blank lines skipped.
bool readLogicalLine(FILE *fp, std::string &line, long *start = nullptr);
