// Membership tables: sets of names or 64-bit numbers kept in a caller-owned
// hashTable (a number is stored under its decimal text). The configuration
// readers collect group members with them. An entry's data pointer belongs to
// the caller; the table never frees it.
#pragma once

#include <cstdint>

#include "base/runtime/hash_table.h"

// Initialises the table for about 50 entries; null does nothing.
void initTab(struct hashTable *tab);
// The new entry, or null when the number was already a member or tab is null.
struct hashEnt *addMemb(struct hashTable *tab, int64_t number);
// 1 when the member was found and removed, else 0.
int remvMemb(struct hashTable *tab, int64_t number);
// The member's entry, or null.
struct hashEnt *chekMemb(struct hashTable *tab, int64_t number);
// Text forms of the three above; null arguments give null / 0.
struct hashEnt *addMembStr(struct hashTable *tab, const char *name);
int remvMembStr(struct hashTable *tab, const char *name);
struct hashEnt *chekMembStr(struct hashTable *tab, const char *name);
