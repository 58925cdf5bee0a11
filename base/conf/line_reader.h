// Line and word reader: the one way the system reads its text files.
//
// The environment files, the section files, the event log and the
// configuration text sent by the information daemon are all turned into
// logical lines here (comments removed, continued lines joined, white space
// made uniform), cut into words and values, and written or read in the
// quoted-string notation of one-line records (a blank, a double quote, the
// text with every double quote doubled, a closing double quote).
//
// White space is blank, tab, newline, vertical tab, form feed and carriage
// return; bytes 0x80 to 0xFF are never white space.
//
// Results: every reader returns a pointer into a buffer of this module that
// stays valid until the next call of the same function (or free4words); the
// caller never frees it. The exceptions are said at each routine. Nothing here
// is re-entrant except getNextWord_r, getNextWord2_r and the fileHandler
// reader, which keep their state in the caller's storage.
//
// Error numbers set (vqerrno): 23 memory cannot be had, 68 a value's closing
// character is missing or in the wrong place, 80 the file cannot be read (a
// read failed), 126 an empty quoted text (getNextStr_) or an unquoted value
// (getNextValueQ2_, which still returns it).
#pragma once

#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Logical lines
//
// Every line reader sets vqerrno to 0 on entry and adds one to *lineCounter
// for each newline it consumes (the one ending the line, one ending a skipped
// comment, one after a continuation backslash). A non-zero flag switches on
// comments ('#' outside double quotes, to the end of the physical line) and
// continuation (backslash before the newline). Every white-space byte comes
// back as a blank, trailing blanks are cut (a line of blanks keeps one), and
// leading blanks are kept. NULL at the end of the input, or with vqerrno 23
// when the line buffer cannot be had.
//
// A read error is never the end of the input: the reader returns NULL with
// vqerrno 80 (errno tells the system's reason), drops the line it was
// building, and marks the stream failed (ferror() is then true). Every later
// call on a failed stream returns NULL with vqerrno 80 at once, so a reader
// made of several loops over one stream sees the failure wherever it is and
// can tell it from the end of the file with ferror() when it is done.
// ---------------------------------------------------------------------------

// Next logical line of a stream. When wantRaw is non-zero, *rawOut is set to
// a second module buffer holding the same characters as read (white space as
// it was, a continuation as its newline, trailing blanks kept, comments left
// out); at the end of input *rawOut becomes NULL. An unfinished last line
// that is returned counts as one line. Both buffers are released at the end
// of input.
char *getNextLineD2_(FILE *fp, int *lineCounter, int flag, char **rawOut, int wantRaw);

// getNextLineD2_ without the raw copy.
char *getNextLineD_(FILE *fp, int *lineCounter, int flag);

// getNextLineD_ repeated until a line holds something other than blanks.
char *getNextLineC_(FILE *fp, int *lineCounter, int flag);

// getNextLineC_ with a line counter of its own.
char *getNextLine_(FILE *fp, int flag);

// The same over a NUL-terminated text in memory; *cursor is advanced past
// what was read.
char *getBufNextLineD_(char **cursor, int *lineCounter, int flag);
char *getBufNextLineC_(char **cursor, int *lineCounter, int flag);

// Next byte of a text in memory as an unsigned value, advancing *cursor; -1
// at the terminating NUL (the cursor is then not advanced).
int getbufc(char **cursor);

// The same as getNextLineD_, reading the stream's descriptor with read()
// into one process-wide 32768-byte buffer. Serves one file at a time, read to
// its end; the stream's own buffering must not be used on that file. A read
// error empties the buffer too.
char *_getNextLine_(FILE *fp, int *lineCounter, int flag);

struct fileHandler;

// The same over a fileHandler. The line buffer belongs to the handle (kept
// and grown between calls). When NULL is returned because the file ended and
// eofOut is given, *eofOut is set to 1; when it is returned because the
// handle's byte limit was reached or a read failed (vqerrno 80, the handle's
// stream marked failed), *eofOut is left alone.
char *_getNextLine3_(struct fileHandler *handle, int *lineCounter, int flag, int *eofOut);

