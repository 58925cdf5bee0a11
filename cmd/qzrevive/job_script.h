// Job scripts read by the submit command from standard input: every line
// becomes part of the job command, wrapped so that the script runs as a file
// of its own, and the directive lines ("#QZPOST -q night") give embedded
// options. The same word splitter reads the lines of a pack file.
#pragma once

#include <cstdio>

// Mode flags of parseScript and parseLine, ORed.
#define SCRIPT_COLLECT 0x1    // collect the script text
#define SCRIPT_SUBMIT 0x4     // prompt "qzpost> ", program "qzpost", keyword "QZPOST"
#define SCRIPT_RESTART 0x10   // program "qzrevive", keyword "QZREVIVE"
#define SCRIPT_QSUB 0x20      // prompt "qsub> ", program "qsub", keyword "QSUB"

// Reads the script from `in` to its end. Directive words accumulate in the
// process-wide embedded vector (first entry the form's program name, null
// at the end), handed out through *embedArgc and *embedArgv. With
// SCRIPT_COLLECT the wrapped script replaces commandBuf; an empty script
// leaves it empty. A directive line ending in a backslash goes on on the
// next line. On a terminal the prompt comes before the first line and after
// every collected one. 0 at the end of input, -1 after printing why (no
// memory, a read error).
int parseScript(FILE *in, int *embedArgc, char ***embedArgv, int flags, char *unused);

// The words of one line. Script form (a form flag): a directive's words
// join the embedded vector; any line that is neither empty nor a comment
// clears noCommand. Pack form (packMode set, no form flag): every line
// gets a new vector (program name "qzpost", then the line's words) that
// belongs to the caller; an empty or "#" line gives a null vector. Reading
// stops quietly at a word that begins with "#" and at an unmatched
// quotation mark (vqerrno 68 then tells the pack reader). 0, or -1 after
// printing why ("Invalid option" without a form outside pack mode; no
// memory).
int parseLine(char *line, int *embedArgc, char ***embedArgv, int flags);

// Frees the embedded vector of a script (tests; a second script in one
// process).
void resetJobScript_(void);
