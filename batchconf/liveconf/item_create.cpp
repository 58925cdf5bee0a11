#include "batchconf/liveconf/item_create.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "batchconf/liveconf/conf_mapping.h"
#include "batchconf/liveconf/default_values.h"
#include "batchconf/liveconf/edit_text_guard.h"
#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/item_lookup.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/key_update.h"
#include "batchconf/liveconf/model_parts.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/value_layout.h"

namespace {

bool isVerticalKind(int kind) {
    return kind == LIVECONF_OBJ_USER || kind == LIVECONF_OBJ_USERGROUP || kind == LIVECONF_OBJ_HOST ||
           kind == LIVECONF_OBJ_HOSTGROUP || kind == LIVECONF_OBJ_RESOURCEMAP;
}

// Places a new section's line entry in the file: before position (followed
// by an empty line), or at the end after an empty line.
int placeSection(namedList *fileLines, lineEntry *position, section *sec) {
    lineEntry *secLine = LiC_putTempLineEntry(LINE_SECTION, nullptr, nullptr);
    lineEntry *empty = LiC_putTempLineEntry(LINE_EMPTY, "\n", nullptr);
    if (!secLine || !empty) {
        free(secLine);
        LiC_freeLineEntry(empty);
        return -1;
    }
    secLine->data = sec;
    sec->sectionEntry = secLine;
    if (position) {
        listInsertEntryBefore(fileLines, position, secLine);
        listInsertEntryBefore(fileLines, position, empty);
    } else {
        listInsertEntryAtBack(fileLines, empty);
        listInsertEntryAtBack(fileLines, secLine);
    }
    return 0;
}

// A section of its own for the new object (vertical or horizontal).
int createSection(const char *fn, confKeyEnt *keyList, const char *sectionName, const char *itemKey,
                  char format, namedList *fileLines, lineEntry *position) {
    hashTable *table = LiC_getItemTable();
    section *sec = LiC_createTempSection(sectionName, format, nullptr, nullptr, 1, fileLines, nullptr);
    if (!sec) {
        LiC_logStepFailed(fn, "LiC_createTempSection");
        return -1;
    }
    int isNew = 0;
    hashEnt *ent = table ? h_addEnt_(table, itemKey, &isNew) : nullptr;
    if (!ent || !isNew) {
        LiC_freeSection(sec);
        LiC_logStepFailed(fn, "h_addEnt");
        return -1;
    }
    auto fail = [&](const char *what, namedList *infoList) {
        LiC_logStepFailed(fn, what);
        if (infoList) listDestroy(infoList, LiC_freeItemInfoEntry);
        h_rmEnt_(table, ent);
        LiC_freeSection(sec);
        return -1;
    };
    char *title = nullptr;
    namedList *infoList = LiC_createItemInfoFromKeyList(keyList, sec, &title);
    if (!infoList) return fail("LiC_createItemInfoFromKeyList", nullptr);
    LiC_adjustItemInfoList(infoList, nullptr, nullptr, 0, 0);
    lineEntry *itemLine = nullptr;
    namedList *lines = LiC_createEntireSectionLineList(sectionName, itemKey, title, &itemLine);
    free(title);
    if (!lines) return fail("LiC_createEntireSectionLineList", infoList);
    sec->lineList = lines;
    itemElement *el = LiC_createTempItem(sec, itemLine, infoList);
    if (!el) return fail("LiC_createTempItem", infoList);
    if (placeSection(fileLines, position, sec) != 0) {
        free(el);
        return fail("LiC_putTempLineEntry", infoList);
    }
    ent->hData = el;
    return 0;
}

// Whether a row carries a name of its own in the file: an item of a
// horizontal section always does (its NAME key); a vertical row does when
// its name column (the first whose title holds "NAME") has a value other
// than "-". The daemon's name hook names the rows that do not.
bool namedInFile(const itemElement *el) {
    if (!el->section || el->section->format != 'V') return true;
    if (!el->itemInfoList) return false;
    for (listEntry *p = el->itemInfoList->forw; p != el->itemInfoList; p = p->forw) {
        auto *e = static_cast<itemInfoEntry *>(p);
        if (e->name != INFO_VALUE || !e->titleName) continue;
        std::string title(e->titleName);
        for (char &c : title) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (title.find("NAME") == std::string::npos) continue;
        char *text = LiC_getStringFromItemInfoEntry(e, e->forw);
        int len = 0;
        const char *name = LiC_trimBracket(text, &len);
        bool own = name && !(len == 1 && *name == '-');
        free(text);
        return own;
    }
    return false;
}

}  // namespace

