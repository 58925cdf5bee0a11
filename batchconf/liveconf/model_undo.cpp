/*
 * Takes a deep copy of one file's line model and can later swap it in for the live one. Copying
 * walks the top-level lines, and a section line leads on to the section and from there to its own
 * lines; items found on the way through the item table are gathered in the copy, outside the
 * table. Restoring removes the live items and lines, moves the copied lines into the same list and
 * enters the copied items in the table. A copy ends either by being restored or by being freed,
 * never by both.
 */
#include "batchconf/liveconf/model_undo.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/runtime/log.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/line_model.h"
#include "batchconf/liveconf/model_writer.h"
#include "batchconf/liveconf/raw_lines.h"

// Owns both the lines and the items. Each item's lineEntry and section point into the copied
// lines, so the two parts have to be restored together.
struct modelCopy {
    int fileId = 0;
    namedList *lines = nullptr;  // the copied top-level entries
    // The copied items with their keys; not in the item table until restored.
    std::vector<std::pair<std::string, itemElement *>> items;
};

namespace {

char *dupText(const void *text) { return text ? strdup(static_cast<const char *>(text)) : nullptr; }

namedList *copyInfoList(const namedList *from, const char *name);

itemInfoEntry *copyInfo(const itemInfoEntry *e) {
    auto *n = static_cast<itemInfoEntry *>(calloc(1, sizeof(itemInfoEntry)));
    if (!n) return nullptr;
    n->name = e->name;
    n->multiValue = e->multiValue;
    // The record starts zeroed, so on a failure the pointers not yet copied are NULL when it is
    // released. multiValue is set before data because it tells whether data is a list or a text.
    bool ok = true;
    if (e->titleName && !(n->titleName = strdup(e->titleName))) ok = false;
    if (ok && e->data) {
        n->data = e->multiValue ? static_cast<void *>(copyInfoList(static_cast<namedList *>(e->data), "multiValueList"))
                                : static_cast<void *>(dupText(e->data));
        if (!n->data) ok = false;
    }
    if (!ok) {
        LiC_freeItemInfoEntry(n);
        return nullptr;
    }
    return n;
}

// Calls copyInfo for each entry, which calls back here for a multi-valued one, so nested lists are
// copied to their full depth. A failure at any depth destroys what was built and returns NULL.
namedList *copyInfoList(const namedList *from, const char *name) {
    namedList *to = listCreate(name);
    if (!to) return nullptr;
    for (listEntry *p = from->forw; p != from; p = p->forw) {
        itemInfoEntry *n = copyInfo(static_cast<itemInfoEntry *>(p));
        if (!n) {
            listDestroy(to, LiC_freeItemInfoEntry);
            return nullptr;
        }
        listInsertEntryAtBack(to, n);
    }
    return to;
}

struct Copier {
    modelCopy *mc;
    namedList *fileLines;  // the file's live list: the sections keep pointing to it
    hashTable *table;

    // The item the entry stands for, when the table holds it for this entry.
    itemElement *itemOf(const lineEntry *e) const {
        // The key alone is not enough: when the table holds another line's element under the same
        // key, the comparison of lineEntry rejects it and the line is copied without an item.
        hashEnt *ent = table && e->data ? h_getEnt_(table, static_cast<char *>(e->data)) : nullptr;
        auto *el = ent ? static_cast<itemElement *>(ent->hData) : nullptr;
        return el && el->lineEntry == e ? el : nullptr;
    }

    // Copies one line of any kind. owner is the new section that will hold the line, or NULL at
    // the top level, where no item is looked up.
    lineEntry *line(const lineEntry *e, section *owner) {
        auto *n = static_cast<lineEntry *>(calloc(1, sizeof(lineEntry)));
        if (!n) return nullptr;
        n->name = e->name;
        if (e->raw && !(n->raw = LiC_cloneLineRaw(e->raw))) {
            free(n);
            return nullptr;
        }
        if (e->name == LINE_SECTION) {
            // The new entry is passed along so that the copied section can point back to it
            // through sectionEntry.
            if (!(n->data = sect(static_cast<section *>(e->data), n))) {
                LiC_freeLineRaw(n->raw);
                free(n);
                return nullptr;
            }
            return n;
        }
        if (e->data && !(n->data = dupText(e->data))) {
            LiC_freeSectionLineEntry(n);
            return nullptr;
        }
        if (e->name == LINE_ITEM && owner) {
            if (itemElement *el = itemOf(e)) {
                auto *c = static_cast<itemElement *>(calloc(1, sizeof(itemElement)));
                if (!c || (el->itemInfoList && !(c->itemInfoList = copyInfoList(el->itemInfoList, "itemInfoList")))) {
                    // A plain free is enough, as c is either NULL or still without an info list.
                    free(c);
                    LiC_freeSectionLineEntry(n);
                    return nullptr;
                }
                c->section = owner;
                c->lineEntry = n;
                try {
                    // The key is copied into the string, so it stays valid after the live line
                    // entry it came from is freed.
                    mc->items.emplace_back(static_cast<char *>(e->data), c);
                } catch (const std::bad_alloc &) {
                    // The vector did not take the element, so LiC_freeModelCopy would not find it.
                    LiC_freeItemInTable(c);
                    LiC_freeSectionLineEntry(n);
                    return nullptr;
                }
            }
        }
        return n;
    }

