/*
 * Prepares a keyword table whose leading rows are named after resources, and stores copied values
 * in it by keyword.
 */
#include "base/conf/key_list.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "base/conf/conf_sections.h"
#include "base/hosts/kio_msg_host.h"

void initkeylist(confKeyEnt *keyList, int count, int size, const vqInfo *info) {
    if (!keyList) return;
    for (int i = 0; i < count - 1; i++) keyList[i].key = "";
    for (int i = 0; i < size; i++) {
        // Old values are dropped without being freed, so a filled list must be released first.
        keyList[i].val = nullptr;
        keyList[i].position = -1;
    }
    if (!info || !info->resTable) return;
    int row = 0;
    for (int i = 0; i < info->nRes && row < info->countB && row < count - 1; i++) {
        const resItem &res = info->resTable[i];
        if ((res.flags & 2) && res.valueKind == 1) keyList[row++].key = res.name;
    }
}

int putValue(confKeyEnt *keyList, const char *name, const char *value) {
    if (!keyList || !name) return -1;
    // The walk has no count and relies on a null key ending the list.
    for (int i = 0; keyList[i].key; i++) {
        if (strcasecmp(keyList[i].key, name) != 0) continue;
        // The old value goes first, so value must not point into it.
        free(keyList[i].val);
        keyList[i].val = strdup(value && strcmp(value, "-") != 0 ? value : "");
        return keyList[i].val ? 0 : -1;
    }
    return -1;
}
