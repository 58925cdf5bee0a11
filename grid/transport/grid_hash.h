// The grid layer's string-keyed hash table: chained buckets of list_t
// (grid/transport/grid_list.h), prime bucket counts from a fixed table, growth
// to about three times the size when the load reaches 0.9, cursor walks, and
// a host-name variant in which a short host name and its qualified forms (in
// any letter case) are one key. The table copies its keys, never its values.
// Duplicate keys are allowed: hashlookup sees the oldest, hashrm removes the
// newest. Memory exhaustion stops the process.
#pragma once

#include "grid/transport/grid_list.h"

typedef int (*hashCompareFunc)(const char *stored, const char *key);
typedef unsigned int (*hashFunc)(const char *key, unsigned int buckets);
typedef void (*hashFreeFunc)(void *value);

struct hashtab_t {
    int size;    // bucket count, a value of the primes table
    int nent;    // entries
    int growth;  // times the table has grown
    int host;    // 1 for hashmake_host tables
    list_t **h;  // buckets ("ulist"), null until first used
    hashCompareFunc compare;
    hashFunc hash;
};

struct hashent_t {
    hashent_t *forw;
    hashent_t *back;
    char *key;    // the table's copy
    void *value;  // the caller's
};

struct hashwalk_t {
    int bucket;
    hashent_t *pos;  // next entry to return; null before the bucket is entered
    hashtab_t *tab;
};

struct hashstats_t {
    int size;
    int nent;
    int chained;  // entries beyond the first of every bucket
    int used;     // buckets that have a list
    int growth;
};

// First value of the primes table not below n (the last one above all).
int primesz(int n);

hashtab_t *hashmake(int sizeHint);
hashtab_t *hashmake_host(int sizeHint);
// Adds an entry (a copy of key) and returns value; grows the table when due.
void *hashinstall(hashtab_t *tab, const char *key, void *value);
void *hashlookup(hashtab_t *tab, const char *key);
// The bucket list holding an equal key, or null.
list_t *hashlookup2(hashtab_t *tab, const char *key);
void *hashrm(hashtab_t *tab, const char *key);
void *hashpop(hashtab_t *tab);
// Removes the oldest entry of the first non-empty bucket; its key is copied
// into buf (at most len - 1 characters, terminated) when buf is set and len > 0.
void *hashpop2(hashtab_t *tab, char *buf, int len);
void hashempty(hashtab_t *tab);
void hashfree(hashtab_t *tab, hashFreeFunc fn);
void hashreffree(hashtab_t *tab);

// Walks visit buckets in index order and, within one, entries oldest first.
// The entry just returned may be removed with hashrm before the next step;
// the table must not grow during a walk.
void hashwalkstart(hashtab_t *tab, hashwalk_t *w);
void *hashwalk(hashwalk_t *w);
void *hashwalk2(hashwalk_t *w, char *buf, int len);
// With check set, the saved position is confirmed first (null ends the walk).
void *hashwalk3(hashwalk_t *w, char *buf, int len, int check);
void hashwalkend(hashwalk_t *w);
// Fills and returns one static record (not thread-safe).
hashstats_t *hashstats(hashtab_t *tab);

// Hash functions and host-name comparisons.
unsigned int hashstring(const char *key, unsigned int buckets);
unsigned int hashstringhost(const char *key, unsigned int buckets);
int equalhost2(const char *x, const char *y);
int compareHost(const char *x, const char *y);
