/*
 * Rearranges the groups of one section so that a group about to get a new value stands behind the
 * groups it names. LiC_orderGroup copies the section's item keys into a groupInfo array, and
 * LiC_reOrderGroup and LiC_orderMember call each other to move the used groups forward in that
 * array. The line entries are changed only at the end, when the whole order is known, so a failure
 * or a check-only call leaves them as they were. Each move shifts positions, so groups are found
 * again by key and not by a remembered index.
 */
#include "batchconf/liveconf/group_order.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/default_values.h"
#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/item_lookup.h"

namespace {

// Finds the item of a "name@section" key. A missing table, key or item pointer also gives nullptr,
// so the caller needs one test only.
itemElement *elementOf(const char *key) {
    hashTable *table = LiC_getItemTable();
    hashEnt *ent = table && key ? h_getEnt_(table, key) : nullptr;
    return ent ? static_cast<itemElement *>(ent->hData) : nullptr;
}

// Group names are looked for only under these titles, compared in exact case; LiC_reOrderGroup
// passes over entries with another title.
bool isGroupKey(const char *title) {
    return title && (strcmp(title, "GROUP_MEMBER") == 0 || strcmp(title, "GROUP_ADMIN") == 0 ||
                     strcmp(title, "ADMIN") == 0);
}

}  // namespace

// len may be the number of keys filled so far, which lets LiC_initGroupInfo clean up half-way.
// Keys already handed to line entries are NULL here, which free ignores.
void LiC_freeGroupInfoArray(struct groupInfo *groups, int len) {
    if (!groups) return;
    for (int i = 0; i < len; i++) free(groups[i].itemKey);
    free(groups);
}

int LiC_initGroupInfo(struct groupInfo **groups, int *len, struct section *sec) {
    static const char fn[] = "LiC_initGroupInfo";
    if (!groups || !len) return -1;
    *groups = nullptr;
    *len = 0;
    if (!sec || !sec->lineList || sec->itemNum < 0) return -1;
    // An empty section still asks for one element, because calloc of zero elements may return NULL
    // and would look like a failure. The zeroed memory also starts each group as not visited.
    auto *arr = static_cast<groupInfo *>(calloc(sec->itemNum > 0 ? sec->itemNum : 1, sizeof(groupInfo)));
    if (!arr) {
        LiC_logStepFailed(fn, "calloc");
        return -1;
    }
    int n = 0;
    for (listEntry *p = sec->lineList->forw; p != sec->lineList; p = p->forw) {
        auto *line = static_cast<lineEntry *>(p);
        if (line->name != LINE_ITEM) continue;
        // Tested before the write, so the array cannot overflow: with itemNum 3 the fourth item
        // line ends here. Too few lines are refused after the loop, since LiC_orderGroup later
        // pairs keys with item lines by position.
        if (n >= sec->itemNum) {
            vq_syslog(LOG_ERR, "actual item num more than item num<%d> saved in section", sec->itemNum);
            LiC_freeGroupInfoArray(arr, n);
            return -1;
        }
        if (!(arr[n].itemKey = strdup(line->data ? static_cast<char *>(line->data) : ""))) {
            LiC_logStepFailed(fn, "putstr_");
            LiC_freeGroupInfoArray(arr, n);
            return -1;
        }
        n++;
    }
    if (n < sec->itemNum) {
        vq_syslog(LOG_ERR, "actual item num less than item num<%d> saved in section", sec->itemNum);
        LiC_freeGroupInfoArray(arr, n);
        return -1;
    }
    *groups = arr;
    *len = n;
    return 0;
}

int LiC_getIndexOfGroup(const struct groupInfo *groups, int len, const char *itemKey) {
    if (!groups || !itemKey) return -1;
    for (int i = 0; i < len; i++)
        if (groups[i].itemKey == itemKey || (groups[i].itemKey && strcmp(groups[i].itemKey, itemKey) == 0))
            return i;
    return -1;
}

int LiC_moveBackToFront(struct groupInfo *groups, int len, int front, int back) {
    if (!groups || front < 0 || front >= back || back >= len) return -1;
    // The key pointer and the visited mark travel together. With A B C D, front 1 and back 3, D is
    // saved, B and C shift one place, and the result is A D B C.
    groupInfo moved = groups[back];
    memmove(&groups[front + 1], &groups[front], (back - front) * sizeof(groupInfo));
    groups[front] = moved;
    return 0;
}

