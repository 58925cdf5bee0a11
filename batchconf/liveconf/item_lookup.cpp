#include "batchconf/liveconf/item_lookup.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hosts/name_service.h"
#include "base/runtime/log.h"
#include "batchconf/liveconf/attr_compare.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/item_values.h"

int LiC_OnlyParenthesesValue = 0;

namespace {

itemInfoEntry *info(listEntry *p) { return static_cast<itemInfoEntry *>(p); }

const char *text(const itemInfoEntry *e) {
    return e->multiValue ? nullptr : static_cast<const char *>(e->data);
}

bool isValue(const itemInfoEntry *e) { return e->name == INFO_WORD || e->name == INFO_VALUE; }

bool isBlankOrBreak(char c) {
    return c == ' ' || c == '\t' || c == '\b' || c == '\f' || c == '\\' || c == '\n';
}

// The official name of a host in buf (NS_HOSTNAME_AREA bytes), or the name
// as given when it does not resolve.
std::string officialHost(const char *fn, const char *name) {
    char buf[NS_HOSTNAME_AREA];
    if (ns_getHostNameByName_(name, buf, sizeof(buf))) return buf;
    LiC_liveDebug("%s: can not get official name for host <%s>", fn, name);
    return name;
}

// Titles of the section's title line that the key list sets to a value.
int scoreSection(const section *sec, const confKeyEnt *keyList) {
    int score = 0;
    for (const confKeyEnt *k = keyList; k->key; k++) {
        if (!k->val || !*k->val || !sec->titleList) continue;
        for (listEntry *p = sec->titleList->forw; p != sec->titleList; p = p->forw)
            if (info(p)->name == INFO_WORD && text(info(p)) && strcmp(text(info(p)), k->key) == 0) {
                score++;
                break;
            }
    }
    return score;
}

}  // namespace

int LiC_getKeyID4Section(const char *name, const char *sectionName, char *buf) {
    if (!name || !sectionName || !buf) return -1;
    std::string id = strcmp(sectionName, "Host") == 0 ? officialHost("LiC_getKeyID4Section", name) : name;
    if (id.size() >= LIC_NAME_BUF_SIZE) return -1;
    memcpy(buf, id.c_str(), id.size() + 1);
    return 0;
}

struct hashEnt *LiC_findEntryFromHashTbl(int kind, const char *name) {
    hashTable *table = LiC_getItemTable();
    const char *sectionName = LiC_getObjectTypeString(kind);
    if (!name || !table || !sectionName) return nullptr;
    std::string id = kind == LIVECONF_OBJ_HOST ? officialHost("LiC_findEntryFromHashTbl", name) : name;
    std::string key = id + "@" + sectionName;
    return h_getEnt_(table, key.c_str());
}

struct itemElement *LiC_findItem(int kind, const char *name) {
    hashEnt *ent = LiC_findEntryFromHashTbl(kind, name);
    return ent ? static_cast<itemElement *>(ent->hData) : nullptr;
}

struct lineEntry *LiC_findFirstSection(struct namedList *lineList) {
    if (!lineList) return nullptr;
    for (listEntry *p = lineList->forw; p != lineList; p = p->forw)
        if (static_cast<lineEntry *>(p)->name == LINE_SECTION) return static_cast<lineEntry *>(p);
    return nullptr;
}

struct section *LiC_findMatchSection(const char *itemKey, struct listEntry *first, struct listEntry *stop,
                                     const char *sectionName, struct confKeyEnt *keyList) {
    if (!stop || !first || !sectionName || !keyList) return nullptr;
    hashTable *table = LiC_getItemTable();
    if (itemKey && table)
        if (hashEnt *ent = h_getEnt_(table, itemKey); ent && ent->hData)
            return static_cast<itemElement *>(ent->hData)->section;
    if (first == stop) return nullptr;
    bool userGroup = strcmp(sectionName, "UserGroup") == 0;
    section *best = nullptr;
    int bestScore = -1;
    for (listEntry *p = stop->back;; p = p->back) {
        auto *line = static_cast<lineEntry *>(p);
        auto *sec = line->name == LINE_SECTION ? static_cast<section *>(line->data) : nullptr;
        if (sec && sec->format == 'V' && sec->name && strcasecmp(sec->name, sectionName) == 0) {
            if (userGroup) return sec;
            int score = scoreSection(sec, keyList);
            if (!best || score > bestScore || (score == bestScore && sec->titleNum < best->titleNum)) {
                best = sec;
                bestScore = score;
            }
        }
        if (p == first) break;
    }
    return best;
}

int LiC_findEntryFromItem(struct itemElement *item, const char *key, struct itemInfoEntry **first,
                          struct itemInfoEntry **last) {
    static const char fn[] = "LiC_findEntryFromItem";
    if (first) *first = nullptr;
    if (last) *last = nullptr;
    if (!item || !key || !first || !last) {
        vq_syslog(LOG_ERR, "%s: null pItem, key, begin or end", fn);
        return -1;
    }
    if (!item->section || !item->itemInfoList) return -1;
    namedList *list = item->itemInfoList;
    char format = item->section->format;
    if (format == 'H') {
        bool fairShare = strcmp(key, "FAIRSHARE") == 0;
        bool collecting = false, seen = false, hasValue = false;
        itemInfoEntry *fbFirst = nullptr, *fbLast = nullptr;
        for (listEntry *p = list->forw; p != list; p = p->forw) {
            itemInfoEntry *e = info(p);
            if (e->name == INFO_KEY) {
                collecting = false;
                if (text(e) && strcasecmp(text(e), key) == 0) {
                    if (seen && hasValue && *first) {
                        fbFirst = *first;
                        fbLast = *last;
                    }
                    seen = collecting = true;
                    hasValue = false;
                    *first = *last = nullptr;
                }
            } else if (collecting && e->name == INFO_VALUE) {
                hasValue = true;
                if (!*first) {
                    if (!fairShare || e->multiValue) *first = *last = e;
                } else {
                    *last = e;
                }
            }
        }
        if (!*first && fbFirst) {
            *first = fbFirst;
            *last = fbLast;
        }
    } else if (format == 'V') {
        for (listEntry *p = list->forw; p != list; p = p->forw) {
            itemInfoEntry *e = info(p);
            if (e->name != INFO_VALUE || !e->titleName || strcasecmp(e->titleName, key) != 0) continue;
            if (!*first) *first = e;
            *last = e;
        }
    } else {
        vq_syslog(LOG_ERR, "%s: section type <%d> is wrong", fn, format);
        return -1;
    }
    if (!*first) {
        *last = nullptr;
        LiC_liveDebug("%s: key named <%s> not found in item", fn, key);
        return -1;
    }
    return 0;
}

