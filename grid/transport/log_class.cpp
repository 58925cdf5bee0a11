#include "grid/transport/log_class.h"

#include <cstdlib>
#include <cstring>

#include "grid/transport/grid_hash.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/text_scan.h"

uint32_t vemlogclass = 0;
int vemtiminglevel = 0;

namespace {

const struct {
    const char *word;
    uint32_t bit;
} kClasses[] = {
    {"LC_TRACE", VEM_LC_TRACE},         {"LC_COMM", VEM_LC_COMM},       {"LC_AUTH", VEM_LC_AUTH},
    {"LC_MEM", VEM_LC_MEM},             {"LC_SYS", VEM_LC_SYS},         {"LC_PERF", VEM_LC_PERF},
    {"LC_RSRC", VEM_LC_RSRC},           {"LC_ALLOC", VEM_LC_ALLOC},     {"LC_CONTAINER", VEM_LC_CONTAINER},
    {"LC_ACTIVITY", VEM_LC_ACTIVITY},   {"LC_PXM", VEM_LC_PXM},         {"LC_CLIENT", VEM_LC_CLIENT},
    {"LC_EVENT", VEM_LC_EVENT},         {"LC_QUERY", VEM_LC_QUERY},     {"LC_RECOVER", VEM_LC_RECOVER},
    {"LC_CONF", VEM_LC_CONF},           {"LC_CIPHER", VEM_LC_CIPHER},
};

// The bit of a class word, or 0.
uint32_t classBit(const char *word) {
    for (const auto &c : kClasses)
        if (strcmp(word, c.word) == 0) return c.bit;
    return 0;
}

}  // namespace

uint32_t vem_setlogclass(const char *list) {
    vemlogclass = 0;
    if (list == nullptr) return 0;
    char *cursor = const_cast<char *>(list);
    while (const char *word = _getNextWord_(&cursor)) vemlogclass |= classBit(word);
    return vemlogclass;
}

int vem_checklogclass(const char *list) {
    if (list == nullptr) return 0;
    char *cursor = const_cast<char *>(list);
    while (const char *word = _getNextWord_(&cursor))
        if (classBit(word) == 0) return -1;
    return 0;
}

int vem_settiminglevel(int level) {
    vemtiminglevel = level > 0 ? level : 0;
    return vemtiminglevel;
}

int vem_setdebugobject(int count, const char *pairs[][2]) {
    if (count < 1 || pairs == nullptr) return -1;
    if (debugObjTab == nullptr) debugObjTab = hashmake(101);
    if (debugObjTab == nullptr) return -1;
    for (int i = 0; i < count; i++) {
        const char *cls = pairs[i][0], *obj = pairs[i][1];
        if (cls == nullptr || obj == nullptr) continue;
        auto *ent = static_cast<debug_objclass_t *>(hashlookup(debugObjTab, cls));
        if (ent == nullptr) {
            ent = static_cast<debug_objclass_t *>(calloc(1, sizeof(debug_objclass_t)));
            if (ent == nullptr) continue;
            hashinstall(debugObjTab, cls, ent);
        }
        if ((ent->flags & 1) != 0) continue;
        if (strcmp(obj, "all") == 0) {
            ent->flags |= 1;
            continue;
        }
        if (ent->objects == nullptr) ent->objects = hashmake(101);
        if (ent->objects == nullptr || hashlookup(ent->objects, obj) != nullptr) continue;
        char *copy = strdup(obj);
        if (copy != nullptr) hashinstall(ent->objects, obj, copy);
    }
    return 0;
}
