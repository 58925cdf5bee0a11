#include "batchconf/liveconf/default_values.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/item_values.h"

namespace {

struct defaultValue {
    const char *key;
    const char *value;
};

const defaultValue defaultValueTbl[] = {
    {"MXJ", "()"},         {"model", "!"},   {"type", "!"},    {"server", "1"},
    {"r1m", "()"},         {"mem", "()"},    {"swp", "()"},    {"RESOURCES", "()"},
    {"nd", "()"},          {"REXPRI", "()"}, {"CHKPNT", "()"}, {"DISPATCH_WINDOW", "()"},
    {"EXIT_RATE", "()"},   {"JL/U", "()"},   {"MIG", "()"},    {"io", "()"},
    {"it", "()"},          {"ls", "()"},     {"pg", "()"},     {"r15s", "()"},
    {"r15m", "()"},        {"tmp", "()"},    {"ut", "()"},     {"USER_SHARES", "()"},
    {"GROUP_ADMIN", "()"},
};

const char *defaultFor(const section *sec, const char *key) {
    bool hostSection = sec && sec->name && strcasecmp(sec->name, "Host") == 0;
    if (hostSection && strcasecmp(key, "model") != 0 && strcasecmp(key, "type") != 0 &&
        strcasecmp(key, "server") != 0)
        return "()";
    for (const defaultValue &d : defaultValueTbl)
        if (strcasecmp(d.key, key) == 0) return d.value;
    return "-";
}

}  // namespace

int LiC_set2DefaultValue(struct section *sec, struct itemInfoEntry *entry, const char *key) {
    static const char fn[] = "LiC_set2DefaultValue";
    if (!sec || !entry || !key) return -1;
    const char *value = defaultFor(sec, key);
    LiC_releaseItemInfoData(entry);
    if (strcmp(value, "()") == 0) {
        namedList *group = listCreate("multiValueList");
        if (!group || LiC_fillListWithOneItem(value, group, sec, 1, nullptr) != 0) {
            if (group) listDestroy(group, LiC_freeItemInfoEntry);
            LiC_logStepFailed(fn, "listCreate");
            return -1;
        }
        entry->multiValue = 1;
        entry->data = group;
        return 0;
    }
    if (!(entry->data = strdup(value))) {
        LiC_logStepFailed(fn, "putstr_");
        return -1;
    }
    return 0;
}

int LiC_isDefaultValue(struct itemInfoEntry *entry) {
    if (!entry) return -1;
    char *all = LiC_getStringFromItemInfoEntry(entry, entry->forw);
    if (!all) return -1;
    int len = 0;
    const char *s = LiC_trimBracket(all, &len);
    int rc = !s || (len == 1 && (*s == '-' || *s == '!')) ? 0 : -1;
    free(all);
    return rc;
}

int LiC_eraseCharInStr(char *text, char c) {
    if (!text) return -1;
    for (char *p = text; *p; p++)
        if (*p == c) *p = ' ';
    return 0;
}
