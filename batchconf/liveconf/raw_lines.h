// The bytes of the configuration files as they stood on disk. The
// conditional reader hands the engine each line with its white space made
// uniform; the engine keeps, beside every entry of its line model, the
// physical lines that entry was read from, both as the model holds them and
// byte for byte as the file held them. A line the engine did not change is
// written back with the file's own bytes: tabs, carriage returns, trailing
// blanks, bytes after a NUL and a missing final newline all stay as they were.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

// The physical lines of one model entry, parallel: norm[i] is the line as the
// model holds it (with its newline), bytes[i] the same line as read.
struct lineRaw {
    std::vector<std::string> norm;
    std::vector<std::string> bytes;
};

// Every read of a configuration file's bytes goes through this seam (read by
// default), so that tests can make a read fail.
extern ssize_t (*LiC_Psis_read)(int fd, void *buf, size_t count);

// Reads the whole file into out. 0; -1 when it cannot be opened or a read
// fails (errno kept), with out left empty.
int LiC_readWholeFile(const char *path, std::string &out);

// The UTF-8 byte-order mark a file may begin with, which the line readers
// pass over at a file's start.
extern const char LiC_byteOrderMark[3];

// Removes the mark from the front of a file's bytes; true when it was there.
bool LiC_takeByteOrderMark(std::string &bytes);

// Splits a file's bytes into physical lines, each with its newline (the last
// one without, when the file does not end in one).
std::vector<std::string> LiC_splitPhysicalLines(const std::string &bytes);

// The text the conditional reader stores for a physical line: every white-
// space byte a blank, trailing blanks cut (a line of blanks keeps one), and
// the text ending at a NUL byte.
std::string LiC_normaliseLine(const std::string &physical);

// A copy of raw (NULL for NULL, or when memory runs out).
struct lineRaw *LiC_cloneLineRaw(const struct lineRaw *raw);
void LiC_freeLineRaw(struct lineRaw *raw);
// Appends the lines of from to to.
void LiC_appendLineRaw(struct lineRaw *to, const struct lineRaw *from);

// The bytes to write for text, an entry's current text in the model: each of
// its lines that still equals a line the entry was read from is given back
// as that line's bytes (lines are matched in order); any other line is
// written as the model holds it. Without raw, the text itself.
std::string LiC_keptText(const std::string &text, const struct lineRaw *raw);
