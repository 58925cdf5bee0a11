#include "batchconf/liveconf/attr_compare.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batchconf/liveconf/conf_mapping.h"
#include "batch/objmsg/live_conf_types.h"

namespace {

namedList *attrCmpFuncList = nullptr;

}  // namespace

struct namedList *LiC_getAttrCmpFuncList(void) {
    return attrCmpFuncList;
}

int LiC_createAttrCmpFuncList(void) {
    if (attrCmpFuncList) return 0;
    attrCmpFuncList = listCreate("attrCmpFunc list");
    return attrCmpFuncList ? 0 : -1;
}

void LiC_freeAttrCmpFuncList(void) {
    if (attrCmpFuncList) listDestroy(attrCmpFuncList, LiC_freeAttrCmpFuncEntry);
    attrCmpFuncList = nullptr;
}

const char *LiC_getKeyWord(int kind, const char *key) {
    static char keyWord[LIC_KEYWORD_SIZE];
    if (!key || kind < 0) return nullptr;
    const char *sectionName = kind >= LIVECONF_NUM_OBJECT_TYPES ? "" : LiC_getObjectTypeString(kind);
    if (!sectionName) return nullptr;
    if (strlen(key) + strlen(sectionName) + 1 > LIC_KEYWORD_SIZE - 1) return nullptr;
    snprintf(keyWord, sizeof(keyWord), "%s@%s", key, sectionName);
    return keyWord;
}

void LiC_registerAttrCmpFunc(int kind, const char *key, LiC_attrCmpFunc func) {
    if (!key || !func || !attrCmpFuncList) return;
    const char *keyWord = LiC_getKeyWord(kind, key);
    if (!keyWord) return;
    auto *ent = static_cast<attrCmpFuncEnt *>(calloc(1, sizeof(attrCmpFuncEnt)));
    if (!ent) return;
    if (!(ent->keyWord = strdup(keyWord))) {
        free(ent);
        return;
    }
    ent->cmpFunc = func;
    listInsertEntryAtBack(attrCmpFuncList, ent);
}

int LiC_defaultAttrCmpFunc(const char *first, const char *second) {
    if (!first || !second) return first == second ? 1 : 0;
    return strcmp(first, second) == 0 ? 1 : 0;
}

LiC_attrCmpFunc LiC_getAttrCmpFunc(const char *keyWord) {
    if (keyWord && attrCmpFuncList)
        for (listEntry *p = attrCmpFuncList->forw; p != attrCmpFuncList; p = p->forw) {
            auto *ent = static_cast<attrCmpFuncEnt *>(p);
            if (strncmp(ent->keyWord, keyWord, strlen(ent->keyWord)) == 0) return ent->cmpFunc;
        }
    return LiC_defaultAttrCmpFunc;
}

int LiC_attrDataCmp(const char *keyWord, const char *first, const char *second) {
    return LiC_getAttrCmpFunc(keyWord)(first, second) == 1 ? 0 : -1;
}

void LiC_freeAttrCmpFuncEntry(void *entry) {
    auto *ent = static_cast<attrCmpFuncEnt *>(entry);
    if (!ent) return;
    free(ent->keyWord);
    free(ent);
}
