// Where a group is referred to: every value of every item of the loaded
// configuration files that names the group, with the referring object, the
// key and the whole value in which the reference stands.
#pragma once

#include "base/runtime/named_list.h"

struct refInfoEntry : listEntry {
    int objectType;    // kind whose section the referring item lives in, or -1
    char *objectName;  // the referring item's name
    char *keyName;     // upper case
    char *refValue;    // the referring text
    char *keyValue;    // the key's whole current value, or NULL
};

// A new list "refList" of the references (possibly empty), owned by the
// caller (listDestroy with LiC_freeRefInfoEntry); NULL on failure.
struct namedList *LiC_getRefInfo(const char *groupName);
// A new entry with copies of the given texts (NULL ones stay NULL), the key
// name upper-cased; NULL when memory runs out.
struct refInfoEntry *LiC_createTempRefInfoEntry(int objectType, const char *objectName, const char *keyName,
                                                const char *refValue, const char *keyValue);
void LiC_freeRefInfoEntry(void *entry);
// 1 when the entries are the same or hold equal fields, else 0.
int LiC_refInfoCmp(const struct refInfoEntry *a, const struct refInfoEntry *b);
// The four forms a group is named by (N, "N@", "N!", "~N") of the trimmed
// name without a leading '~' and trailing '@'; 0, or -1 (nothing built).
int LiC_initGroupNameArray(const char *groupName, char ***names, int *count);
void LiC_freeGroupNameArray(char **names, int count);
// Adds the references found in the run of item info entries from first up
// to end (exclusive); 0, or -1 when an entry could not be made.
int LiC_reGetRefInfo(struct namedList *result, struct listEntry *first, struct listEntry *end,
                     const struct refInfoEntry *tmpl, char **names, int count);
