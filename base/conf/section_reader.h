// The section layer shared by every section-structured configuration file
// (the shared file, the cluster files, the batch configuration files). A
// section opens with a line "Begin <name>" and closes with "End <name>"
// (words in any case); its content is either keyword lines "KEY = value"
// (the horizontal form) or a title line of column names followed by one
// line of values per object (the vertical form), where a value is a word or
// a group in parentheses and "-" stands for an empty value.
//
// The helpers log what is wrong, report it by their result and leave the
// decision to the section reader; they never stop a read. Lines and words
// handed back live in the line reader's buffers until its next read.
// VQD_CONF_WARNING is set to "y" for a missing or wrong End name and for
// each keyword line readHvalues refuses.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/conf/cond_reader.h"

// One entry of a key list; a list ends with an entry whose key is NULL.
struct confKeyEnt {
    const char *key;  // keyword or column title, compared without case; not owned
    char *val;        // own heap copy, or NULL for "not given"
    int position;     // column of the key in the current title line, -1 when none
};

// The administrator list that putInLists builds: three arrays of the same
// capacity (kept by the caller) holding count entries.
struct admins {
    int nAdmins;
    int *adminIds;   // user id, -1 for a name that is no user here
    int *adminGIds;  // primary group id, -1 likewise
    char **adminNames;
};

// Rest of the next "Begin" line, or NULL at the end of the file. Other lines
// are skipped silently (getBeginLine) or logged at LOG_WARNING unless they
// start with '#' (getBeginLineWarning).
char *getBeginLine(FILE *fp, int *lineNum);
char *getBeginLineWarning(FILE *fp, int *lineNum, const char *fileName);

// Rest of the next "Begin" line (setting *beginSeen), or an allowed
// "#include" line whole, or NULL at the end of the file. An "#include" in an
// included file (includedFile 1) or after a Begin line is logged, sets
// *includeErr and is skipped.
char *getBeginLineFilterInclude(FILE *fp, int *lineNum, int *beginSeen, const char *fileName,
                                int includedFile, int *includeErr);

// 1 when the line is an End line (a missing or wrong name is logged and
// still ends the section), else 0.
int isSectionEnd(char *line, const char *fileName, int *lineNum, const char *sectionName);

// Reads up to and including the section's End line.
void doSkipSection(FILE *fp, int *lineNum, const char *fileName, const char *sectionName);

// Pre-scan of an included file: 1 when every section is complete (also for
// null arguments), else 0 with an own copy of the offending section's name
// in *name (the caller frees it). The caller rewinds the stream afterwards.
int checkSectionIntegrity(FILE *fp, int *lineNum, char **name);

// 1 when every word of the title names a key (once) and, with requireAll,
// every key is a column; sets the keys' positions. Else 0.
int keyMatch(confKeyEnt *keyList, const char *line, int requireAll);

// Next value of a value line (a word, or a parenthesised group without its
// parentheses), or NULL when the line is exhausted.
char *getNextValue(char **cursor);

// Fills the values of the title's columns from a value line ("-" gives an
// empty value). 0, or -1 with every value NULL when the count differs.
int mapValues(confKeyEnt *keyList, const char *line);

// Room for the values of one value line read by mapValuesInto_, kept by the
// caller from line to line.
struct confLineValues {
    std::string text;  // the values, each followed by its NUL
    std::vector<std::pair<confKeyEnt *, size_t>> at;  // each value's key and offset in text
    // The columns of the key list last read (each column's key), noted with
    // every key's position then: taken again only when a position changed.
    const confKeyEnt *list = nullptr;
    std::vector<int> positions;
    std::vector<confKeyEnt *> byColumn;
    int columns = 0;  // keys having a position
};

// As mapValues, but the values live in *store rather than in copies of their
// own: they are not the list's, stay valid until the next call on the store,
// and are dropped with dropKeyValues_ (never freed) before the list is filled
// another way. On failure every value is NULL (vqerrno 23 when memory ran
// out).
int mapValuesInto_(confKeyEnt *keyList, const char *line, confLineValues *store);

// mapValuesInto_ for the next value line of the same section: when the
// store's last call was on this list, and since then no position of the list
// changed and no value was set other than by these calls or dropKeyValues_,
// the columns noted then are taken without looking at every key again. Any
// other list is noted as mapValuesInto_ notes it.
int mapValuesAgain_(confKeyEnt *keyList, const char *line, confLineValues *store);

// Sets every value of the list to NULL without freeing it.
void dropKeyValues_(confKeyEnt *keyList);

// Index of the key (case ignored) in the list, or -1.
int LiC_checkKeywords(const confKeyEnt *keyList, const char *key);

// Stores a copy of the value ("-" as an empty value) under the key. 0, or -1
// when the key is not in the list.
int putValue(confKeyEnt *keyList, const char *key, const char *value);

// Reads a horizontal section whose first line is given, up to its End line.
// 0 when read; -1 at a premature end of file, or with requireAll when a key
// was not given (all values are then freed).
int readHvalues(confKeyEnt *keyList, char *line, FILE *fp, const char *fileName, int *lineNum, int requireAll,
                const char *sectionName);

// Splits a keyword line "KEY = value": the first word up to any '=' into
// *key, and the value after the first '=' and its blanks into *value, without
// a leading '(' and the last ')' after it. 0; 1 when the line has no '=', 2
// when nothing follows it (*value then empty).
int splitKeyLine_(const char *line, std::string *key, std::string *value);

// The End-line step of a horizontal section: with requireAll, every key
// without a value is logged (catalogue set/num) and, when any is missing,
// every value is freed and -1 returned; else 0.
int endHvalues_(confKeyEnt *keyList, int requireAll, const char *fn, const char *file, int lineNum,
                const char *sectionName, int set, int num);

// Appends the user to the list unless it is already there (logged). The
// arrays double when the count reaches *capacity. 0, or -1 with vqerrno 23
// when they cannot grow (the list is then emptied and released).
int putInLists(const char *userName, admins *list, int *capacity, const char *context);

// Frees the list's names and arrays and empties it.
void freeAdmins_(admins *list);

// 1 when the name is among the first count names (exact), else 0.
int isInlist(char **names, const char *name, int count);

// The Begin search and the section skip over a conditional handle; NULL or
// nothing for a NULL handle. Lines that are not Begin lines are logged.
char *getBeginLine_conf(confHandle *handle, int *lineNum);
void doSkipSection_conf(confHandle *handle, int *lineNum, const char *fileName, const char *sectionName);

// Frees the value of every entry of the list up to its end and sets it NULL.
void freekeyval(confKeyEnt *keyList);

// Frees the values of the entries whose position is not -1. NULL does nothing.
void freeKeyList(confKeyEnt *keyList);
