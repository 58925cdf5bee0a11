// Ordering of the groups of a users or hosts file section. A group may name
// other groups of its section among its members or administrators; the
// readers accept only groups defined before their user. When a request
// gives a group new members that are defined further down, the groups it
// uses, and recursively the groups those use, are moved in front of it
// before the value is written. The line entries stay where they are and the
// items move between them, so comments and empty lines between groups stay
// in place. Groups that use each other in a ring cannot be ordered; a
// section of a file with time-based configuration is never rearranged.
#pragma once

#include "batchconf/liveconf/line_model.h"

// One group of the section being ordered, in file order.
struct groupInfo {
    char *itemKey;  // owned until the order is applied
    int visited;
};

// Moves the groups that the new value (members to add, or the whole new
// value) names in front of the group, unless checkOnly is set; 0, or -1
// (the model unchanged). A move needed in a time-based file sets
// persistence failure 11 (12 for host groups), also in check-only mode.
int LiC_orderGroup(const char *groupName, const char *newValue, int objectType, int checkOnly);
// LiC_orderGroup in check-only mode for a user group ('U') or host group
// ('H'); -1 for any other kind character.
int LiC_checkOrderGroup(const char *groupName, const char *newValue, char kind);

int LiC_reOrderGroup(struct groupInfo *groups, int len, int index, const char *sectionName,
                     const char *newValue, int checkOnly);
int LiC_orderMember(struct listEntry *first, struct listEntry *end, struct groupInfo *groups, int len,
                    int index, const char *sectionName, int checkOnly);
// The section's item keys in file order; 0, or -1 with *groups NULL and
// *len 0.
int LiC_initGroupInfo(struct groupInfo **groups, int *len, struct section *sec);
// Index of the first element whose key is that string or equal to it; -1.
int LiC_getIndexOfGroup(const struct groupInfo *groups, int len, const char *itemKey);
// Moves the element at back to front, those from front to back-1 one place
// later; 0, or -1 (nothing moved) unless 0 <= front < back < len.
int LiC_moveBackToFront(struct groupInfo *groups, int len, int front, int back);
void LiC_freeGroupInfoArray(struct groupInfo *groups, int len);
