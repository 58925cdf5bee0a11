// Include directives of section files: a line "#include" followed by an
// absolute path in double quotes, placed before the first section, pulls in
// another file. This module reads a section file's lines with continuation
// lines joined, recognises and refuses misplaced "#include" lines, extracts
// the path of an accepted one and checks that the named file may be
// included. Reading the included file belongs to the file's own reader.
//
// Every refused line is logged at LOG_ERR (catalogue set 23) and ignored;
// nothing here stops a read.
#pragma once

#include <cstdio>

// Size of the path buffer of getIncludeFileName.
#define VQ_INCLUDE_PATH_SIZE 4096

// 1 unless the path begins with '/'.
int isRelativePath(const char *path);

// 1 when the text holds a backslash that is its last character or is
// followed by a carriage return, else 0.
int checkLineFeed(const char *text);

// Joins the line with its continuation lines (a backslash at its end, or
// before a carriage return, becomes one blank and the next line of the
// stream follows). The result lives in a buffer of this module valid until
// the next call; when no further line exists what was joined is returned.
char *spliceLine(const char *line, FILE *fp, int *lineCounter);

// The next line of a section file that is neither empty nor a comment, with
// continuations joined, leading blanks skipped and cut at its first '#'.
// "#include" lines are logged as misplaced (catalogue 550 in an included
// file, when *isIncludedFile is 1; 5509 otherwise), *sawInclude is set to 1
// and the next line is read. NULL at the end of the file. The pass-through
// flag has no effect. The line lives in spliceLine's buffer.
char *getNextLineFilterInclude(FILE *fp, int *lineCounter, int passThrough, const char *fileName,
                               const int *isIncludedFile, int *sawInclude);

// Extracts the quoted path from the rest of an "#include" line into
// pathOut (VQ_INCLUDE_PATH_SIZE bytes). 1 with the path (possibly empty),
// or 0 after logging why the line is ignored.
int getIncludeFileName(const char *rest, char *pathOut, const char *fileName, int lineNum);

// 0 when the file named by the absolute path may be included (it exists, is
// a regular file or a link to one, and has exactly the permissions 0644),
// else -1 after logging why not.
int checkFilePathAndPermission(const char *fileName, const char *path, int lineNum);

// The check of checkFilePathAndPermission made on the file as opened: the
// checks look at the open descriptor, so a link swapped in after them is
// never read. 0 with *fdOut the descriptor open for reading (the caller
// closes it), or -1 after logging why not.
int openIncludeFile_(const char *fileName, const char *path, int lineNum, int *fdOut);
