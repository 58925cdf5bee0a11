// The grid layer's re-entrant word splitting and trimming of configuration
// texts: the master list is walked word by word, values are trimmed in place.
#pragma once

#include <cstdio>
#include <string>

// Skips white space at *cursor, copies the next run of non-white characters
// into buffer and leaves the cursor after it; the buffer, or null when only
// white space or nothing is left. The buffer must hold the longest word of
// the text and its terminator (a buffer of strlen(text) + 1 always does).
char *_getNextWord_r(char **cursor, char *buffer);

// Removes trailing, then leading white space in place (the text moves to the
// start of its buffer); null and empty texts are left alone.
void _stripSpaces_(char *text);

// The next logical line of a configuration file: '#' starts a comment to the
// end of the physical line, a backslash before a newline joins the next line,
// white space becomes blanks, trailing blanks are cut and blank lines are
// skipped. false at the end of the file, and when a read fails (ferror(fp)
// then tells so, errno why; the cut line is not handed out).
bool readLogicalLine(FILE *fp, std::string &line);
