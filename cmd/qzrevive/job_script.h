// Job scripts read by the submit command: the script text becomes the job
// command and its "#QZPOST" lines become embedded options.
#pragma once

#include <cstdio>

// Reads a job script from `in`: the command goes to commandBuf (clearing
// noCommand) and the embedded option words to *embedArgc and *embedArgv.
// 0 at the end of input, -1 after printing why.
//
// Job scripts are not read by this client yet: the call refuses every
// script.
int parseScript(FILE *in, int *embedArgc, char ***embedArgv, int flags, char *unused);

// Splits one directive line into option words. 0, or -1 on failure; refuses
// every line while job scripts are not read.
int parseLine(char *line, int *embedArgc, char ***embedArgv, int flags);
