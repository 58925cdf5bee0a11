// The section layer of the configuration files: Begin and End lines, skipped
// sections, and the title and value lines of vertical sections mapped onto a
// key list.
//
// A section starts with a line "Begin <name>" and ends with "End <name>"
// (both words in any case). A vertical section has a title line of column
// names and one line of values per object; a value is a word or a group of
// words in parentheses, and "-" stands for an empty value.
#pragma once

#include <cstdint>

struct confHandle;

// One entry of a key list; a list ends with an entry whose key is null.
struct confKeyEnt {
    const char *key;   // keyword or column title, compared without regard to case
    char *val;         // owned value, or null when not given
    int32_t position;  // column of the key in the title line; -1 when absent
};

// The rest of the next Begin line of the handle after the word "Begin", or
// null at the end of the file; other lines are logged and skipped. The text
// is valid until the next read of the handle.
char *getBeginLine_conf(struct confHandle *conf, int *lineNum);

// Reads up to and including the next End line; a missing or different name
// after End, and the end of the file, are logged.
void doSkipSection_conf(struct confHandle *conf, int *lineNum, const char *fname, const char *section);

// 1 when the line's first word is "End" (any case), else 0. A missing or
// different section name is logged (and VQD_CONF_WARNING set to "y"); the
// section ends all the same.
int isSectionEnd(char *line, const char *fname, int *lineNum, const char *section);

// Matches the blank-separated column titles of the line against the keys
// (case ignored) and stores each key's column. 0 when a title is no key or a
// key is named twice, and, with exact set, when a key is missing; else 1.
int keyMatch(struct confKeyEnt *keyList, const char *line, int exact);

// Next value of a value line: a word, or the words of a parenthesised group
// joined by one blank; null when the line is exhausted. The text is valid
// until the next call.
char *getNextValue(char **line);

// Reads one value per column into the keys' values ("-" gives ""). 0, or -1
// when the values do not match the columns (every value is then null).
int mapValues(struct confKeyEnt *keyList, const char *line);

// Frees and clears every value of the list.
void freekeyval(struct confKeyEnt *keyList);