struct namedList *LiC_createEntireSectionLineList(const char *sectionName, const char *itemKey,
                                                  const char *titleLine, struct lineEntry **itemLine) {
    static const char fn[] = "LiC_createEntireSectionLineList";
    if (!sectionName || !itemKey || !itemLine) return nullptr;
    namedList *lines = listCreate("sectionLineList");
    if (!lines) {
        LiC_logStepFailed(fn, "listCreate");
        return nullptr;
    }
    std::string begin = std::string("Begin ") + sectionName + "\n";
    std::string end = std::string("End ") + sectionName + "\n";
    bool ok = LiC_putTempLineEntry(LINE_BEGIN, begin.c_str(), lines) &&
              (!titleLine || LiC_putTempLineEntry(LINE_TITLE, titleLine, lines)) &&
              (*itemLine = LiC_putTempLineEntry(LINE_ITEM, itemKey, lines)) &&
              LiC_putTempLineEntry(LINE_END, end.c_str(), lines);
    if (!ok) {
        LiC_logStepFailed(fn, "LiC_putTempLineEntry");
        listDestroy(lines, LiC_freeSectionLineEntry);
        *itemLine = nullptr;
        return nullptr;
    }
    return lines;
}

struct itemElement *LiC_createEmptyItemInSection(struct section *sec, const char *itemKey) {
    static const char fn[] = "LiC_CreateEmptyItemInSection";
    hashTable *table = LiC_getItemTable();
    if (!sec || !itemKey || sec->format != 'V' || !sec->lineList || !table) return nullptr;
    listEntry *after = sec->lineList;  // the list itself: the start
    for (listEntry *p = sec->lineList->back; p != sec->lineList; p = p->back) {
        int kind = static_cast<lineEntry *>(p)->name;
        if (kind == LINE_ITEM || kind == LINE_TITLE || kind == LINE_COMMENT) {
            after = p;
            break;
        }
    }
    namedList *infoList = listCreate("itemInfoList");
    if (!infoList) {
        LiC_logStepFailed(fn, "listCreate");
        return nullptr;
    }
    auto fail = [&](const char *what) -> itemElement * {
        LiC_logStepFailed(fn, what);
        listDestroy(infoList, LiC_freeItemInfoEntry);
        return nullptr;
    };
    bool firstColumn = true;
    if (sec->titleList)
        for (listEntry *p = sec->titleList->forw; p != sec->titleList; p = p->forw) {
            auto *t = static_cast<itemInfoEntry *>(p);
            if (t->name != INFO_WORD || t->multiValue || !t->data) continue;
            if (!firstColumn && !LiC_putTempItemEntry(INFO_BLANK, "\t", infoList))
                return fail("LiC_putTempItemEntry");
            firstColumn = false;
            itemInfoEntry *cell = LiC_putTempItemEntry(INFO_VALUE, nullptr, infoList);
            if (!cell || !(cell->titleName = strdup(static_cast<char *>(t->data)))) return fail("putstr_");
            if (LiC_set2DefaultValue(sec, cell, static_cast<char *>(t->data)) != 0)
                return fail("LiC_set2DefaultValue");
        }
    if (!LiC_putTempItemEntry(INFO_NEWLINE, "\n", infoList)) return fail("LiC_putTempItemEntry");
    lineEntry *oldLine = nullptr;
    hashEnt *ent = h_getEnt_(table, itemKey);
    if (ent && ent->hData) {
        auto *old = static_cast<itemElement *>(ent->hData);
        oldLine = old->lineEntry;
        LiC_freeItemInTable(old);
        ent->hData = nullptr;
    }
    lineEntry *line = oldLine;
    if (!line) {
        if (!(line = LiC_putTempLineEntry(LINE_ITEM, itemKey, nullptr))) return fail("LiC_putTempLineEntry");
    }
    itemElement *el = LiC_createTempItem(sec, line, infoList);
    if (!el) {
        if (!oldLine) LiC_freeSectionLineEntry(line);
        return fail("calloc");
    }
    if (!ent) {
        int isNew = 0;
        if (!(ent = h_addEnt_(table, itemKey, &isNew))) {
            free(el);
            if (!oldLine) LiC_freeSectionLineEntry(line);
            return fail("h_addEnt");
        }
    }
    ent->hData = el;
    if (!oldLine) {
        listInsertEntryAfter(sec->lineList, after, line);
        sec->itemNum++;
    }
    return el;
}

