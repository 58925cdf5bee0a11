// Reading and writing the grid's status and event files: text files of
// lines, plain or gzip-compressed, whose text fields are written in quotes.
// A line whose last character before its newline is a backslash continues
// on the next line (not an empty line, nor one starting with "#"); a quoted
// field is a blank, a double quote, the text with each double quote doubled
// and each newline written as a backslash and the newline, and a closing
// double quote.
#pragma once

#include <cstdint>

struct EvLogHandle {
    void *file;  // FILE * of a plain file, gzFile of a compressed one
    int32_t fd;  // a plain file's descriptor, read directly
    char *readBuffer;
    int32_t readSize;
    int32_t readLength;
    int32_t readPos;
    int32_t lineNumber;  // newlines consumed so far
    char *line;          // the last line read or field written
    int32_t lineSize;
    int32_t compressed;
};

// Opens the file with the standard I/O mode (plain) or zlib's mode
// (compressed); bufferSize 0 or less gives 32768. Null with error 1 (null
// path or mode), 31 (open) or 2. The file is not inherited by programs the
// process starts.
EvLogHandle *vem_openevlog(const char *path, const char *mode, int bufferSize);
EvLogHandle *vem_gzopenevlog(const char *path, const char *mode, int bufferSize);
// 0 after closing and releasing; -1 with error 1 for null; a failed close
// gives -1 (plain) or zlib's code with error 31 and keeps the handle, whose
// file is gone: a second call releases it.
int vem_closeevlog(EvLogHandle *h);
EvLogHandle *newEvLogHandle(int bufferSize);
void freeEvLogHandle(EvLogHandle *h);

// The next line (held in the handle until its next call), or null: error 34
// at the end of the file, 31 when the file cannot be read, 1 or 2. The
// error number is 0 after a line.
char *vem_nextlogline(EvLogHandle *h);
// Writes one quoted field (no newline); 0, or -1 with error 1, 2 or 31.
int vem_writeQStr(EvLogHandle *h, const char *text);
int vem_puts(const char *text, EvLogHandle *h);
// Unquotes the first field of source into dest (room for the length of
// source plus 1): the characters consumed up to and including the closing
// quote, or -1 when there is no complete field.
int vem_stripQStr(const char *source, char *dest);
// The field at *pos as a new text (the caller's), *pos moved past its
// closing quote; null with error 33 or 2.
char *vem_extractQStr(char **pos, char *dest);
