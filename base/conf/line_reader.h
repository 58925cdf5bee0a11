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
//
// A file saved with a UTF-8 byte-order mark (EF BB BF at its offset 0) is
// read as the same file without it: the stream, descriptor and handle
// readers pass over the mark where they read the file's first bytes (also
// after a rewind), so that no line, raw copy or byte of _getc3 holds it. A
// mark anywhere else, and an incomplete one, is data. The mark must come
// whole with the read of offset 0: a read buffer of fewer than three bytes
// gives it as data. A text in memory keeps whatever it begins with.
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

// For a reader that takes a stream's bytes itself (getc): when the next byte
// is the file's offset 0, passes over a byte-order mark the file begins
// with, as the stream readers above do (the same rules). 0, or -1 when the
// read of the file's first bytes failed (errno tells why; the stream is
// marked failed).
int skipStreamMark_(FILE *fp);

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
// The same question for the other readers of line files (the event log's
// block scan asks it before each read, on the thread that reads): 0, or the
// errno the read about to be made is to fail with.
int vq_lineReadFault_(void);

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
    int64_t delivered;     // bytes delivered so far (a byte-order mark passed over counts)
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

// The words, values, quoted strings and name helpers cut from the lines
// read here have files of their own; their interfaces come with this one.
#include "base/conf/name_text.h"
#include "base/conf/quoted_text.h"
#include "base/conf/value_reader.h"
#include "base/conf/word_reader.h"

// ---------------------------------------------------------------------------
// Clean-up
// ---------------------------------------------------------------------------

// Wipes what the readers' buffers hold: the word, value and name buffers and
// the kept line buffers, after a line that carried a secret went through
// them. Results handed out before are wiped with them.
void wipeLineWords_(void);

// Releases the value buffer of getNextValueQ_, the buffers of getNextLineD2_
// and those of getBufNextLineD_ and _getNextLine_; returns 0. Called by the
// base library's clean-up.
int free4words(void);
