/*
 * Walks the line model to log it, write it out or free it. Display goes from a list to its line
 * entries, from there by kind to a section's own lines or to an item's info entries, and the same
 * routines serve both modes, with a NULL file meaning the log. Written text passes through
 * writeBytes, which keeps two file-wide states, the failure flag and the open-line mark.
 * LiC_writeLineList resets both, so one write has to end before the next begins. The free routines
 * follow the same tree, each releasing what its record owns.
 */
#include "batchconf/liveconf/model_writer.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/raw_lines.h"
#include "batchconf/liveconf/work_dir.h"

// Stays set once a write falls short, and is cleared at the start of LiC_writeLineList; a display
// routine called directly with a file leaves an earlier failure standing.
int LiC_Psis_writeFailed = 0;

namespace {

// With no class array nothing is logged; otherwise either the entry for this class or entry 0
// turns logging on.
bool classOn() { return logclassArray && (logclassArray[LC2_LIVECONF] || logclassArray[0]); }

// The format must take exactly one string, which is why fixed headings are passed with an empty
// text. NULL becomes an empty text, since %s must not be given a null pointer.
void trace(const char *fmt, const char *text) {
    if (classOn()) vq_syslog(LOG_DEBUG3, fmt, text ? text : "");
}
void traceInt(const char *fmt, int value) {
    if (classOn()) vq_syslog(LOG_DEBUG3, fmt, value);
}

// True while the last bytes written end inside a line (a file's last line
// kept without its newline): whatever is written next starts a new line.
bool openLine = false;

// If the text "A=1" was written without a newline and "B=2\n" follows, a newline goes out first,
// giving two lines instead of "A=1B=2". Empty text returns early and so leaves the mark as it was.
// A short write sets the flag but does not stop later writes.
void writeBytes(const std::string &bytes, FILE *out) {
    if (bytes.empty()) return;
    if (openLine && LiC_Psis_fwrite("\n", 1, 1, out) != 1) LiC_Psis_writeFailed = 1;
    if (LiC_Psis_fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) LiC_Psis_writeFailed = 1;
    openLine = bytes.back() != '\n';
}

// Writes an entry's text, giving back the file's own bytes for the lines
// that are as they were read.
void writeKept(const char *text, const lineRaw *raw, FILE *out) {
    if (!text) return;
    writeBytes(LiC_keptText(text, raw), out);
}

// Joins the texts in list order, going down into multi-valued entries. Title names are not part of
// the text.
void appendInfo(std::string &to, namedList *list) {
    if (!list) return;
    for (listEntry *p = list->forw; p != list; p = p->forw) {
        auto *e = static_cast<itemInfoEntry *>(p);
        if (e->multiValue)
            appendInfo(to, static_cast<namedList *>(e->data));
        else if (e->data)
            to += static_cast<char *>(e->data);
    }
}

// The list is circular and ends at its own header. The callback must not remove or free p, because
// its link is read after the call.
void walk(namedList *list, void (*each)(listEntry *, FILE *), FILE *out) {
    if (!list) {
        vq_syslog(LOG_ERR, "%s: %s", "listDisplay", "null list");
        return;
    }
    for (listEntry *p = list->forw; p != list; p = p->forw) each(p, out);
}

// True when the list is the line list of a file that began with a
// byte-order mark.
bool beganWithMark(const namedList *list) {
    // The list is recognised by its address, so a list built apart from the registered files gets
    // no mark even if its lines are the same.
    namedList *files = LiC_Psis_confMappingFile ? LiC_Psis_confMappingFile->listOfLineList : nullptr;
    for (listEntry *p = files ? files->forw : nullptr; p && p != files; p = p->forw) {
        auto *f = static_cast<fileLineEntry *>(p);
        if (f->lineList == list) return f->byteOrderMark != 0;
    }
    return false;
}

void lineEach(listEntry *p, FILE *out) { LiC_displayLineEntry(static_cast<lineEntry *>(p), out); }

// A multi-valued entry hands its inner list back to LiC_displayItemInfoList, so nesting is
// followed in both modes. A NULL text is skipped when writing and logged as empty.
void infoEach(listEntry *p, FILE *out) {
    auto *e = static_cast<itemInfoEntry *>(p);
    if (!out) {
        traceInt("Item name:%d", e->name);
        if (e->titleName) trace("Item title name:%s", e->titleName);
        if (!e->multiValue) trace("Item data:%s", static_cast<char *>(e->data));
    }
    if (e->multiValue)
        LiC_displayItemInfoList(static_cast<namedList *>(e->data), out);
    else if (out && e->data)
        writeBytes(static_cast<char *>(e->data), out);
}

}  // namespace

void LiC_displayItemInfoList(struct namedList *list, FILE *out) { walk(list, infoEach, out); }

void LiC_displaySection(struct section *sec, FILE *out) {
    if (!sec) return;
    if (!out) {
        trace("Section Name:%s", sec->name);
        trace("Section TitleList:%s", "");
        // Titles are only logged. In a written file the section consists of its line list alone.
        if (sec->titleList) LiC_displayItemInfoList(sec->titleList, nullptr);
        trace("Section LineList:%s", "");
    }
    walk(sec->lineList, lineEach, out);
}

void LiC_displayCommentsEntry(struct lineEntry *entry, FILE *out) {
    if (!entry) return;
    if (out) {
        writeKept(static_cast<char *>(entry->data), entry->raw, out);
        return;
    }
    trace("Comments Entry:%s", "");
    traceInt("name:%d", entry->name);
    trace("data:%s", static_cast<char *>(entry->data));
}

