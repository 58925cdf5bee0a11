// The addmember and rmmember actions of live reconfiguration on the line
// model. A member is one value of a list-valued key: a user or group of
// GROUP_MEMBER, an administrator, a share such as [user1, 10], a host of a
// host list. Adding puts a new member after the last one (on a new
// continuation line, indented like the others, when the last line is full)
// or replaces an equal member in place, so a share's number can change;
// removing takes a member out and tidies the line it stood on. A plain
// value of a vertical section is first made a parenthesised list.
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/live_conf_types.h"
#include "batchconf/liveconf/line_model.h"

// 0, or -1 (the tokens as far as they got).
int LiC_addMember(confKeyEnt *keyList, const liveConfRequest *req);
int LiC_rmMember(confKeyEnt *keyList, const liveConfRequest *req);
// Removes the members of the value text from the key of the item; 0 (also
// when the key is not in the item), or -1.
int LiC_rmOneKeyMemberInItem(struct itemElement *item, const char *keyWord, const char *key,
                             const char *value);
// 0 when the token is a group that accepts members (a parenthesised list, a
// FAIRSHARE share list, or a list holding nested groups), else -1.
int LiC_canEntryBeInserted(const char *key, struct itemInfoEntry *token);
// Puts a new group token in place of the tokens from first to last (NULL:
// first alone), which move into its sub-list between "(" and ")"; the new
// token, or NULL.
struct itemInfoEntry *LiC_constructMultiValueEntry(struct namedList *list, struct itemInfoEntry *first,
                                                   struct itemInfoEntry *last);
// Removes every word or value entry "-" of the sub-list.
void LiC_rmDftElem4AddMember(struct namedList *subList);
// Inserts the new token after the last member of the stretch from first
// (NULL: the whole list) to stop, on a new line when the last line already
// holds the popular number of members; 0, or -1.
int LiC_insertMemberByAdjustment(struct namedList *list, struct listEntry *first, struct listEntry *stop,
                                 int popularNumber, int startPoint, struct itemInfoEntry *newToken);
// Number of value entries from first up to (not including) stop.
int LiC_calcValidEntryNum(struct listEntry *first, struct listEntry *stop);
// Removes a line that lost its last value after a removal: before is the
// token that stood before the removed member, first the first token of the
// member list.
void LiC_cleanEmptyLine(struct namedList *list, struct listEntry *before, struct listEntry *first);
