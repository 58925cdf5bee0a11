// Output helpers of the programs' fixed-width tables and long displays: a
// line printer that wraps long texts at 80 columns under a fixed
// indentation, fixed-width word, number and dash cells, and the collector of
// name operands (hosts, queues, users) with its "all" word.
#pragma once

// When not 0, prtLine prints texts unchanged, without wrapping.
extern int unFormatSig;

// Prints a piece of a display line on standard output, wrapping at column
// 80 under the indentation of getBlankLen; the column carries over between
// calls and a piece that begins with a newline starts a fresh line.
void prtLine(const char *text);
// prtLine without its flush, for a program that prints many pieces: the
// caller flushes standard output before writing to standard error and at
// the end.
void prtLineBuffered(const char *text);

// The indentation width of wrapped lines: 27 when job displays show the
// year, else 22.
int getBlankLen(void);

// Collects the distinct operands argv[first .. argc-1] into a list the
// module owns until the next call (with room for a terminating null entry)
// and returns their count. For the kinds "hostC", "queueC" and "user" the
// word "all" sets *allFlag and gives 0; for "host" the word "myhostname"
// sets it and gives 1; the single name "default" of kind "queue" sets it as
// well. When memory runs out the outputs are untouched and 0 is returned.
int getNames(int argc, char **argv, int first, char ***names, int *allFlag, const char *kind);

// Prints the word in a cell of `width` characters (cut to the width) and one
// blank: alignment 0 left, negative right, positive centred.
void prtWord(int width, const char *word, int alignment);
// Prints the text left-aligned in a field of `width` (never cut) and a blank.
void prtWordL(int width, const char *text);

// Cell texts in a buffer of each routine that its next call overwrites: the
// number right-aligned in `width` and a blank; a blank and the number; a
// dash right-aligned and a blank; a blank and the dash.
char *prtValue(int width, int value);
char *prtValue2(int width, int value);
char *prtDash(int width);
char *prtDash2(int width);
