#include "batchconf/liveconf/item_names.h"

#include <cstdlib>
#include <cstring>

#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/persist_state.h"

namespace {

void freeNames(char **names, int count) {
    for (int i = 0; i < count; i++) free(names[i]);
    free(names);
}

}  // namespace

int LiC_getKeys4LineOfSection(struct section *sec, char ***names, int *count) {
    static const char fn[] = "LiC_getKeys4LineOfSection";
    if (!sec || !names || !count || !sec->lineList) return -1;
    int room = *names ? *count : 0;
    if (!*names) {
        if (!(*names = static_cast<char **>(calloc(32, sizeof(char *))))) {
            LiC_logStepFailed(fn, "calloc");
            return -1;
        }
        room = 32;
    }
    for (listEntry *p = sec->lineList->forw; p != sec->lineList; p = p->forw) {
        auto *line = static_cast<lineEntry *>(p);
        if (line->name != LINE_ITEM || !line->data) continue;
        if (*count >= room) {
            int grown = room < 32 ? 32 : room * 2;
            auto *bigger = static_cast<char **>(realloc(*names, grown * sizeof(char *)));
            if (!bigger) {
                LiC_logStepFailed(fn, "realloc");
                return -1;
            }
            *names = bigger;
            room = grown;
        }
        const char *key = static_cast<const char *>(line->data);
        const char *at = strrchr(key, '@');
        char *name = at ? strndup(key, at - key) : strdup(key);
        if (!name) {
            LiC_logStepFailed(fn, "calloc");
            return -1;
        }
        (*names)[(*count)++] = name;
    }
    if (*count == 0) {
        free(*names);
        *names = nullptr;
    }
    return 0;
}

char **LiC_getKeyList4LinesOfObjectSection(int kind, int *count) {
    static const char fn[] = "LiC_getKeyList4LinesOfObjectSection";
    if (!count) return nullptr;
    *count = 0;
    const char *sectionName = LiC_getObjectTypeString(kind);
    if (!sectionName) return nullptr;
    operationEntry *op = LiC_getObjectConf(kind);
    if (!op) {
        LiC_logStepFailed(fn, "LiC_getObjectConf");
        LiC_setPersistFail(1, nullptr);
        return nullptr;
    }
    namedList *lines = LiC_getFileLineList(op->fileId);
    if (!lines) return nullptr;
    char **names = nullptr;
    for (listEntry *p = lines->forw; p != lines; p = p->forw) {
        auto *line = static_cast<lineEntry *>(p);
        auto *sec = line->name == LINE_SECTION ? static_cast<section *>(line->data) : nullptr;
        if (!sec || !sec->name || strcmp(sec->name, sectionName) != 0) continue;
        if (LiC_getKeys4LineOfSection(sec, &names, count) != 0) {
            LiC_logStepFailed(fn, "LiC_getKeys4LineOfSection");
            if (names) freeNames(names, *count);
            *count = 0;
            return nullptr;
        }
    }
    if (*count == 0) {
        free(names);
        return nullptr;
    }
    return names;
}