void LiC_displayEmptyEntry(struct lineEntry *entry, FILE *out) {
    if (!entry) return;
    if (out) {
        writeKept(static_cast<char *>(entry->data), entry->raw, out);
        return;
    }
    trace("EmptyLine Entry:%s", "");
    traceInt("name:%d\n", entry->name);
}

void LiC_displayCommonEntry(struct lineEntry *entry, FILE *out) {
    if (!entry) return;
    if (out) {
        writeKept(static_cast<char *>(entry->data), entry->raw, out);
        return;
    }
    trace("Common Entry:%s", "");
    traceInt("name:%d", entry->name);
    trace("data:%s", static_cast<char *>(entry->data));
}

void LiC_displaySectionEntry(struct lineEntry *entry, FILE *out) {
    if (!entry) return;
    if (!out) {
        trace("Section Entry:%s", "");
        traceInt("name:%d", entry->name);
    }
    LiC_displaySection(static_cast<section *>(entry->data), out);
}

void LiC_displayItemEntry(struct lineEntry *entry, FILE *out) {
    if (!entry) return;
    if (!out) {
        traceInt("item name:%d", entry->name);
        trace("item data:%s", static_cast<char *>(entry->data));
        return;
    }
    // The entry holds just the key, and the item's current text is in the table. The pieces are
    // joined before writing because writeKept compares nothing piece by piece: it passes one whole
    // text along with the entry's raw record.
    hashTable *table = LiC_getItemTable();
    hashEnt *ent = table && entry->data ? h_getEnt_(table, static_cast<char *>(entry->data)) : nullptr;
    if (ent && ent->hData) {
        std::string text;
        appendInfo(text, static_cast<itemElement *>(ent->hData)->itemInfoList);
        writeKept(text.c_str(), entry->raw, out);
    }
}

void LiC_displayLineEntry(struct lineEntry *entry, FILE *out) {
    if (!entry) return;
    switch (entry->name) {
        case LINE_COMMENT:
            LiC_displayCommentsEntry(entry, out);
            return;
        case LINE_EMPTY:
            LiC_displayEmptyEntry(entry, out);
            return;
        case LINE_SECTION:
            LiC_displaySectionEntry(entry, out);
            return;
        case LINE_ITEM:
            LiC_displayItemEntry(entry, out);
            return;
        // Kinds without a case of their own are taken as plain text, so data must be a string for
        // any kind that ends here.
        default:
            LiC_displayCommonEntry(entry, out);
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

// Log output only. The item table is logged whole, not just the items of this file.
void LiC_displayFileLineList(int fileId) {
    walk(LiC_getFileLineList(fileId), lineEach, nullptr);
    LiC_displayItemTable(LiC_getItemTable());
}

int LiC_writeLineList(struct namedList *list, FILE *out) {
    if (!list || !out) return -1;
    LiC_Psis_writeFailed = 0;
    openLine = false;
    // The mark is written directly and not through writeBytes, which would take it for an
    // unfinished line and put a newline before the first entry.
    if (beganWithMark(list) &&
        LiC_Psis_fwrite(LiC_byteOrderMark, 1, sizeof LiC_byteOrderMark, out) != sizeof LiC_byteOrderMark)
        LiC_Psis_writeFailed = 1;
    walk(list, lineEach, out);
    // Leaves no open line behind, so a later direct call of a display routine does not start with
    // a stray newline.
    openLine = false;
    return LiC_Psis_writeFailed ? -1 : 0;
}

int LiC_writeFileLineList(int fileId, FILE *out) { return LiC_writeLineList(LiC_getFileLineList(fileId), out); }

void LiC_freeOrgLineList(void *entry) {
    auto *o = static_cast<orgLine *>(entry);
    if (!o) return;
    LiC_freeLineRaw(o->raw);
    free(o->text);
    free(o);
}

// Frees data as one plain block, which fits a key or a text. An entry whose data is a section has
// to go to LiC_freeLineEntry instead.
void LiC_freeSectionLineEntry(void *entry) {
    auto *e = static_cast<lineEntry *>(entry);
    if (!e) return;
    LiC_freeLineRaw(e->raw);
    free(e->data);
    free(e);
}

// fileLineList and sectionEntry are left alone, as the section only refers to them.
void LiC_freeSection(struct section *sec) {
    if (!sec) return;
    if (sec->titleList) listDestroy(sec->titleList, LiC_freeItemInfoEntry);
    if (sec->lineList) listDestroy(sec->lineList, LiC_freeSectionLineEntry);
    free(sec->name);
    free(sec);
}

// data is set to NULL so that a later release of the entry itself does not free the text twice.
void LiC_freeCommentsEntry(struct lineEntry *entry) {
    if (!entry) return;
    free(entry->data);
    entry->data = nullptr;
}

void LiC_freeEmptyEntry(struct lineEntry *entry) { LiC_freeCommentsEntry(entry); }

void LiC_freeSectionEntry(struct lineEntry *entry) {
    if (!entry) return;
    LiC_freeSection(static_cast<section *>(entry->data));
    entry->data = nullptr;
}

void LiC_freeLineEntry(void *entry) {
    auto *e = static_cast<lineEntry *>(entry);
    if (!e) return;
    switch (e->name) {
        case LINE_COMMENT:
            LiC_freeCommentsEntry(e);
            break;
        case LINE_EMPTY:
            LiC_freeEmptyEntry(e);
            break;
        case LINE_SECTION:
            LiC_freeSectionEntry(e);
            break;
        default:
            // The item key or the common line's text, which the entry owns
            // as well.
            free(e->data);
    }
    LiC_freeLineRaw(e->raw);
    free(e);
}

// Releases the element and its info list; the section and line entry it names belong to the line
// lists and stay.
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

// A table without slots is skipped. For the others each element is released by
// LiC_freeItemInTable.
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
