#include "batchconf/liveconf/model_writer.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/work_dir.h"

int LiC_Psis_writeFailed = 0;

namespace {

bool classOn() { return logclassArray && (logclassArray[LC2_LIVECONF] || logclassArray[0]); }

void trace(const char *fmt, const char *text) {
    if (classOn()) vq_syslog(LOG_DEBUG3, fmt, text ? text : "");
}
void traceInt(const char *fmt, int value) {
    if (classOn()) vq_syslog(LOG_DEBUG3, fmt, value);
}

void writeText(const char *text, FILE *out) {
    if (!text) return;
    size_t n = strlen(text);
    if (LiC_Psis_fwrite(text, 1, n, out) != n) LiC_Psis_writeFailed = 1;
}

void walk(namedList *list, void (*each)(listEntry *, FILE *), FILE *out) {
    if (!list) {
        vq_syslog(LOG_ERR, "%s: %s", "listDisplay", "null list");
        return;
    }
    for (listEntry *p = list->forw; p != list; p = p->forw) each(p, out);
}

void lineEach(listEntry *p, FILE *out) { LiC_displayLineEntry(static_cast<lineEntry *>(p), out); }

void infoEach(listEntry *p, FILE *out) {
    auto *e = static_cast<itemInfoEntry *>(p);
    if (!out) {
        traceInt("Item name:%d", e->name);
        if (e->titleName) trace("Item title name:%s", e->titleName);
        if (!e->multiValue) trace("Item data:%s", static_cast<char *>(e->data));
    }
    if (e->multiValue)
        LiC_displayItemInfoList(static_cast<namedList *>(e->data), out);
    else if (out)
        writeText(static_cast<char *>(e->data), out);
}

}  // namespace

void LiC_displayItemInfoList(struct namedList *list, FILE *out) { walk(list, infoEach, out); }

void LiC_displaySection(struct section *sec, FILE *out) {
    if (!sec) return;
    if (!out) {
        trace("Section Name:%s", sec->name);
        trace("Section TitleList:%s", "");
        if (sec->titleList) LiC_displayItemInfoList(sec->titleList, nullptr);
        trace("Section LineList:%s", "");
    }
    walk(sec->lineList, lineEach, out);
}

void LiC_displayLineEntry(struct lineEntry *entry, FILE *out) {
    if (!entry) return;
    switch (entry->name) {
        case LINE_SECTION:
            if (!out) {
                trace("Section Entry:%s", "");
                traceInt("name:%d", entry->name);
            }
            LiC_displaySection(static_cast<section *>(entry->data), out);
            return;
        case LINE_ITEM: {
            if (!out) {
                traceInt("item name:%d", entry->name);
                trace("item data:%s", static_cast<char *>(entry->data));
                return;
            }
            hashTable *table = LiC_getItemTable();
            hashEnt *ent =
                table && entry->data ? h_getEnt_(table, static_cast<char *>(entry->data)) : nullptr;
            if (ent && ent->hData)
                LiC_displayItemInfoList(static_cast<itemElement *>(ent->hData)->itemInfoList, out);
            return;
        }
        default:
            if (!out) {
                trace(entry->name == LINE_COMMENT ? "Comments Entry:%s"
                      : entry->name == LINE_EMPTY ? "EmptyLine Entry:%s"
                                                  : "Common Entry:%s",
                      "");
                traceInt("name:%d", entry->name);
                trace("data:%s", static_cast<char *>(entry->data));
            } else {
                writeText(static_cast<char *>(entry->data), out);
            }
    }
}

void LiC_displayItemTable(struct hashTable *table) {
    if (!table || !table->slotPtr) return;
    trace("Item Table:%s", "");
    hashIter iter;
    for (hashEnt *e = h_firstEnt_(table, &iter); e; e = h_nextEnt_(&iter)) {
        trace("Item Entry:%s", "");
        trace("key:%s", e->keyname);
        if (e->hData) LiC_displayItemInfoList(static_cast<itemElement *>(e->hData)->itemInfoList, nullptr);
    }
}

void LiC_displayFileLineList(int fileId) {
    walk(LiC_getFileLineList(fileId), lineEach, nullptr);
    LiC_displayItemTable(LiC_getItemTable());
}

int LiC_writeFileLineList(int fileId, FILE *out) {
    namedList *list = LiC_getFileLineList(fileId);
    if (!list || !out) return -1;
    LiC_Psis_writeFailed = 0;
    walk(list, lineEach, out);
    return LiC_Psis_writeFailed ? -1 : 0;
}

void LiC_freeOrgLineList(void *entry) {
    auto *o = static_cast<orgLine *>(entry);
    if (!o) return;
    free(o->text);
    free(o);
}

void LiC_freeSectionLineEntry(void *entry) {
    auto *e = static_cast<lineEntry *>(entry);
    if (!e) return;
    free(e->data);
    free(e);
}

void LiC_freeSection(struct section *sec) {
    if (!sec) return;
    if (sec->titleList) listDestroy(sec->titleList, LiC_freeItemInfoEntry);
    if (sec->lineList) listDestroy(sec->lineList, LiC_freeSectionLineEntry);
    free(sec->name);
    free(sec);
}

void LiC_freeLineEntry(void *entry) {
    auto *e = static_cast<lineEntry *>(entry);
    if (!e) return;
    if (e->name == LINE_SECTION)
        LiC_freeSection(static_cast<section *>(e->data));
    else
        free(e->data);
    free(e);
}

void LiC_freeItemInTable(void *element) {
    auto *el = static_cast<itemElement *>(element);
    if (!el) return;
    if (el->itemInfoList) listDestroy(el->itemInfoList, LiC_freeItemInfoEntry);
    free(el);
}

void LiC_freeFileLineEntry(void *entry) {
    auto *f = static_cast<fileLineEntry *>(entry);
    if (!f) return;
    if (f->lineList) listDestroy(f->lineList, LiC_freeLineEntry);
    free(f);
}

void LiC_freeItemTable(struct hashTable *table) {
    if (table && table->slotPtr) h_freeTab_(table, LiC_freeItemInTable);
}

void LiC_freeOperationEntry(void *entry) {
    auto *op = static_cast<operationEntry *>(entry);
    if (!op) return;
    free(op->sectionName);
    free(op->fileName);
    free(op);
}