// Walks from first up to but not including end, so a caller can pass a whole list with its head as
// end, or one entry with its successor. A named group that stands behind the group at index is
// moved directly in front of it and then ordered by its own stored members. Example: in A B C, A
// gets C, and C uses B. C moves first (C A B), then B (B C A).
int LiC_orderMember(struct listEntry *first, struct listEntry *end, struct groupInfo *groups, int len,
                    int index, const char *sectionName, int checkOnly) {
    static const char fn[] = "LiC_orderMember";
    if (!groups || !sectionName || index < 0 || index >= len) return -1;
    const char *groupKey = groups[index].itemKey;  // moves with its element
    bool hostGroups = strcasecmp(sectionName, "HostGroup") == 0;
    for (listEntry *p = first; p && p != end; p = p->forw) {
        auto *e = static_cast<itemInfoEntry *>(p);
        // A nested group (a member with a bracketed suffix such as
        // admin[full]) names no group of the section.
        if (LiC_isValidItemInfoEntry(e) != 0 || e->multiValue || !e->data) continue;
        const char *member = static_cast<const char *>(e->data);
        if (strlen(member) + strlen(sectionName) + 1 > LIC_NAME_BUF_SIZE) {
            if (!checkOnly) vq_syslog(LOG_ERR, "%s: name<%s@%s> too long", fn, member, sectionName);
            return -1;
        }
        // LiC_orderGroup runs its '~' removal on the requested value only; values stored in items
        // come here as they stand. "~hg1" must be looked up as "hg1@HostGroup".
        if (hostGroups && member[0] == '~') member++;
        std::string memberKey = std::string(member) + "@" + sectionName;
        if (!elementOf(memberKey.c_str())) continue;  // a user, a host or a keyword
        // Both indexes are looked up for each member, because an earlier move or its recursion has
        // shifted the group. Equal indexes mean the group names itself, and a smaller mi means the
        // member is already in front; neither case needs a move.
        int gi = LiC_getIndexOfGroup(groups, len, groupKey);
        int mi = LiC_getIndexOfGroup(groups, len, memberKey.c_str());
        if (mi < 0) {
            if (!checkOnly) vq_syslog(LOG_WARNING, "%s: group<%s> not in the same section", fn, member);
            continue;
        }
        if (gi < mi) {
            LiC_moveBackToFront(groups, len, gi, mi);
            if (LiC_reOrderGroup(groups, len, gi, sectionName, nullptr, checkOnly) != 0) {
                if (!checkOnly) LiC_logStepFailed(fn, "LiC_reOrderGroup");
                return -1;
            }
        }
    }
    return 0;
}

// With newValue the members come from that text, parsed into a temporary list; without it they
// come from the values stored in the item. LiC_orderGroup uses the first form for the requested
// group, LiC_orderMember the second for the groups reached from it.
int LiC_reOrderGroup(struct groupInfo *groups, int len, int index, const char *sectionName,
                     const char *newValue, int checkOnly) {
    static const char fn[] = "LiC_reOrderGroup";
    if (!groups || !sectionName || index < 0 || index >= len) return -1;
    const char *key = groups[index].itemKey;
    hashTable *table = LiC_getItemTable();
    hashEnt *ent = table ? h_getEnt_(table, key) : nullptr;
    if (!ent) {
        if (!checkOnly) vq_syslog(LOG_ERR, "%s: group named <%s> not found", fn, key);
        return -1;
    }
    auto *item = static_cast<itemElement *>(ent->hData);
    if (!item) {
        if (!checkOnly) vq_syslog(LOG_ERR, "%s: invalid hEntPtr", fn);
        return -1;
    }
    // The mark stays set for the whole run. A finished group already stands in front and is not
    // moved again, so only a group still being ordered can come back here. If A gets B and B uses
    // A, B moves before A, then A before B, and the second call for A stops here.
    if (groups[index].visited) {
        if (!checkOnly) vq_syslog(LOG_ERR, "%s: group<%s> is in a ring", fn, key);
        return -1;
    }
    groups[index].visited = 1;
    int rc = 0;
    if (newValue) {
        namedList *values = LiC_createBracketValue(item->section, newValue);
        if (!values) return -1;  // nothing can be ordered without the members
        rc = LiC_orderMember(values->forw, values, groups, len, index, sectionName, checkOnly);
        listDestroy(values, LiC_freeItemInfoEntry);
    } else if (item->itemInfoList) {
        namedList *list = item->itemInfoList;
        for (listEntry *p = list->forw; p != list && rc == 0; p = p->forw) {
            auto *e = static_cast<itemInfoEntry *>(p);
            if (e->name != INFO_VALUE || !isGroupKey(e->titleName)) continue;
            // Members handled in earlier rounds may have pushed this group back, so the index
            // parameter can be out of date by now.
            int gi = LiC_getIndexOfGroup(groups, len, key);
            if (e->multiValue) {
                auto *sub = static_cast<namedList *>(e->data);
                rc = LiC_orderMember(sub->forw, sub, groups, len, gi, sectionName, checkOnly);
            } else {
                rc = LiC_orderMember(p, p->forw, groups, len, gi, sectionName, checkOnly);
            }
        }
    }
    if (rc != 0) {
        if (!checkOnly) LiC_logStepFailed(fn, "LiC_orderMember");
        return -1;
    }
    return 0;
}

