// Look-ups in the line model that the editing, history and reference
// routines share: an item by its object kind and name, the section a new
// object joins, the tokens that carry one key's value in an item, member
// comparison, and one value read back as text. No look-up changes the
// model.
//
// A value entry is a token of kind INFO_WORD or INFO_VALUE; a group entry
// is a value entry whose data is a sub-list between bracket entries. A key
// range is the first and the last token carrying one key's value in one
// item (both inclusive).
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/live_conf_types.h"
#include "batchconf/liveconf/line_model.h"

// 1 after LiC_queryItemAttrValue found the key's value empty once blanks
// and the outer parentheses were taken away; 0 at the start of every call.
extern int LiC_OnlyParenthesesValue;

// Writes into buf (LIC_NAME_BUF_SIZE bytes) the name under which the object
// is keyed in the section: in section "Host" the official host name when
// the name resolves, else the name as given. 0, or -1 for a NULL argument or
// a name that does not fit.
int LiC_getKeyID4Section(const char *name, const char *sectionName, char *buf);
// The item table entry of the object of that kind (the plain key only), or
// NULL.
struct hashEnt *LiC_findEntryFromHashTbl(int kind, const char *name);
struct itemElement *LiC_findItem(int kind, const char *name);
// First LINE_SECTION entry of a line list, or NULL.
struct lineEntry *LiC_findFirstSection(struct namedList *lineList);
// The vertical section named sectionName, among the line entries from first
// up to (not including) stop, that a new object keyed itemKey should join:
// the object's own section when the key exists; for "UserGroup" the last
// one; otherwise the one whose title holds most of the key list's keys with
// a value (ties: fewer columns, then the later one). NULL when none.
struct section *LiC_findMatchSection(const char *itemKey, struct listEntry *first, struct listEntry *stop,
                                     const char *sectionName, struct confKeyEnt *keyList);
// The key range of the key (case ignored) in the item; 0, or -1 with both
// outputs NULL.
int LiC_findEntryFromItem(struct itemElement *item, const char *key, struct itemInfoEntry **first,
                          struct itemInfoEntry **last);
// 0 for a value entry or NULL, -1 otherwise.
int LiC_isValidItemInfoEntry(struct itemInfoEntry *entry);
// 0 when the entries name the same member under the key word's comparison,
// else -1. The neighbours of first (a word joined to a group, as in the
// condensed host name host[1-8], never equals a host of a HostGroup) are
// looked at only inside the stretch from lo up to (not including) hi; with
// no stretch they are not looked at.
int LiC_itemInfoEntryCmp(const char *keyWord, struct itemInfoEntry *first, struct itemInfoEntry *second,
                         struct listEntry *lo = nullptr, struct listEntry *hi = nullptr);
// 0 when the two groups name the same member (what comes before their first
// comma, blanks ignored), else -1.
int LiC_itemInfoListCmp(struct namedList *first, struct namedList *second);
// The first value entry from first up to (not including) stop that names
// the same member as wanted, or NULL.
struct itemInfoEntry *LiC_itemInfoEntryExist(const char *keyWord, struct listEntry *first,
                                             struct listEntry *stop, struct itemInfoEntry *wanted);
// 0 when the request's object has an item, else -1.
int LiC_itemExist(const liveConfRequest *req);
// The item's section format ('H' or 'V'), 0 when there is no such item.
int LiC_getItemFormat(const char *name, int kind);
// The key's value as a new text (the caller frees it) without outer blanks
// and parentheses, or NULL (see LiC_OnlyParenthesesValue).
char *LiC_queryItemAttrValue(int kind, const char *name, const char *key);
// 0 when the request's item holds the key (case counts), else -1.
int LiC_keyExistInItem(const liveConfRequest *req, const char *key);
