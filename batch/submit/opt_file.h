// Option files: submission options kept as "#QZPOST" directive lines in a
// file the user names, applied after the command line so that what the
// command line set keeps priority; and the splitter that turns one directive
// line into an argument vector.
#pragma once

#include <string>

struct submit;

// Longest directive text an option file may give (all its directives
// joined), terminator excluded.
#define OPT_FILE_TEXT_MAX 2039

// Splits a directive line ("#", "QZPOST", then options starting with "-")
// into *argc/*argv with "qzpost" as argument 0; words end at the line's end
// or at a word starting with "#". The vector lives until the next call.
// 0, or -1 for a line that is not a directive (quietly) or when memory runs
// out (message into *errMsg when given, else on standard error).
int parseLine_(const char *line, int *argc, char ***argv, char **errMsg);

// Collects the directive text of the option file at `path` into *text (which
// must start empty): the first directive whole, then what follows "QZPOST"
// on each further directive, each cut at its first "#" after the prefix.
// 0; -1 when the file cannot be opened or read, or the text would exceed
// OPT_FILE_TEXT_MAX characters (logged).
int readOptFile(const char *path, std::string *text);

// Applies the option file at `path` to the record, read with the real
// user's rights in a child process. The record, or null after a message
// (into *errMsg when errMsg is given, else on standard error).
submit *parseOptFile_(const char *path, submit *req, char **errMsg);
