// String-keyed hash tables: chained buckets whose count is taken from a fixed
// list of primes, growing to the next prime when chains average 1.5 entries.
//
// The table copies its keys. Whether it owns the data depends on the set of
// operations a caller uses for a given table: h_delEnt_/h_freeTab_/h_delTab_
// free the data (tables that own their data), h_rmEnt_/h_delRef_/
// h_freeRefTab_ never touch them (reference tables).
#pragma once

// Two links, backward then forward. A bucket head is its own sentinel: an
// empty bucket points at itself with both links. Entries begin with the same
// two links, so the list primitives below work on heads and entries alike.
struct hLinks {
    struct hLinks *bwPtr;
    struct hLinks *fwPtr;
};

// One entry, allocated by the table.
struct hashEnt {
    struct hLinks links;  // must stay first: entries are linked as hLinks
    void *hData;          // NULL when the entry is created; set by the caller
    char *keyname;        // the entry's own copy of its key
};

// The table record; the caller provides its storage.
struct hashTable {
    struct hLinks *slotPtr;  // bucket array; NULL before initialisation and after freeing
    int numEnts;             // number of entries
    int size;                // bucket count, or 0 after h_freeRefTab_
};

// State of one walk, kept by the caller; it owns nothing.
struct hashIter {
    struct hashTable *hTab;
    int curSlot;                 // next bucket to scan
    struct hLinks *nextEnt;      // entry after the one returned last, in its bucket
    struct hLinks *curHead;      // head of the bucket that entry belongs to
};

// List primitives, shared by bucket heads and entries.
// initList_: makes head an empty circular list. NULL does nothing.
void initList_(struct hLinks *head);
// insList_: links item directly after head (at the front of the list). Does
// nothing when either is NULL or both are the same.
void insList_(struct hLinks *item, struct hLinks *head);
// remList_: unlinks item; its own links keep their values. Does nothing for
// NULL or for an empty head.
void remList_(struct hLinks *item);

// Sets the entry count to 0 and makes a bucket array of the first table size
// not below askedSize (16 for 0 or less). A bucket array the table had before
// is not freed. When the array cannot be allocated the table is left without
// one (look-ups answer NULL, additions fail).
void h_initTab_(struct hashTable *tabPtr, int askedSize);
// The entry of key, or NULL. A table with no entries answers NULL at once, so
// a freed table may be asked.
struct hashEnt *h_getEnt_(struct hashTable *tabPtr, const char *key);
// Finds or adds the entry of key (NULL stands for ""); *isNew (may be NULL)
// gets 1 when the entry was created, 0 when it existed. NULL when the table
// has no bucket array or memory runs out.
struct hashEnt *h_addEnt_(struct hashTable *tabPtr, const char *key, int *isNew);
// As h_addEnt_, but first reduces a bucket count above 1 to 1 and never grows
// the table: every entry lives in bucket 0, newest first.
struct hashEnt *lh_addEnt_(struct hashTable *tabPtr, const char *key, int *isNew);
// Removes entry and frees its key, its data (free(), when not NULL) and itself.
void h_delEnt_(struct hashTable *tabPtr, struct hashEnt *ent);
// Remove entry, freeing its key and itself but never its data.
void h_rmEnt_(struct hashTable *tabPtr, struct hashEnt *ent);
void h_delRef_(struct hashTable *tabPtr, struct hashEnt *ent);
// Frees every entry and key; non-NULL data go to freeFunc (free() when NULL).
// Frees the bucket array; the bucket count is kept. NULL or an unset table is
// left alone.
void h_freeTab_(struct hashTable *tabPtr, void (*freeFunc)(void *));
// h_freeTab_ with free() for the data.
void h_delTab_(struct hashTable *tabPtr);
// Frees every entry and key, never the data; the table ends all zero.
void h_freeRefTab_(struct hashTable *tabPtr);
// 1 when the table has no entries, else 0.
int h_TabEmpty_(struct hashTable *tabPtr);
// Starts a walk and returns its first entry, or NULL.
struct hashEnt *h_firstEnt_(struct hashTable *tabPtr, struct hashIter *iter);
// Next entry of the walk, or NULL at the end. Walk order: bucket 0 upward,
// newest first within a bucket. The entry just returned may be removed before
// the next call; no key may be added during a walk.
struct hashEnt *h_nextEnt_(struct hashIter *iter);
// Adds every entry of src to dest. Existing non-NULL data of dest are freed
// first, unless they are the very data of the source entry (shared by an
// earlier duplication); the new data are copyFunc(source data), or the source pointer itself
// when copyFunc is NULL (then only one of the tables may free them). A dest
// that has no bucket array is first initialised with its recorded bucket
// count.
void h_dupTab_(struct hashTable *dest, struct hashTable *src, void *(*copyFunc)(void *));
