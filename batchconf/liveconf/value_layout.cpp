/*
 * Measures how a value's tokens are spread over lines, and inserts blanks and line breaks so that
 * edited tokens follow the same pattern. The token list is circular, with its head marking the
 * end, and ranges run from first up to but not including stop. LiC_calcPopularNumber and
 * LiC_calcStartPoint only read the tokens, while LiC_adjustItemInfoList takes such a count and
 * indentation and changes the list. Measuring therefore has to come first, while the old line
 * breaks are still there.
 */
#include "batchconf/liveconf/value_layout.h"

#include <cstring>
#include <map>
#include <string>

#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/model_parts.h"

namespace {

itemInfoEntry *info(listEntry *p) { return static_cast<itemInfoEntry *>(p); }
bool isValue(listEntry *p) { return info(p)->name == INFO_WORD || info(p)->name == INFO_VALUE; }
bool isGroup(listEntry *p) { return isValue(p) && info(p)->multiValue; }
bool isPlain(listEntry *p) { return isValue(p) && !info(p)->multiValue; }
bool isNewline(listEntry *p) { return info(p)->name == INFO_NEWLINE; }

int width(listEntry *p) {
    itemInfoEntry *e = info(p);
    if (e->name == INFO_TAB) return 8;
    if (e->multiValue) return LiC_getMultiValueLen(static_cast<namedList *>(e->data));
    return e->data ? static_cast<int>(strlen(static_cast<char *>(e->data))) : 0;
}

itemInfoEntry *insertAfter(namedList *list, listEntry *after, int kind, const char *text) {
    itemInfoEntry *e = LiC_putTempItemEntry(kind, text, nullptr);
    if (e) listInsertEntryAfter(list, after, e);
    return e;
}

}  // namespace

// Picks the count shared by the most lines, so lines of 3, 3 and 1 values give 3. When no count
// occurs twice the fullest line decides: 4 and 2 give 4.
int LiC_calcPopularNumber(struct listEntry *first, struct listEntry *stop) {
    if (!first || !stop) return 0;
    bool anyNewline = false;
    std::map<int, int> lines;  // values on a line -> lines with that many
    int count = 0;
    for (listEntry *p = first; p != stop; p = p->forw) {
        if (isNewline(p)) {
            anyNewline = true;
            if (count) lines[count]++;
            count = 0;
        } else if (isValue(p)) {
            count++;
        }
    }
    if (count) lines[count]++;
    if (!anyNewline || lines.empty()) return 0;
    int best = 0, bestLines = 0;
    for (auto [values, n] : lines)  // ascending: a tie goes to the larger count
        if (n >= bestLines) {
            best = values;
            bestLines = n;
        }
    return bestLines >= 2 ? best : lines.rbegin()->first;
}

// Walks backwards from stop and adds up the leading tokens of the line it finds: a tab and a
// two-space blank give 10. A newline is accepted only after another non-value token was passed, so
// a break directly before stop is not taken.
int LiC_calcStartPoint(struct listEntry *first, struct listEntry *stop) {
    if (!first || !stop || first == stop) return 0;
    bool passed = false;
    for (listEntry *p = stop->back;; p = p->back) {
        if (passed && isNewline(p)) {
            int sum = 0;
            for (listEntry *q = p->forw; q != stop && !isValue(q) && info(q)->name != INFO_GROUP; q = q->forw)
                sum += width(q);
            return sum;
        }
        // Ends the search, so that lines ahead of the parenthesis do not set the indentation.
        if (passed && info(p)->name == INFO_GROUP && info(p)->data &&
            strcmp(static_cast<char *>(info(p)->data), "(") == 0)
            return 0;
        if (!isValue(p)) passed = true;
        if (p == first) return 0;
    }
}

int LiC_getMultiValueLen(struct namedList *list) {
    if (!list) return 0;
    int sum = 0;
    for (listEntry *p = list->forw; p != list; p = p->forw) {
        itemInfoEntry *e = info(p);
        if (e->multiValue)
            sum += LiC_getMultiValueLen(static_cast<namedList *>(e->data));
        else if (e->data)
            sum += static_cast<int>(strlen(static_cast<char *>(e->data)));
    }
    return sum;
}

struct itemInfoEntry *LiC_insertLineBreakAndSpacesAfterEntry(struct namedList *list, struct listEntry *token,
                                                             int indent) {
    if (!list || !token) return nullptr;
    itemInfoEntry *e = insertAfter(list, token, INFO_BLANK, " ");
    if (e) e = insertAfter(list, e, INFO_CONTINUE, "\\");
    if (e) e = insertAfter(list, e, INFO_NEWLINE, "\n");
    if (e && indent > 0) e = insertAfter(list, e, INFO_BLANK, std::string(indent, ' ').c_str());
    return e;
}

int LiC_adjustItemInfoList(struct namedList *list, struct listEntry *first, struct listEntry *stop,
                           int popular, int startPoint) {
    if (!list) return -1;
    if (!first) {
        if (list->forw == list) return 0;
        first = list->forw;
        stop = list->back;
    }
    if (!stop) return -1;
    int count = 0;
    for (listEntry *p = first; p != stop && p != list; p = p->forw) {
        if (!isValue(p)) continue;
        listEntry *next = p->forw;
        if (next != list && isValue(next)) {
            bool sameKind = isPlain(p) == isPlain(next);
            // p[1]q[2]: the group between two host names takes a blank.
            bool between = p != first && next != stop && isGroup(p) && isPlain(p->back) && isPlain(next) &&
                           next->forw != list && isGroup(next->forw);
            if (sameKind || between) {
                if (!insertAfter(list, p, INFO_BLANK, " ")) return -1;
                // The new blank is now the neighbour, so the test below no longer sees p as joined
                // to a value.
                next = p->forw;
            }
        }
        // A value still touching the next one, as in host[1-8], is not counted; the pair counts
        // once, at its group, and no break splits it.
        if (popular <= 0 || (next != list && isValue(next))) continue;
        if (++count < popular) continue;
        count = 0;
        // The old tokens up to the next value must go, or they would remain beside the new break.
        // With popular 2 and values a b c d, a break follows b; after d the scan reaches stop and
        // adds none.
        listEntry *q = p->forw;
        while (q != stop && q != list && !isValue(q)) {
            listEntry *n = q->forw;
            listRemoveEntry(list, q);
            LiC_freeItemInfoEntry(q);
            q = n;
        }
        if (q == stop || q == list) return 0;
        itemInfoEntry *last = LiC_insertLineBreakAndSpacesAfterEntry(list, p, startPoint);
        if (!last) return -1;
        p = last;
    }
    return 0;
}