int LiC_create(struct confKeyEnt *keyList, const liveConfRequest *req, char format) {
    static const char fn[] = "LiC_create";
    if (!keyList || !req) {
        vq_syslog(LOG_ERR, "%s: null keyList or liveReq", fn);
        return -1;
    }
    int kind = req->object_type;
    const char *sectionName = LiC_getObjectTypeString(kind);
    operationEntry *op = sectionName ? LiC_getObjectConf(kind) : nullptr;
    if (!sectionName || !op) {
        vq_syslog(LOG_ERR, "%s: object type <%d> of liveReq is wrong", fn, kind);
        return -1;
    }
    if (!req->identity || strlen(req->identity) + strlen(sectionName) + 2 > LIC_NAME_BUF_SIZE) return -1;
    // The new object's name is written as a word of its own.
    if (LiC_checkPlainWord(req->identity) != 0) {
        vq_syslog(LOG_ERR, "%s: invalid name <%.64s>", fn, req->identity);
        return -1;
    }
    for (confKeyEnt *k = keyList; k->key; k++)
        if (k->val && *k->val && LiC_checkPlainWord(k->key) != 0) {
            vq_syslog(LOG_ERR, "%s: invalid key <%.64s>", fn, k->key);
            return -1;
        }
    char keyId[LIC_NAME_BUF_SIZE];
    if (LiC_getKeyID4Section(req->identity, sectionName, keyId) != 0) return -1;
    std::string itemKey = std::string(keyId) + "@" + sectionName;
    char fmt = isVerticalKind(kind) ? 'V' : 'H';
    if (format == 'V' || format == 'H') fmt = format;
    namedList *fileLines = LiC_getFileLineList(op->fileId);
    if (!fileLines) {
        vq_syslog(LOG_ERR, "%s: fileidentity <%d> is wrong", fn, op->fileId);
        return -1;
    }
    lineEntry *position = nullptr;
    if (fmt == 'V') {
        listEntry *first = fileLines->forw, *stop = fileLines;
        if (kind == LIVECONF_OBJ_USERGROUP) {
            if (itemElement *user = LiC_findItem(LIVECONF_OBJ_USER, req->identity); user && user->section) {
                stop = user->section->sectionEntry;
                position = user->section->sectionEntry;
            }
        } else if (kind == LIVECONF_OBJ_USER) {
            if (itemElement *group = LiC_findItem(LIVECONF_OBJ_USERGROUP, req->identity);
                group && group->section)
                first = group->section->sectionEntry;
        }
        if (section *sec = LiC_findMatchSection(itemKey.c_str(), first, stop, sectionName, keyList)) {
            itemElement *el = LiC_createEmptyItemInSection(sec, itemKey.c_str());
            if (!el) {
                LiC_logStepFailed(fn, "LiC_createEmptyItemInSection");
                return -1;
            }
            for (confKeyEnt *k = keyList; k->key; k++)
                if (LiC_updateOneKeyInItem(el, k->key, k->val) != 0) {
                    LiC_logStepFailed(fn, "LiC_updateOneKeyInItem");
                    return -1;
                }
            return 0;
        }
    }
    if (kind == LIVECONF_OBJ_USERGROUP && !position) position = LiC_findFirstSection(fileLines);
    return createSection(fn, keyList, sectionName, itemKey.c_str(), fmt, fileLines, position);
}

int LiC_delete(struct confKeyEnt *, const liveConfRequest *req) {
    static const char fn[] = "LiC_Delete";
    if (!req) {
        vq_syslog(LOG_ERR, "%s: null keyList or liveReq", fn);
        return -1;
    }
    if (!LiC_getObjectTypeString(req->object_type)) {
        vq_syslog(LOG_ERR, "%s: object type <%d> of liveReq", fn, req->object_type);
        return -1;
    }
    hashTable *table = LiC_getItemTable();
    if (!req->identity || !table) return 0;
    // The object itself, then the rows the name hook named after it:
    // <name>001, <name>002 ... up to the first number without an item. A
    // numbered row that carries its own name is another object and stays.
    for (int seq = 0;; seq++) {
        char suffix[16] = "";
        if (seq > 0) snprintf(suffix, sizeof(suffix), "%03d", seq);
        std::string candidate = std::string(req->identity) + suffix;
        hashEnt *ent = LiC_findEntryFromHashTbl(req->object_type, candidate.c_str());
        if (!ent) break;
        auto *el = static_cast<itemElement *>(ent->hData);
        if (seq > 0 && el && namedInFile(el)) continue;
        h_rmEnt_(table, ent);
        if (!el) continue;
        if (section *sec = el->section) {
            sec->itemNum--;
            if (el->lineEntry && sec->lineList) {
                listRemoveEntry(sec->lineList, el->lineEntry);
                LiC_freeSectionLineEntry(el->lineEntry);
            }
            if (sec->itemNum < 1 && sec->sectionEntry && sec->fileLineList) {
                listRemoveEntry(sec->fileLineList, sec->sectionEntry);
                LiC_freeLineEntry(sec->sectionEntry);
            }
        }
        LiC_freeItemInTable(el);
    }
    return 0;
}
