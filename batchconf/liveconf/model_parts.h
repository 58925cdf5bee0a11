// Constructors of the line model's parts for the editing routines (every
// text given is copied; a NULL text leaves the entry's text NULL), and the
// removal of a stretch of entries or of a key's lines from an item.
#pragma once

#include "batchconf/liveconf/line_model.h"

// A new item info entry of the kind; appended to list when one is given.
struct itemInfoEntry *LiC_putTempItemEntry(int kind, const char *text, struct namedList *list);
// A new line entry of the kind; appended to list when one is given.
struct lineEntry *LiC_putTempLineEntry(int kind, const char *text, struct namedList *list);
// A new section holding the values given (name copied, the rest stored).
struct section *LiC_createTempSection(const char *name, char format, struct namedList *titleList,
                                      struct namedList *lineList, int itemNum, struct namedList *fileLineList,
                                      struct lineEntry *sectionEntry);
// A new item element holding the three values.
struct itemElement *LiC_createTempItem(struct section *sec, struct lineEntry *line,
                                       struct namedList *infoList);
// Takes the entries from first up to (not including) stop off the list and
// frees each with freeFunc (free() when NULL). stop must follow first in the
// same list (the list itself stands for its end).
void LiC_delEntry(struct namedList *list, struct listEntry *first, struct listEntry *stop,
                  void (*freeFunc)(void *));
// Removes every logical line of a horizontal item whose key is the name
// (compared without case), with all its continuation lines, leaving no
// empty line.
void LiC_delKeyInHSection(struct namedList *infoList, const char *key);