int LiC_isValidItemInfoEntry(struct itemInfoEntry *entry) { return !entry || isValue(entry) ? 0 : -1; }

int LiC_itemInfoEntryCmp(const char *keyWord, struct itemInfoEntry *first, struct itemInfoEntry *second,
                         struct listEntry *lo, struct listEntry *hi) {
    if (!first || !second || first->multiValue != second->multiValue) return -1;
    if (first->multiValue)
        return LiC_itemInfoListCmp(static_cast<namedList *>(first->data),
                                   static_cast<namedList *>(second->data));
    if (keyWord && strcmp(keyWord, "GROUP_MEMBER@HostGroup") == 0 && lo && hi) {
        auto groupValue = [](listEntry *p) { return isValue(info(p)) && info(p)->multiValue; };
        if ((first != lo && groupValue(first->back)) || (first->forw != hi && groupValue(first->forw)))
            return -1;
    }
    return LiC_attrDataCmp(keyWord, text(first), text(second));
}

int LiC_itemInfoListCmp(struct namedList *first, struct namedList *second) {
    if (!first && !second) return 0;
    if (!first || !second) return -1;
    char *a = LiC_getStringFromItemInfoList(first);
    char *b = LiC_getStringFromItemInfoList(second);
    int rc = 0;
    if (!a || !b) {
        rc = a == b ? 0 : -1;
    } else {
        const char *p = a, *q = b;
        while (*p && *q) {
            if (isBlankOrBreak(*p)) {
                p++;
                continue;
            }
            if (isBlankOrBreak(*q)) {
                q++;
                continue;
            }
            if (*p != *q) {
                rc = -1;
                break;
            }
            if (*p == ',') break;
            p++;
            q++;
        }
    }
    free(a);
    free(b);
    return rc;
}

struct itemInfoEntry *LiC_itemInfoEntryExist(const char *keyWord, struct listEntry *first,
                                             struct listEntry *stop, struct itemInfoEntry *wanted) {
    if (!first || !stop || !wanted) {
        vq_syslog(LOG_ERR, "%s: null begin, end or existItemInfoEntry", "LiC_itemInfoListExist");
        return nullptr;
    }
    if (!isValue(wanted)) return nullptr;
    for (listEntry *p = first; p != stop; p = p->forw) {
        if (!isValue(info(p))) continue;
        if (LiC_itemInfoEntryCmp(keyWord, info(p), wanted, first, stop) == 0) return info(p);
    }
    LiC_liveDebug("%s: item not found", "LiC_itemInfoListExist");
    return nullptr;
}

int LiC_itemExist(const liveConfRequest *req) {
    return req && LiC_findItem(req->object_type, req->identity) ? 0 : -1;
}

int LiC_getItemFormat(const char *name, int kind) {
    itemElement *item = LiC_findItem(kind, name);
    return item && item->section ? item->section->format : 0;
}

char *LiC_queryItemAttrValue(int kind, const char *name, const char *key) {
    LiC_OnlyParenthesesValue = 0;
    if (!name || !key) return nullptr;
    itemElement *item = LiC_findItem(kind, name);
    if (!item || !item->section) return nullptr;
    itemInfoEntry *first = nullptr, *last = nullptr;
    if (LiC_findEntryFromItem(item, key, &first, &last) != 0) return nullptr;
    if (strcmp(key, "FAIRSHARE") == 0) {
        // Take in the USER_SHARES word before the share list.
        for (listEntry *p = first; p != item->itemInfoList && info(p)->name != INFO_KEY; p = p->back)
            if (info(p)->name == INFO_VALUE) first = info(p);
    }
    char *all = LiC_getStringFromItemInfoEntry(first, last->forw);
    if (!all) return nullptr;
    int len = 0;
    const char *s = LiC_trimBracket(all, &len);
    char *result = nullptr;
    if (!s)
        LiC_OnlyParenthesesValue = 1;
    else
        result = strndup(s, len);
    free(all);
    return result;
}

int LiC_keyExistInItem(const liveConfRequest *req, const char *key) {
    itemElement *item = req ? LiC_findItem(req->object_type, req->identity) : nullptr;
    if (!item || !item->section) {
        vq_syslog(LOG_ERR, "%s: invalid hEntPtr", "LiC_keyExistInItem");
        return -1;
    }
    if (!key) return -1;
    bool horizontal = item->section->format == 'H';
    for (listEntry *p = item->itemInfoList->forw; p != item->itemInfoList; p = p->forw) {
        itemInfoEntry *e = info(p);
        if (horizontal && e->name == INFO_KEY && text(e) && strcmp(text(e), key) == 0) return 0;
        if (!horizontal && e->name == INFO_VALUE && e->titleName && strcmp(e->titleName, key) == 0) return 0;
    }
    return -1;
}
