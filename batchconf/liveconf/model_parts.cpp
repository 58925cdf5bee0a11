/*
 * Builds single records of the line model in zeroed memory and cuts entries out of its lists. Both
 * entry makers go through one template that fills in the kind and the text, while the section and
 * item makers store the pointers they are given. Entries carry their own list links, so one entry
 * can sit in one list at a time. Key removal scans an item's tokens and hands each stretch to the
 * general range removal.
 */
#include "batchconf/liveconf/model_parts.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/item_values.h"

namespace {

// A zeroed record of type T with its text copied; NULL (logged under fn) on
// an allocation failure.
template <typename T>
T *newWithText(const char *fn, int kind, const char *text) {
    // T needs name and data members, and all other fields, the links included, start as zero.
    auto *e = static_cast<T *>(calloc(1, sizeof(T)));
    if (!e) {
        LiC_logStepFailed(fn, "calloc");
        return nullptr;
    }
    e->name = kind;
    if (text && !(e->data = strdup(text))) {
        LiC_logStepFailed(fn, "putstr_");
        free(e);
        return nullptr;
    }
    return e;
}

}  // namespace

// With a NULL list the caller alone holds the new entry and has to append or free it.
struct itemInfoEntry *LiC_putTempItemEntry(int kind, const char *text, struct namedList *list) {
    auto *e = newWithText<itemInfoEntry>("LiC_putTempItemEntry", kind, text);
    if (e && list) listInsertEntryAtBack(list, e);
    return e;
}

struct lineEntry *LiC_putTempLineEntry(int kind, const char *text, struct namedList *list) {
    auto *e = newWithText<lineEntry>("LiC_putTempLineEntry", kind, text);
    if (e && list) listInsertEntryAtBack(list, e);
    return e;
}

// On success titleList and lineList pass to the section, since LiC_freeSection destroys them;
// after a NULL return the caller still holds them. fileLineList and sectionEntry are plain
// references.
struct section *LiC_createTempSection(const char *name, char format, struct namedList *titleList,
                                      struct namedList *lineList, int itemNum, struct namedList *fileLineList,
                                      struct lineEntry *sectionEntry) {
    static const char fn[] = "LiC_createTempSection";
    auto *sec = static_cast<section *>(calloc(1, sizeof(section)));
    if (!sec) {
        LiC_logStepFailed(fn, "calloc");
        return nullptr;
    }
    if (name && !(sec->name = strdup(name))) {
        LiC_logStepFailed(fn, "putstr_");
        free(sec);
        return nullptr;
    }
    sec->format = format;
    sec->titleList = titleList;
    sec->lineList = lineList;
    sec->itemNum = itemNum;
    sec->fileLineList = fileLineList;
    sec->sectionEntry = sectionEntry;
    return sec;
}

struct itemElement *LiC_createTempItem(struct section *sec, struct lineEntry *line,
                                       struct namedList *infoList) {
    auto *el = static_cast<itemElement *>(calloc(1, sizeof(itemElement)));
    if (!el) {
        LiC_logStepFailed("LiC_createTempItem", "calloc");
        return nullptr;
    }
    el->section = sec;
    el->lineEntry = line;
    el->itemInfoList = infoList;
    return el;
}

void LiC_delEntry(struct namedList *list, struct listEntry *first, struct listEntry *stop,
                  void (*freeFunc)(void *)) {
    if (!list || !first || !stop) return;
    // The test against list ends the walk at the header when stop is not met; first equal to stop
    // removes nothing.
    for (listEntry *p = first; p != stop && p != list;) {
        listEntry *next = p->forw;
        listRemoveEntry(list, p);
        if (freeFunc)
            freeFunc(p);
        else
            free(p);
        p = next;
    }
}

// For the tokens T, NL1, KEY, backslash, NL2, a, NL3 the match at KEY leaves lineStart at NL1. The
// continuation lets the scan pass NL2, and at NL3 everything from NL1 up to a goes, so NL3 now
// ends T's line.
void LiC_delKeyInHSection(struct namedList *infoList, const char *key) {
    if (!infoList || !key) return;
    listEntry *lineStart = infoList->forw;  // the list's first token, later a newline
    bool matching = false, contPending = false;
    for (listEntry *p = infoList->forw; p != infoList;) {
        auto *e = static_cast<itemInfoEntry *>(p);
        listEntry *next = p->forw;
        if (!matching) {
            // The data of a multi-valued entry is a list, not text, so it must not reach
            // strcasecmp.
            if (e->name == INFO_KEY && !e->multiValue && e->data &&
                strcasecmp(static_cast<char *>(e->data), key) == 0) {
                matching = true;
                contPending = false;
            } else if (e->name == INFO_NEWLINE) {
                lineStart = p;
            }
        } else if (e->name == INFO_CONTINUE) {
            contPending = true;
        } else if (e->name == INFO_NEWLINE) {
            if (contPending) {
                contPending = false;
            } else {
                bool atFront = lineStart == infoList->forw &&
                               static_cast<itemInfoEntry *>(lineStart)->name != INFO_NEWLINE;
                LiC_delEntry(infoList, lineStart, p, LiC_freeItemInfoEntry);
                matching = false;
                if (atFront) {
                    // Nothing before the key line: its own newline goes.
                    listRemoveEntry(infoList, p);
                    LiC_freeItemInfoEntry(p);
                    lineStart = infoList->forw;
                } else {
                    lineStart = p;
                }
            }
        }
        p = next;
    }
}
