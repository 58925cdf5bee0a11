#include "batchconf/liveconf/key_update.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "batchconf/liveconf/default_values.h"
#include "batchconf/liveconf/edit_text_guard.h"
#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/group_order.h"
#include "batchconf/liveconf/item_lookup.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/member_edit.h"
#include "batchconf/liveconf/model_parts.h"
#include "batchconf/liveconf/persist_state.h"
#include "batchconf/liveconf/value_layout.h"

namespace {

itemInfoEntry *info(listEntry *p) { return static_cast<itemInfoEntry *>(p); }
bool isValue(listEntry *p) { return info(p)->name == INFO_WORD || info(p)->name == INFO_VALUE; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\b' || c == '\f'; }

// Inserts a tab and then a new entry of the kind after the given entry;
// the new entry, or NULL with nothing inserted.
itemInfoEntry *insertAfterTab(namedList *list, listEntry *after, int kind, const char *text) {
    itemInfoEntry *tab = LiC_putTempItemEntry(INFO_BLANK, "\t", nullptr);
    itemInfoEntry *entry = LiC_putTempItemEntry(kind, text, nullptr);
    if (!tab || !entry) {
        LiC_freeItemInfoEntry(tab);
        LiC_freeItemInfoEntry(entry);
        return nullptr;
    }
    listInsertEntryAfter(list, after, tab);
    listInsertEntryAfter(list, tab, entry);
    return entry;
}

// Lays out a key that was just added, on one line.
void layOutNewKey(itemElement *item, const char *key) {
    itemInfoEntry *first = nullptr, *last = nullptr;
    if (LiC_findEntryFromItem(item, key, &first, &last) != 0) return;
    bool fairShare = strcmp(key, "FAIRSHARE") == 0;
    if ((item->section->format == 'V' && first->multiValue) || (fairShare && first->multiValue))
        LiC_adjustItemInfoList(static_cast<namedList *>(first->data), nullptr, nullptr, 0, 0);
    else
        LiC_adjustItemInfoList(item->itemInfoList, first, last->forw, 0, 0);
}

int addHorizontalKey(itemElement *item, const char *key, const char *value) {
    static const char fn[] = "LiC_addNewKeyToSection";
    std::string line =
        std::string(key) + "=" + (strcmp(key, "FAIRSHARE") == 0 ? "USER_SHARES" : "") + value + "\n";
    namedList *pair = listCreate("new key-value pair");
    if (!pair) {
        LiC_logStepFailed(fn, "listCreate");
        return -1;
    }
    if (LiC_fillListWithOneItem(line.c_str(), pair, item->section, 0, nullptr) != 0) {
        LiC_logStepFailed(fn, "LiC_fillListWithOneItem");
        listDestroy(pair, LiC_freeItemInfoEntry);
        return -1;
    }
    namedList *list = item->itemInfoList;
    listEntry *after = list->back;
    if (LiC_hasOutOfTimeKey(list, key) == 1) {
        if (itemInfoEntry *top = LiC_findTopPos4AttrPair(list))
            after = top;
        else
            vq_syslog(LOG_DEBUG,
                      "%s: Cannot find top position for new pair <%s> in this item. Put it in the rear.", fn,
                      line.c_str());
    }
    if (list->forw == list)
        listLinkTogether(list, pair);
    else
        listInsertListAfter(list, after, pair);
    listDestroy(pair, LiC_freeItemInfoEntry);
    return 0;
}

int addVerticalColumn(itemElement *item, const char *key, const char *value) {
    static const char fn[] = "LiC_addNewKeyToSection";
    section *sec = item->section;
    hashTable *table = LiC_getItemTable();
    if (!sec->titleList || !sec->lineList || !table) return -1;
    listEntry *lastTitle = nullptr;
    for (listEntry *p = sec->titleList->forw; p != sec->titleList; p = p->forw)
        if (info(p)->name == INFO_WORD) lastTitle = p;
    if (!lastTitle) lastTitle = sec->titleList;
    if (!insertAfterTab(sec->titleList, lastTitle, INFO_WORD, key)) {
        LiC_logStepFailed(fn, "LiC_putTempItemEntry");
        return -1;
    }
    sec->titleNum++;
    bool bracket = LiC_needBracket(value) == 0;
    for (listEntry *p = sec->lineList->forw; p != sec->lineList; p = p->forw) {
        auto *line = static_cast<lineEntry *>(p);
        if (line->name == LINE_TITLE) {
            char *text = LiC_getStringFromItemInfoList(sec->titleList);
            if (!text) {
                LiC_logStepFailed(fn, "LiC_getStringFromItemInfoList");
                return -1;
            }
            free(line->data);
            line->data = text;
            continue;
        }
        if (line->name != LINE_ITEM) continue;
        if (!line->data) {
            vq_syslog(LOG_ERR, "%s: lineEntry->data null", fn);
            return -1;
        }
        hashEnt *ent = h_getEnt_(table, static_cast<char *>(line->data));
        if (!ent) {
            vq_syslog(LOG_ERR, "%s: can't find the <%s>", fn, static_cast<char *>(line->data));
            return -1;
        }
        auto *row = static_cast<itemElement *>(ent->hData);
        if (!row) {
            vq_syslog(LOG_ERR, "%s: inValid hEntPtr", fn);
            return -1;
        }
        listEntry *lastValue = nullptr;
        for (listEntry *q = row->itemInfoList->forw; q != row->itemInfoList; q = q->forw)
            if (info(q)->name == INFO_VALUE) lastValue = q;
        if (!lastValue) {
            vq_syslog(LOG_ERR, "%s: not valid value", fn);
            return -1;
        }
        itemInfoEntry *cell = insertAfterTab(row->itemInfoList, lastValue, INFO_VALUE, nullptr);
        if (!cell || !(cell->titleName = strdup(key))) {
            LiC_logStepFailed(fn, "LiC_putTempItemEntry");
            return -1;
        }
        int rc = 0;
        if (row != item) {
            rc = LiC_set2DefaultValue(sec, cell, key);
        } else if (bracket) {
            namedList *group = LiC_createBracketValue(sec, value);
            cell->multiValue = group ? 1 : 0;
            cell->data = group;
            rc = group ? 0 : -1;
        } else {
            std::string copy(value);
            cell->data = strdup(LiC_trim(copy.data()));
            rc = cell->data ? 0 : -1;
        }
        if (rc != 0) {
            LiC_logStepFailed(fn, "LiC_set2DefaultValue");
            return -1;
        }
    }
    return 0;
}

}  // namespace

int LiC_isNameKey(const char *key) { return key && strstr(key, "NAME") ? 0 : -1; }

int LiC_needBracket(const char *value) {
    if (!value) return -1;
    const char *s = value;
    while (*s && isBlank(*s)) s++;
    const char *e = s + strlen(s);
    while (e > s && isBlank(e[-1])) e--;
    for (const char *p = s; p < e; p++)
        if (isBlank(*p) || *p == '[') return 0;
    return -1;
}

int LiC_hasOutOfTimeKey(struct namedList *infoList, const char *key) {
    if (!infoList || !key || !*key) return 0;
    for (listEntry *p = infoList->forw; p != infoList; p = p->forw) {
        itemInfoEntry *e = info(p);
        if (e->name != INFO_COMMENT || e->multiValue || !e->data) continue;
        const char *t = static_cast<char *>(e->data);
        if (!strstr(t, key)) continue;
        while (*t && (isBlank(*t) || *t == '\\' || *t == '\n')) t++;
        if (*t != '#') return 1;
    }
    return 0;
}

struct itemInfoEntry *LiC_findTopPos4AttrPair(struct namedList *infoList) {
    if (!infoList) return nullptr;
    bool afterName = false;
    for (listEntry *p = infoList->forw; p != infoList; p = p->forw) {
        itemInfoEntry *e = info(p);
        if (!afterName) {
            afterName = e->name == INFO_KEY && !e->multiValue && e->data &&
                        strstr(static_cast<char *>(e->data), "NAME");
            continue;
        }
        if (e->name != INFO_NEWLINE) continue;
        bool continued = false;
        for (listEntry *q = p->back; q != infoList && !continued; q = q->back) {
            if (info(q)->name == INFO_NEWLINE) break;
            continued = info(q)->name == INFO_CONTINUE;
            if (q == infoList->forw) break;
        }
        if (!continued) return e;
    }
    return nullptr;
}

int LiC_addNewKeyToSection(struct itemElement *item, const char *key, const char *value) {
    static const char fn[] = "LiC_addNewKeyToSection";
    if (!item || !item->section || !key || !value) {
        vq_syslog(LOG_ERR, "%s: null pItem, key or value", fn);
        return -1;
    }
    if (!*value) return 0;
    // The key becomes a title or the start of a line: it must not change the
    // layout of the file.
    if (LiC_checkPlainWord(key) != 0) {
        vq_syslog(LOG_ERR, "%s: invalid key <%.64s>", fn, key);
        return -1;
    }
    switch (item->section->format) {
        case 'H':
            return addHorizontalKey(item, key, value);
        case 'V':
            return addVerticalColumn(item, key, value);
        default:
            vq_syslog(LOG_ERR, "%s: wrong section type <%c>", fn, item->section->format);
            return -1;
    }
}

int LiC_updateOneKeyInItem(struct itemElement *item, const char *key, const char *value) {
    static const char fn[] = "LiC_updateOneKeyInItem";
    if (!item || !key || !value || !item->section || !item->itemInfoList) return 0;
    section *sec = item->section;
    bool fairShare = strcmp(key, "FAIRSHARE") == 0;
    std::string copy(value);
    std::string val = LiC_trim(copy.data());
    if (val.empty()) {
        if (sec->format == 'H' && !fairShare) {
            if (!sec->name || strcmp(sec->name, "Limit") != 0) {
                LiC_delKeyInHSection(item->itemInfoList, key);
                return 0;
            }
            val = "-";
        } else if (sec->format != 'H') {
            val = "-";
        }
    }
    if (fairShare) val = "[" + val + "]";
    itemInfoEntry *first = nullptr, *last = nullptr;
    if (LiC_findEntryFromItem(item, key, &first, &last) != 0) {
        if (LiC_addNewKeyToSection(item, key, val.c_str()) != 0) {
            LiC_logStepFailed(fn, "LiC_addNewKeyToSection");
            return -1;
        }
        layOutNewKey(item, key);
        return 0;
    }
    namedList *list = item->itemInfoList;
    int popular, start;
    if (LiC_canEntryBeInserted(key, first) == 0) {
        auto *sub = static_cast<namedList *>(first->data);
        popular = LiC_calcPopularNumber(sub->forw, sub->back);
        start = LiC_calcStartPoint(sub->forw, sub->back);
    } else {
        popular = LiC_calcPopularNumber(first, last->forw);
        start = LiC_calcStartPoint(first, last->forw);
    }
    if (popular < 0) popular = 0;
    namedList *values = LiC_createBracketValue(sec, val.c_str());
    if (!values) {
        LiC_logStepFailed(fn, "LiC_createBracketValue");
        return -1;
    }
    if (sec->format == 'H') {
        listEntry *at = first->back;
        LiC_delEntry(list, first, last->forw, LiC_freeItemInfoEntry);
        listEntry *newFirst = nullptr, *newLast = nullptr;
        while (true) {
            itemInfoEntry *tok = LiC_putTempItemEntry(INFO_VALUE, nullptr, nullptr);
            if (!tok) {
                listDestroy(values, LiC_freeItemInfoEntry);
                return -1;
            }
            if (LiC_getFirstValidValue(tok, values) != 0) {
                LiC_freeItemInfoEntry(tok);
                break;
            }
            bool sameKind =
                at != list && isValue(at) && (info(at)->multiValue != 0) == (tok->multiValue != 0);
            if (sameKind) {
                itemInfoEntry *blank = LiC_putTempItemEntry(INFO_BLANK, " ", nullptr);
                if (!blank) {
                    LiC_freeItemInfoEntry(tok);
                    listDestroy(values, LiC_freeItemInfoEntry);
                    return -1;
                }
                listInsertEntryAfter(list, at, blank);
                at = blank;
            }
            listInsertEntryAfter(list, at, tok);
            at = tok;
            if (!newFirst) newFirst = tok;
            newLast = tok;
        }
        listDestroy(values, LiC_freeItemInfoEntry);
        if (!newFirst) return 0;
        if (strcasecmp(key, "FAIRSHARE") == 0 && info(newFirst)->multiValue)
            LiC_adjustItemInfoList(static_cast<namedList *>(info(newFirst)->data), nullptr, nullptr, popular,
                                   start);
        else
            LiC_adjustItemInfoList(list, newFirst, newLast->forw, popular, start);
        return 0;
    }
    // A column value made of a word and the group joined to it (host[1-2])
    // is replaced whole: its later tokens go.
    if (last != first) LiC_delEntry(list, first->forw, last->forw, LiC_freeItemInfoEntry);
    if (LiC_needBracket(val.c_str()) != 0) {
        int rc = LiC_getFirstValidValue(first, values);
        listDestroy(values, LiC_freeItemInfoEntry);
        if (rc != 0) {
            LiC_logStepFailed(fn, "LiC_getFirstValidValue");
            return -1;
        }
        return 0;
    }
    LiC_releaseItemInfoData(first);
    first->data = values;
    first->multiValue = 1;
    LiC_adjustItemInfoList(values, nullptr, nullptr, 0, 0);
    return 0;
}

int LiC_update(struct confKeyEnt *keyList, const liveConfRequest *req) {
    static const char fn[] = "LiC_Update";
    if (!keyList || !req) {
        vq_syslog(LOG_ERR, "%s: null keylist or liveReq", fn);
        return -1;
    }
    itemElement *item = LiC_findItem(req->object_type, req->identity);
    if (!item) {
        LiC_logStepFailed(fn, "LiC_findItem");
        return -1;
    }
    if (!keyList[0].key) {
        vq_syslog(LOG_ERR, "%s: nothing in keylist", fn);
        return -1;
    }
    bool failed = false;
    for (confKeyEnt *k = keyList; k->key; k++) {
        if (LiC_isNameKey(k->key) == 0 || !k->val) continue;
        if ((strcmp(k->key, "GROUP_MEMBER") == 0 || strcmp(k->key, "GROUP_ADMIN") == 0 ||
             strcmp(k->key, "ADMIN") == 0) &&
            LiC_orderGroup(req->identity, k->val, req->object_type, 0) != 0) {
            LiC_logStepFailed(fn, "LiC_orderGroup");
            return -1;
        }
        // A key that cannot be written leaves the file behind the daemon's
        // configuration: the other keys are still written, and the request
        // fails so that it is recorded as failed and persistence stops.
        if (LiC_updateOneKeyInItem(item, k->key, k->val) != 0) {
            LiC_logStepFailed(fn, "LiC_updateOneKeyInItem");
            failed = true;
        }
    }
    return failed ? -1 : 0;
}
