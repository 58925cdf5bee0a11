// The update action of a live reconfiguration request, and the one-key
// writer that create also uses: a new value for one key of an item,
// changing only the tokens of that value and keeping the file's look.
// Horizontal sections hold KEY = VALUE lines (possibly continued with
// backslashes); vertical sections one column per key, where a key new to
// the section becomes a new column of every row.
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/live_conf_types.h"
#include "batchconf/liveconf/line_model.h"

// Writes every key of the list (keys naming the object and keys without a
// value passed over) into the request's item. 0, or -1 for a missing list,
// request or item, or an empty list.
int LiC_update(struct confKeyEnt *keyList, const liveConfRequest *req);
// Writes the value of one key into the item: an empty value removes a
// horizontal key (in a "Limit" section it becomes "-", FAIRSHARE becomes
// USER_SHARES[]) and writes "-" in a vertical one. 0 (also for a NULL
// argument), or -1.
int LiC_updateOneKeyInItem(struct itemElement *item, const char *key, const char *value);
// Adds a key the item lacks: a KEY=VALUE line in a horizontal item, a
// column in a vertical section. 0 (also for an empty value), or -1.
int LiC_addNewKeyToSection(struct itemElement *item, const char *key, const char *value);
// 0 when the key name contains "NAME", -1 otherwise or for NULL.
int LiC_isNameKey(const char *key);
// 0 when the value, outer blanks aside, holds a blank or '[' and so is
// written in parentheses in a vertical section; -1 otherwise.
int LiC_needBracket(const char *value);
// 1 when an inactive conditional line of the item mentions the key.
int LiC_hasOutOfTimeKey(struct namedList *infoList, const char *key);
// The newline token that ends the item's name line, or NULL.
struct itemInfoEntry *LiC_findTopPos4AttrPair(struct namedList *infoList);