// Removes every newline character from the text in place (for texts that go
// into one-line records).
void subNewLine_(char *text);

// Test seam: when a hook is set, every read the line readers make from a file
// (a refill of a stream's buffer, one read() of a descriptor or of a file
// handle) asks it first; a non-zero result fails that read with the result
// as errno, as a failing read() would. NULL removes the hook.
void vq_setLineReadFault_(int (*hook)(void));

// Test seam kept for the tests that ask for wider blocks: the line readers
// look at sixteen bytes at a time everywhere, so this returns 0.
int vq_setLineWideBlocks_(int wide);

// ---------------------------------------------------------------------------
// Buffered file handle
// ---------------------------------------------------------------------------

// A file read through its own buffer, optionally from a start offset and up
// to a byte limit. Made by _openfile_, owned by the caller until _closefile_.
struct fileHandler {
    char *path;            // own copy of the file name
    FILE *fp;              // the open stream (only its descriptor is read)
    int32_t bufSize;       // read-buffer size in bytes
    char *buf;             // read buffer
    int32_t pos;           // index of the next unread byte of buf
    int32_t fill;          // number of valid bytes in buf
    int64_t startOffset;   // byte offset at which reading began
    int64_t byteLimit;     // bytes the handle delivers in all; 0 or less: no limit
    int64_t delivered;     // bytes delivered so far
    char *line;            // line buffer of _getNextLine3_, NULL until first used
    int32_t lineSize;      // its size in bytes
};

// Opens path with the fopen mode. A buffer size of 0 means 32768. A start
// offset above 0 positions the descriptor there from the file's start. NULL
// when path or mode is NULL, the buffer size is negative, or the allocation,
// the fopen or the positioning fails (everything made is released).
struct fileHandler *_openfile_(const char *path, const char *mode, int bufSize, int64_t startOffset,
                               int64_t byteLimit);

// Next byte of the handle (unsigned), -1 at end of file or on a read error
// (ferror() on the handle's stream tells which), -2 when delivering it would
// pass the byte limit (the byte stays unread).
int _getc3(struct fileHandler *handle);

// Closes the stream and frees the handle with its buffers. NULL does nothing.
void _closefile_(struct fileHandler *handle);

// ---------------------------------------------------------------------------
// Words
//
// A cursor is the address of a text pointer. Each reader skips leading
// separators, copies one word, leaves the cursor on the character that ended
// the word and returns the word, or NULL when nothing was copied. A word too
// long for a fixed buffer is cut there and the cursor left inside it, so the
// rest comes back as the next word.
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
// text, and for a quoted text longer than 2047 characters. An unquoted value
// is cut at 2047 characters like a word.
char *getNextStr_(char **cursor, const char *quotes);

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

// ---------------------------------------------------------------------------
// Quoted-string notation of one-line records
// ---------------------------------------------------------------------------

// Writes a blank, a double quote, the text with every double quote doubled
// and a closing double quote. 0, or -1 as soon as one character cannot be
// written (what was written stays). A NULL text is written as "".
int addQStr(FILE *fp, const char *text);

// Reads one quoted string starting at the first double quote of the source
// into the destination (which must hold as many bytes as remain in the
// source). Returns the number of source characters through the closing
// quote, or -1 when there is no opening or no closing quote (the destination
// is then not to be used).
int stripQStr(const char *source, char *destination);

// ---------------------------------------------------------------------------
// Other helpers
// ---------------------------------------------------------------------------

// The last occurrence of the pattern in the text (occurrences may overlap),
// or NULL.
char *reverse_strstr(const char *text, const char *pattern);

// NULL for NULL. A name without '[' comes back as a fresh heap copy that the
// caller frees; any other as a copy in this module's buffer (valid until the
// next call) with every blank between a '[' and the following ']' removed.
char *stripBlanksBetweenBrackets(const char *name);

// Releases the value buffer of getNextValueQ_, the buffers of getNextLineD2_
// and those of getBufNextLineD_ and _getNextLine_; returns 0. Called by the
// base library's clean-up.
int free4words(void);