    section *sect(const section *s, lineEntry *holder) {
        auto *n = static_cast<section *>(calloc(1, sizeof(section)));
        if (!n) return nullptr;
        n->format = s->format;
        n->itemNum = s->itemNum;
        n->titleNum = s->titleNum;
        // Restoring empties and refills this same list instead of replacing it, so the pointer is
        // still right once the copy is live.
        n->fileLineList = fileLines;
        n->sectionEntry = holder;
        bool ok = (!s->name || (n->name = strdup(s->name))) &&
                  (!s->titleList || (n->titleList = copyInfoList(s->titleList, "titleList"))) &&
                  (n->lineList = listCreate("section->lineList"));
        // Without a source line list p starts as NULL, which equals s->lineList, and the loop ends
        // at once, leaving the new list empty.
        for (listEntry *p = ok && s->lineList ? s->lineList->forw : nullptr; ok && p != s->lineList; p = p->forw) {
            lineEntry *c = line(static_cast<lineEntry *>(p), n);
            if (!c) ok = false;
            else listInsertEntryAtBack(n->lineList, c);
        }
        if (!ok) {
            LiC_freeSection(n);
            return nullptr;
        }
        return n;
    }
};

}  // namespace

struct modelCopy *LiC_copyFileModel(int fileId) {
    fileLineEntry *file = LiC_getFileLineListEntry(fileId);
    if (!file || !file->lineList) return nullptr;
    auto *mc = new (std::nothrow) modelCopy;
    if (!mc) return nullptr;
    mc->fileId = fileId;
    if (!(mc->lines = listCreate("lineList"))) {
        delete mc;
        return nullptr;
    }
    Copier c{mc, file->lineList, LiC_getItemTable()};
    for (listEntry *p = file->lineList->forw; p != file->lineList; p = p->forw) {
        lineEntry *n = c.line(static_cast<lineEntry *>(p), nullptr);
        if (!n) {
            vq_syslog(LOG_ERR, "%s: %s() failed.", "LiC_copyFileModel", "calloc");
            // Items gathered from a section that failed halfway may name line entries already
            // freed. Releasing an item does not follow that pointer, so the order does no harm.
            LiC_freeModelCopy(mc);
            return nullptr;
        }
        listInsertEntryAtBack(mc->lines, n);
    }
    return mc;
}

int LiC_restoreFileModel(struct modelCopy *mc) {
    if (!mc) return -1;
    fileLineEntry *file = LiC_getFileLineListEntry(mc->fileId);
    hashTable *table = LiC_getItemTable();
    if (!file || !file->lineList || !table) {
        // The copy is used up on this path too, so the caller must not free it after a -1.
        LiC_freeModelCopy(mc);
        return -1;
    }
    // The current model leaves, with its items.
    namedList *lines = file->lineList;
    // The items have to go before the lines, because the keys used for the lookup are the texts
    // held by the line entries.
    for (listEntry *p = lines->forw; p != lines; p = p->forw) {
        auto *e = static_cast<lineEntry *>(p);
        if (e->name != LINE_SECTION || !e->data) continue;
        namedList *secLines = static_cast<section *>(e->data)->lineList;
        for (listEntry *q = secLines ? secLines->forw : nullptr; q && q != secLines; q = q->forw) {
            auto *it = static_cast<lineEntry *>(q);
            if (it->name != LINE_ITEM || !it->data) continue;
            hashEnt *ent = h_getEnt_(table, static_cast<char *>(it->data));
            auto *el = ent ? static_cast<itemElement *>(ent->hData) : nullptr;
            // An element that belongs to a different line stays in the table.
            if (!el || el->lineEntry != it) continue;
            h_rmEnt_(table, ent);
            LiC_freeItemInTable(el);
        }
    }
    // Only the entries are freed. The list header stays, as the file entry and the copied sections
    // point to it.
    while (lines->forw != lines) {
        listEntry *p = lines->forw;
        listRemoveEntry(lines, p);
        LiC_freeLineEntry(p);
    }
    // The copy takes its place.
    while (mc->lines->forw != mc->lines) {
        listEntry *p = mc->lines->forw;
        listRemoveEntry(mc->lines, p);
        listInsertEntryAtBack(lines, p);
    }
    int rc = 0;
    for (auto &[key, el] : mc->items) {
        int isNew = 0;
        hashEnt *ent = h_addEnt_(table, key.c_str(), &isNew);
        if (!ent) {
            vq_syslog(LOG_ERR, "%s: %s(%s) failed.", "LiC_restoreFileModel", "h_addEnt_", key.c_str());
            LiC_freeItemInTable(el);
            // One key that cannot be entered does not stop the rest; its element is freed and the
            // result becomes -1.
            rc = -1;
        } else {
            ent->hData = el;
        }
        el = nullptr;
    }
    // The table now owns the elements, and LiC_freeModelCopy would free whatever is still listed
    // here.
    mc->items.clear();
    LiC_freeModelCopy(mc);
    return rc;
}

void LiC_freeModelCopy(struct modelCopy *mc) {
    if (!mc) return;
    for (auto &item : mc->items) LiC_freeItemInTable(item.second);
    if (mc->lines) listDestroy(mc->lines, LiC_freeLineEntry);
    delete mc;
}
