// Key-list helpers of the configuration readers: naming the load-index rows
// at the head of a key list, and storing a value under a keyword.
#pragma once

struct confKeyEnt;
struct vqInfo;

// Gives rows 0 … count - 2 an empty name, clears value and position of rows
// 0 … size - 1, then names the first rows after the information record's
// dynamic numeric resources (flag bit 2, value type 1), in table order, at
// most the record's number of load indices. The names point into the record.
void initkeylist(struct confKeyEnt *keyList, int count, int size, const struct vqInfo *info);

// Frees the entry's previous value and stores a copy of the value ("-" is
// stored as ""); names match without regard to case. -1 when the name is not
// in the list (or memory runs out), else 0.
int putValue(struct confKeyEnt *keyList, const char *name, const char *value);