int LiC_orderGroup(const char *groupName, const char *newValue, int objectType, int checkOnly) {
    static const char fn[] = "LiC_orderGroup";
    const char *sectionName = LiC_getObjectTypeString(objectType);
    operationEntry *op = LiC_getObjectConf(objectType);
    if (!sectionName || !op) {
        vq_syslog(LOG_ERR, "%s: object type <%d> of liveReq is wrong", fn, objectType);
        return -1;
    }
    if (!groupName || !newValue) return -1;
    std::string groupKey = std::string(groupName) + "@" + sectionName;
    itemElement *item = LiC_findItem(objectType, groupName);
    if (!item || !item->section) {
        if (!checkOnly) vq_syslog(LOG_ERR, "%s: invalid hEntPtr", fn);
        return -1;
    }
    groupInfo *groups = nullptr;
    int len = 0;
    if (LiC_initGroupInfo(&groups, &len, item->section) != 0) {
        LiC_logStepFailed(fn, "LiC_initGroupInfo");
        return -1;
    }
    int before = LiC_getIndexOfGroup(groups, len, groupKey.c_str());
    std::string value(newValue);
    LiC_eraseCharInStr(value.data(), '~');
    if (LiC_reOrderGroup(groups, len, before, sectionName, value.c_str(), checkOnly) != 0) {
        if (!checkOnly) LiC_logStepFailed(fn, "LiC_reOrderGroup");
        LiC_freeGroupInfoArray(groups, len);
        return -1;
    }
    int after = LiC_getIndexOfGroup(groups, len, groupKey.c_str());
    // Each move brings a group from behind this one to the front of it and raises its index by
    // one. An unchanged index therefore means an unchanged order, and a time-based file is refused
    // only when something would really move.
    if (after != before && LiC_getTimebaseFlag(op->fileId)) {
        if (objectType == LIVECONF_OBJ_HOSTGROUP) {
            LiC_setPersistFail(12, nullptr);
            vq_syslog(LOG_ERR,
                      "%s: hostgroup need to be reordered to handle the request but vqb.hosts file with "
                      "time-based configuration does not support reorder.",
                      fn);
        } else {
            LiC_setPersistFail(11, nullptr);
            vq_syslog(LOG_ERR,
                      "%s: usergroup need to be reordered to handle the request but vqb.users file with "
                      "time-based configuration does not support reorder.",
                      fn);
        }
        LiC_freeGroupInfoArray(groups, len);
        return -1;
    }
    if (checkOnly || after == before) {
        LiC_freeGroupInfoArray(groups, len);
        return 0;
    }
    // The k-th item line of the section takes the k-th key of the new order.
    hashTable *table = LiC_getItemTable();
    int k = 0;
    for (listEntry *p = item->section->lineList->forw; p != item->section->lineList && k < len; p = p->forw) {
        auto *line = static_cast<lineEntry *>(p);
        if (line->name != LINE_ITEM) continue;
        // The key's ownership passes from the array to the line entry; clearing itemKey keeps
        // LiC_freeGroupInfoArray from freeing it. The item must then point to its new line, or
        // later edits through the item would reach another group's line.
        free(line->data);
        line->data = groups[k].itemKey;
        groups[k].itemKey = nullptr;
        if (hashEnt *ent = h_getEnt_(table, static_cast<char *>(line->data)))
            if (ent->hData) static_cast<itemElement *>(ent->hData)->lineEntry = line;
        k++;
    }
    LiC_freeGroupInfoArray(groups, len);
    return 0;
}

int LiC_checkOrderGroup(const char *groupName, const char *newValue, char kind) {
    if (kind == 'U') return LiC_orderGroup(groupName, newValue, LIVECONF_OBJ_USERGROUP, 1);
    if (kind == 'H') return LiC_orderGroup(groupName, newValue, LIVECONF_OBJ_HOSTGROUP, 1);
    return -1;
}
