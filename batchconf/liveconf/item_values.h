// Item values of the line model: an item's text split into item info
// entries, one per run of characters of one class, so that the entries'
// texts written in order give the text back exactly and an edit replaces a
// single value without touching the spacing around it.
#pragma once

#include "base/conf/section_reader.h"
#include "batchconf/liveconf/line_model.h"

// Info kinds.
#define INFO_BLANK 1
#define INFO_TAB 2
#define INFO_CONTINUE 3
#define INFO_COMMENT 4
#define INFO_GROUP 5
#define INFO_NEWLINE 6
#define INFO_EQUAL 8
#define INFO_WORD 9
#define INFO_KEY 10
#define INFO_VALUE 11

// Class 0-9 of the character at pos; *len = characters the class covers.
int LiC_getCharType(const char *text, int pos, int *len, char format);
// Appends the tokens of text to list. 0 success, 1 format error, -1 failure.
// nameBuf (LIC_NAME_BUF_SIZE, cleared by the caller) receives the item name.
int LiC_fillListWithOneItem(const char *text, struct namedList *list, struct section *sec, int nested,
                            char *nameBuf);
// Start of text without leading blanks and '('; *len covers it up to the
// trailing blanks and ')'. NULL when nothing is left.
const char *LiC_trimBracket(const char *text, int *len);
int LiC_calcSectionTitleNum(struct section *sec);
const char *LiC_getTitleName(struct namedList *titleList, int index);
struct itemElement *LiC_createItemElementV(const char *text, struct lineEntry *line, struct section *sec,
                                           char *nameBuf);
struct itemElement *LiC_createItemElementH(const char *text, struct lineEntry *line, struct section *sec,
                                           char *nameBuf, struct namedList *orgLines);
// New malloc'd text of the entries from first up to (not including) stop.
char *LiC_getStringFromItemInfoEntry(struct listEntry *first, struct listEntry *stop);
char *LiC_getStringFromItemInfoList(struct namedList *list);
void LiC_freeItemInfoEntry(void *entry);
// Releases the entry's text or sub-list; the entry is left without data.
void LiC_releaseItemInfoData(struct itemInfoEntry *entry);
// A value as one group: the trimmed text in parentheses, tokenised as the
// inside of a group into a new list "valueList" ("(", the value's tokens,
// ")"). NULL on failure (logged).
struct namedList *LiC_createBracketValue(struct section *sec, const char *value);
// Moves the first word or value entry of list into target (whose former
// text or sub-list is released) and frees the emptied entry; 0, or -1 when
// the list holds none.
int LiC_getFirstValidValue(struct itemInfoEntry *target, struct namedList *list);
// The tokens of a new item made of the keys of the list that have a
// non-empty value: KEY=VALUE lines for a horizontal section; for a vertical
// one a row (each value followed by a tab, a value with blanks as a group)
// whose title line, stored in *titleLine (the caller frees it), also
// becomes the section's title list. NULL on failure (logged).
struct namedList *LiC_createItemInfoFromKeyList(struct confKeyEnt *keyList, struct section *sec,
                                                char **titleLine);
