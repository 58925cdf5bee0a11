// How two values of one key compare, as the daemon tells the engine: the
// daemon registers a comparison per key word (the key, '@' and the section
// name of an object kind), and the engine's member searches compare values
// through it, by plain string equality when nothing is registered for the
// key.
#pragma once

#include "base/runtime/named_list.h"

// Size of the key word buffer, terminator included.
#define LIC_KEYWORD_SIZE 4353

typedef int (*LiC_attrCmpFunc)(const char *first, const char *second);

struct attrCmpFuncEnt : listEntry {
    char *keyWord;            // owned
    LiC_attrCmpFunc cmpFunc;  // 1 when the two texts are equal
};

// The registry "attrCmpFunc list"; NULL until the engine is initialised.
struct namedList *LiC_getAttrCmpFuncList(void);
// Creates the registry (no-op when it exists); 0, or -1.
int LiC_createAttrCmpFuncList(void);
// Releases the registry with its entries.
void LiC_freeAttrCmpFuncList(void);
// "<key>@<section name of the kind>" in a static buffer that the next call
// overwrites (kinds 15 and above have an empty section name). NULL when the
// key is NULL, the kind has no section name or the text would not fit 4352
// characters.
const char *LiC_getKeyWord(int kind, const char *key);
// Appends a comparison for the key word of the kind and key; does nothing
// when the key or function is NULL, no key word results or memory runs out.
void LiC_registerAttrCmpFunc(int kind, const char *key, LiC_attrCmpFunc func);
// 1 when the texts are equal (case counts), else 0.
int LiC_defaultAttrCmpFunc(const char *first, const char *second);
// The function of the first entry whose key word begins the given one;
// LiC_defaultAttrCmpFunc when none does or the key word is NULL.
LiC_attrCmpFunc LiC_getAttrCmpFunc(const char *keyWord);
// 0 when the key word's function finds the texts equal, else -1.
int LiC_attrDataCmp(const char *keyWord, const char *first, const char *second);
void LiC_freeAttrCmpFuncEntry(void *entry);
