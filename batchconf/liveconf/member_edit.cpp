/*
 * Adds and removes members of list-valued keys by editing an item's tokens in place. Both actions
 * look up the item, walk the request's keys and let chooseMemberList decide which token list holds
 * the members and where the stretch to search begins and ends. Adding then replaces an equal
 * member or inserts behind the last one, keeping the line layout measured beforehand. Removing
 * unlinks matches, tidies blanks and emptied lines, and gives a key that would lose its last
 * member a special ending. Nothing is undone here on failure: LiC_confMappingReq copies the file's
 * model before the command's first edit and restores it.
 */
#include "batchconf/liveconf/member_edit.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/log.h"
#include "batchconf/liveconf/attr_compare.h"
#include "batchconf/liveconf/default_values.h"
#include "batchconf/liveconf/engine_log.h"
#include "batchconf/liveconf/group_order.h"
#include "batchconf/liveconf/item_lookup.h"
#include "batchconf/liveconf/item_values.h"
#include "batchconf/liveconf/key_update.h"
#include "batchconf/liveconf/model_parts.h"
#include "batchconf/liveconf/value_layout.h"

namespace {

// Valid for real tokens alone. The list head is a listEntry but no itemInfoEntry, so loops compare
// with the head before they look at a token's kind.
itemInfoEntry *info(listEntry *p) { return static_cast<itemInfoEntry *>(p); }

// A group token made by LiC_constructMultiValueEntry has the kind INFO_VALUE too, so a nested list
// such as [user1, 10] counts as one value.
bool isValue(listEntry *p) {
    int kind = info(p)->name;
    return kind == INFO_WORD || kind == INFO_VALUE;
}
bool isKind(listEntry *p, int kind) { return info(p)->name == kind; }

bool isAdminKey(const char *key) { return strcmp(key, "GROUP_ADMIN") == 0 || strcmp(key, "ADMIN") == 0; }
// Keys that LiC_addMember passes through LiC_orderGroup before it touches their tokens.
bool isGroupKey(const char *key) { return strcmp(key, "GROUP_MEMBER") == 0 || isAdminKey(key); }

// The request's item, or NULL (logged) without a key list, request or item.
itemElement *memberRequestItem(const confKeyEnt *keyList, const liveConfRequest *req, const char *fn) {
    if (!keyList || !req) {
        vq_syslog(LOG_ERR, "%s: null keyList or liveReq", fn);
        return nullptr;
    }
    // Callers read the section's format and walk the token list without further tests, so an item
    // lacking either is refused here.
    itemElement *item = LiC_findItem(req->object_type, req->identity);
    if (!item || !item->section || !item->itemInfoList) {
        vq_syslog(LOG_ERR, "%s: invalid hEntPtr", fn);
        return nullptr;
    }
    return item;
}

// A key that carries members: it holds a value and does not name the object.
bool isMemberKey(const confKeyEnt *k) { return LiC_isNameKey(k->key) != 0 && k->val && *k->val; }

// The entry before p, blanks and tabs passed over, is a continuation.
bool afterContinuation(namedList *list, listEntry *p) {
    for (listEntry *q = p->back; q != list; q = q->back) {
        if (isKind(q, INFO_BLANK) || isKind(q, INFO_TAB)) continue;
        return isKind(q, INFO_CONTINUE);
    }
    // The head was reached: nothing but blanks and tabs stands before p, so there is no backslash
    // to continue from.
    return false;
}

// The key token of the value that starts at first, looking backwards.
listEntry *keyTokenBefore(namedList *list, listEntry *first) {
    for (listEntry *p = first->back; p != list; p = p->back)
        if (isKind(p, INFO_KEY)) return p;
    return nullptr;
}

// The end of a horizontal key's lines: the last newline before the next key
// or the end of the item, or an earlier newline that a comment follows.
listEntry *keyLinesEnd(namedList *list, listEntry *from) {
    // Stays NULL when no newline comes before the next key or the end of the item;
    // LiC_rmOneKeyMemberInItem refuses the removal in that case.
    listEntry *end = nullptr;
    for (listEntry *p = from; p != list && !isKind(p, INFO_KEY); p = p->forw) {
        if (!isKind(p, INFO_NEWLINE)) continue;
        end = p;
        // A comment on the line after belongs to what follows, so the key's lines end before it
        // and deleting the key leaves the comment standing. The head test comes first because the
        // head has no kind.
        if (p->forw != list && isKind(p->forw, INFO_COMMENT)) break;
    }
    return end;
}

// The member list of a key: its first token, its stop token and the list
// that holds them. In a vertical section a plain value is first wrapped
// into a group (a placeholder value is dropped from it).
struct MemberList {
    namedList *list = nullptr;
    // In a group this is the list's first token, in a horizontal item the token before the first
    // value. It also serves as the insertion point when the stretch holds no member.
    listEntry *first = nullptr;
    listEntry *stop = nullptr;
    itemInfoEntry *group = nullptr;  // the group token that holds the list, if any
};

// Three layouts: a group that already accepts members is used as it is; a horizontal key uses the
// item's own token list; any other value of a vertical section is wrapped into a new group. False
// comes back when that wrapping fails.
bool chooseMemberList(itemElement *item, const char *key, itemInfoEntry *first, itemInfoEntry *last,
                      bool forRemoval, const char *fn, MemberList &m) {
    if (LiC_canEntryBeInserted(key, first) == 0) {
        m.group = first;
        m.list = static_cast<namedList *>(first->data);
        // Must run before the list's first token is read into m.first, since it frees entries.
        if (!forRemoval) LiC_rmDftElem4AddMember(m.list);
        m.first = m.list->forw;
        m.stop = m.list->back;
        return true;
    }
    if (item->section->format == 'H') {
        m.list = item->itemInfoList;
        // One token ahead of the first value, because that value itself may be replaced or removed
        // and freed while m.first is still in use.
        m.first = first->back;
        m.stop = last->forw;
        return true;
    }
    // Tested before the wrapping, which moves the value into the group and puts the group in its
    // place.
    bool placeholder = LiC_isDefaultValue(first) == 0 && first == last;
    itemInfoEntry *group = LiC_constructMultiValueEntry(item->itemInfoList, first, last);
    if (!group) {
        LiC_logStepFailed(fn, "LiC_contructMultiValueEntry");
        return false;
    }
    m.group = group;
    m.list = static_cast<namedList *>(group->data);
    // Deletes from behind "(" up to, but not including, ")", so the new member enters an empty
    // pair of brackets.
    if (placeholder) LiC_delEntry(m.list, m.list->forw->forw, m.list->back, LiC_freeItemInfoEntry);
    m.first = m.list->forw;
    // Removal stops at ")". Adding takes the list head, so the backward walk of
    // LiC_insertMemberByAdjustment meets ")" first and then "(", which becomes the anchor when
    // nothing lies between.
    m.stop = forRemoval ? m.list->back : static_cast<listEntry *>(m.list);
    return true;
}

}  // namespace

int LiC_canEntryBeInserted(const char *key, struct itemInfoEntry *token) {
    if (!token || !token->multiValue || !token->data) return -1;
    auto *sub = static_cast<namedList *>(token->data);
    for (listEntry *p = sub->forw; p != sub; p = p->forw) {
        itemInfoEntry *e = info(p);
        // A nested group is enough, whatever the key. Without one the opening bracket decides: "("
        // accepts members, while "[" does so for FAIRSHARE alone.
        if (e->multiValue) return 0;
        if (e->name != INFO_GROUP || !e->data) continue;
        const char *text = static_cast<const char *>(e->data);
        if (strcmp(text, "(") == 0 || (strcmp(text, "[") == 0 && key && strcmp(key, "FAIRSHARE") == 0))
            return 0;
    }
    return -1;
}

void LiC_rmDftElem4AddMember(struct namedList *subList) {
    if (!subList) return;
    for (listEntry *p = subList->forw; p != subList;) {
        // Fetched before p may be freed. The multiValue test below matters as well: the data of
        // such a token is a list, not text to compare.
        listEntry *next = p->forw;
        if (isValue(p) && !info(p)->multiValue && info(p)->data &&
            strcmp(static_cast<char *>(info(p)->data), "-") == 0) {
            listRemoveEntry(subList, p);
            LiC_freeItemInfoEntry(p);
        }
        p = next;
    }
}

// stop must be reachable from first, as the walk doesn't test for the list head.
// LiC_rmOneKeyMemberInItem uses the count to notice that a match is the last member.
int LiC_calcValidEntryNum(struct listEntry *first, struct listEntry *stop) {
    int n = 0;
    for (listEntry *p = first; p && p != stop; p = p->forw)
        if (isValue(p)) n++;
    return n;
}

struct itemInfoEntry *LiC_constructMultiValueEntry(struct namedList *list, struct itemInfoEntry *first,
                                                   struct itemInfoEntry *last) {
    static const char fn[] = "LiC_createMuliValueList";
    if (!list || !first) return nullptr;
    if (!last) last = first;
    namedList *sub = listCreate("multiValue");
    if (!sub) {
        LiC_logStepFailed(fn, "listCreate");
        return nullptr;
    }
    itemInfoEntry *group = LiC_putTempItemEntry(INFO_VALUE, nullptr, nullptr);
    if (!group || !LiC_putTempItemEntry(INFO_GROUP, "(", sub)) {
        LiC_logStepFailed(fn, "LiC_putTempItemEntry");
        LiC_freeItemInfoEntry(group);
        listDestroy(sub, LiC_freeItemInfoEntry);
        return nullptr;
    }
    // Created apart and appended after the move, so that it ends up behind the moved tokens. The
    // group and both brackets exist before the item's list is changed, so a failed allocation
    // leaves that list as it was.
    itemInfoEntry *close = LiC_putTempItemEntry(INFO_GROUP, ")", nullptr);
    if (!close) {
        LiC_logStepFailed(fn, "LiC_putTempItemEntry");
        LiC_freeItemInfoEntry(group);
        listDestroy(sub, LiC_freeItemInfoEntry);
        return nullptr;
    }
    listInsertEntryBefore(list, first, group);
    // Remembered now, because last->forw changes once last has moved into the sub-list.
    listEntry *stop = last->forw;
    for (listEntry *p = first; p != stop && p != list;) {
        listEntry *next = p->forw;
        listRemoveEntry(list, p);
        listInsertEntryAtBack(sub, p);
        p = next;
    }
    listInsertEntryAtBack(sub, close);
    group->multiValue = 1;
    group->data = sub;
    // The group now stands for the value in the item and takes over titleName; clearing it in last
    // leaves the string with one owner.
    group->titleName = last->titleName;
    last->titleName = nullptr;
    last->name = INFO_WORD;
    return group;
}

// Walks backwards from stop to find the last member and count the members on its line. On -1 the
// new token still belongs to the caller, which frees it.
int LiC_insertMemberByAdjustment(struct namedList *list, struct listEntry *first, struct listEntry *stop,
                                 int popularNumber, int startPoint, struct itemInfoEntry *newToken) {
    if (!list || !newToken) return -1;
    if (!first) {
        first = list->forw;
        stop = list->back;
    }
    if (!stop) return -1;
    listEntry *lastMember = nullptr;
    bool closePassed = false;
    int count = 0;
    for (listEntry *p = stop->back; p != list; p = p->back) {
        if (isKind(p, INFO_GROUP)) {
            // The second bracket met from the end is the opening one. With no member in between,
            // the new token goes behind that bracket.
            if (closePassed) {
                if (!lastMember) lastMember = p;
                break;
            }
            closePassed = true;
        } else if (isValue(p)) {
            count++;
            if (!lastMember) lastMember = p;
        } else if (isKind(p, INFO_NEWLINE) && lastMember) {
            break;
        }
        if (p == first) break;
    }
    // No member and no second bracket: the token goes directly behind first, without a blank.
    if (!lastMember) return listInsertEntryAfter(list, first, newToken) == 0 ? 0 : -1;
    listEntry *after = lastMember;
    // A popular number of 0 means no limit per line. With 3, a last line of two members gets a
    // blank and the new one; a line of three gives 3 < 3, false, so the member starts a new line.
    if (popularNumber == 0 || count < popularNumber) {
        itemInfoEntry *blank = LiC_putTempItemEntry(INFO_BLANK, " ", nullptr);
        if (!blank) return -1;
        listInsertEntryAfter(list, after, blank);
        after = blank;
    } else {
        after = LiC_insertLineBreakAndSpacesAfterEntry(list, after, startPoint);
        if (!after) return -1;
    }
    return listInsertEntryAfter(list, after, newToken) == 0 ? 0 : -1;
}

// Finds the cut in two walks from the gap, back to the line's start and on to its end, and gives
// up as soon as either meets a value. before must be a token still in the list, or the list head.
void LiC_cleanEmptyLine(struct namedList *list, struct listEntry *before, struct listEntry *first) {
    if (!list || !before) return;
    auto stopsWalk = [&](listEntry *p) {
        // The head is compared first, since isKind may not be called on it.
        return p == list || p == first || isKind(p, INFO_EQUAL) || isKind(p, INFO_GROUP);
    };
    // Backwards: does the line still hold a value, and where does it start?
    listEntry *cutStart = list;
    bool atValueStart = false;  // the cut starts right behind '=', a bracket or the list's start
    for (listEntry *p = before;; p = p->back) {
        if (stopsWalk(p)) {
            cutStart = p->forw;
            atValueStart = true;
            break;
        }
        if (isValue(p)) return;
        if (isKind(p, INFO_NEWLINE)) {
            // Behind a continuation the newline stays and the cut starts after it; otherwise the
            // newline goes with the line.
            cutStart = afterContinuation(list, p) ? p->forw : p;
            break;
        }
    }
    // Forwards to the end of the line.
    bool continued = false;
    listEntry *cutEnd = list;
    for (listEntry *p = before->forw; p != list; p = p->forw) {
        if (isValue(p)) return;
        if (isKind(p, INFO_CONTINUE)) continued = true;
        if (isKind(p, INFO_GROUP)) {
            cutEnd = p;
            break;
        }
        if (isKind(p, INFO_NEWLINE)) {
            if (afterContinuation(list, p)) {
                // A continued line is cut including its newline. Removing b from "a \", "b \", "c"
                // leaves "a \", "c", and the backslash after a stays because c still follows.
                cutEnd = p->forw;
                continued = true;
            } else {
                cutEnd = p;
            }
            break;
        }
    }
    // A first line left empty lets the next line's value move up.
    if (atValueStart && cutEnd != list && !isKind(cutEnd, INFO_GROUP) && !isKind(cutEnd, INFO_KEY)) {
        // Extends the cut over the next line's indentation, so its value lands directly behind the
        // "=" or bracket.
        for (listEntry *p = cutEnd; p != list && !isKind(p, INFO_GROUP) && !isKind(p, INFO_KEY); p = p->forw)
            if (isValue(p)) {
                cutEnd = p;
                break;
            }
    }
    if (cutStart == list) return;
    // A last line left empty takes the backslash of the line before with it,
    // and the blanks before that backslash.
    if (!continued && !stopsWalk(cutStart->back)) {
        // Example: in "(a \" followed by "c)", removing c leaves an empty last line. The cut then
        // reaches back over the newline, the backslash and the blank before it, and "(a)" remains.
        for (listEntry *p = cutStart->back; !stopsWalk(p); p = p->back)
            if (isKind(p, INFO_CONTINUE)) {
                cutStart = p;
                while (!stopsWalk(cutStart->back) &&
                       (isKind(cutStart->back, INFO_BLANK) || isKind(cutStart->back, INFO_TAB)))
                    cutStart = cutStart->back;
                break;
            }
    }
    if (cutStart != cutEnd) LiC_delEntry(list, cutStart, cutEnd, LiC_freeItemInfoEntry);
}

int LiC_addMember(confKeyEnt *keyList, const liveConfRequest *req) {
    static const char fn[] = "LiC_addMember";
    itemElement *item = memberRequestItem(keyList, req, fn);
    if (!item) return -1;
    // Keys are applied one after the other, so a failure at a later key returns -1 with the
    // earlier ones already changed.
    for (confKeyEnt *k = keyList; k->key; k++) {
        if (!isMemberKey(k)) continue;
        if (isGroupKey(k->key) && LiC_orderGroup(req->identity, k->val, req->object_type, 0) != 0) {
            LiC_logStepFailed(fn, "LiC_orderGroup");
            return -1;
        }
        itemInfoEntry *first = nullptr, *last = nullptr;
        if (LiC_findEntryFromItem(item, k->key, &first, &last) != 0) {
            // A share list is written as update writes it: in brackets, so
            // that the new line reads FAIRSHARE=USER_SHARES[[...]].
            std::string value = strcmp(k->key, "FAIRSHARE") == 0 ? "[" + std::string(k->val) + "]" : k->val;
            if (LiC_addNewKeyToSection(item, k->key, value.c_str()) != 0) {
                LiC_logStepFailed(fn, "LiC_addNewKeyToSection");
                return -1;
            }
            continue;
        }
        bool horizontal = item->section->format == 'H';
        // Checked before the key's tokens are touched: a horizontal value without a key token in
        // front of it is refused.
        if (horizontal && !keyTokenBefore(item->itemInfoList, first)) {
            vq_syslog(LOG_ERR, "%s: can't find the key:<%s>", fn, k->key);
            return -1;
        }
        MemberList m;
        if (!chooseMemberList(item, k->key, first, last, false, fn, m)) return -1;
        // Both measures are taken before the first insertion, so the new members follow the layout
        // the list had and not one they have altered themselves.
        int popular = LiC_calcPopularNumber(m.first, m.stop);
        int start = LiC_calcStartPoint(m.first, m.stop);
        namedList *values = LiC_createBracketValue(item->section, k->val);
        if (!values) {
            LiC_logStepFailed(fn, "LiC_createBracketValue");
            return -1;
        }
        const char *keyWord = LiC_getKeyWord(req->object_type, k->key);
        std::string word(keyWord ? keyWord : "");
        for (listEntry *p = values->forw; p != values;) {
            listEntry *next = p->forw;
            if (!isValue(p)) {
                p = next;
                continue;
            }
            // Unlinked first, so the token has one owner and listDestroy on values doesn't free
            // it.
            listRemoveEntry(values, p);
            itemInfoEntry *token = info(p);
            // Members inserted earlier in this loop lie within the searched stretch too, so a name
            // given twice replaces itself instead of appearing twice.
            itemInfoEntry *same = LiC_itemInfoEntryExist(word.c_str(), m.first, m.stop, token);
            if (same) {
                // The new token takes over the kind and titleName of the one it replaces. For
                // example, [user1, 20] takes the place of [user1, 10] without moving in the list.
                token->name = same->name;
                free(token->titleName);
                token->titleName = same->titleName;
                same->titleName = nullptr;
                listInsertEntryBefore(m.list, same, token);
                listRemoveEntry(m.list, same);
                LiC_freeItemInfoEntry(same);
            } else {
                if (horizontal) token->name = INFO_VALUE;
                if (LiC_insertMemberByAdjustment(m.list, m.first, m.stop, popular, start, token) != 0)
                    LiC_freeItemInfoEntry(token);
            }
            p = next;
        }
        listDestroy(values, LiC_freeItemInfoEntry);
    }
    return 0;
}

int LiC_rmMember(confKeyEnt *keyList, const liveConfRequest *req) {
    static const char fn[] = "LiC_RmMember";
    itemElement *item = memberRequestItem(keyList, req, fn);
    if (!item) return -1;
    for (confKeyEnt *k = keyList; k->key; k++) {
        if (!isMemberKey(k)) continue;
        const char *keyWord = LiC_getKeyWord(req->object_type, k->key);
        std::string word(keyWord ? keyWord : "");
        if (LiC_rmOneKeyMemberInItem(item, word.c_str(), k->key, k->val) != 0) return -1;
    }
    return 0;
}

// Missing arguments or a key the item lacks count as success, since there is nothing to remove.
// For horizontal items the line feed and key token are checked before any token changes.
int LiC_rmOneKeyMemberInItem(struct itemElement *item, const char *keyWord, const char *key,
                             const char *value) {
    static const char fn[] = "LiC_rmOneKeyInItem";
    if (!item || !key || !value || !item->section || !item->itemInfoList) return 0;
    itemInfoEntry *first = nullptr, *last = nullptr;
    if (LiC_findEntryFromItem(item, key, &first, &last) != 0) {
        LiC_liveDebug("%s: can't find the key:<%s>", fn, key);
        return 0;
    }
    namedList *items = item->itemInfoList;
    bool horizontal = item->section->format == 'H';
    listEntry *keyTok = nullptr;  // found before any member goes
    if (horizontal) {
        if (!keyLinesEnd(items, LiC_canEntryBeInserted(key, first) == 0 ? first : first->back)) {
            vq_syslog(LOG_ERR, "%s: the value of the key <%s> doesn't contain the line feed", fn, key);
            return -1;
        }
        keyTok = keyTokenBefore(items, first);
        if (!keyTok) {
            vq_syslog(LOG_ERR, "%s: can't find the key:<%s>", fn, key);
            return -1;
        }
    }
    MemberList m;
    if (!chooseMemberList(item, key, first, last, true, fn, m)) return -1;
    // Moves stop to the end of the line or the closing bracket, so blanks behind the last member
    // fall inside the stretch and can go with it.
    while (m.stop != m.list && !isKind(m.stop, INFO_NEWLINE) && !isKind(m.stop, INFO_GROUP))
        m.stop = m.stop->forw;

    namedList *values = LiC_createBracketValue(item->section, value);
    if (!values) {
        LiC_logStepFailed(fn, "LiC_createBracketValue");
        return -1;
    }
    bool keyDone = false;
    for (listEntry *v = values->forw; v != values && !keyDone; v = v->forw) {
        if (!isValue(v)) continue;
        itemInfoEntry *same;
        // Searches again after each removal, so repeated equal members go as well.
        while (!keyDone && (same = LiC_itemInfoEntryExist(keyWord, m.first, m.stop, info(v)))) {
            // Counted before the removal. For "a b" and a request to remove both, a is taken out
            // at a count of 2; at b the count is 1 and the whole key is settled instead.
            if (LiC_calcValidEntryNum(m.first, m.stop) < 2) {
                // Ends both loops: the branches below free tokens that m still points to.
                keyDone = true;
                // A vertical cell can't vanish without shifting the row's other values, so it
                // stays and becomes "-". Its old data is freed as a list or as text, depending on
                // multiValue.
                if (!horizontal) {
                    itemInfoEntry *cell = m.group ? m.group : first;
                    if (cell->multiValue)
                        listDestroy(static_cast<namedList *>(cell->data), LiC_freeItemInfoEntry);
                    else
                        free(cell->data);
                    cell->multiValue = 0;
                    cell->data = strdup("-");
                } else if (strcmp(key, "FAIRSHARE") == 0 && m.group) {
                    // Keeps the first and last token of the share list and deletes those between,
                    // so the key itself stays in the item.
                    LiC_delEntry(m.list, m.list->forw->forw, m.list->back, LiC_freeItemInfoEntry);
                } else {
                    // The key goes with its whole lines, from the blanks before the key token
                    // through the newline that ends its value.
                    listEntry *lineStart = keyTok;
                    while (lineStart->back != items && !isKind(lineStart->back, INFO_NEWLINE))
                        lineStart = lineStart->back;
                    listEntry *end = keyLinesEnd(items, keyTok->forw);
                    LiC_delEntry(items, lineStart, end ? end->forw : items, LiC_freeItemInfoEntry);
                }
                break;
            }
            listEntry *before = same->back;
            listEntry *after = same->forw;
            listRemoveEntry(m.list, same);
            LiC_freeItemInfoEntry(same);
            // An administrator directly followed by a bracket list, as in user1[...], loses that
            // list too; otherwise it would attach to the member before.
            if (isAdminKey(key) && after != m.list && after != m.stop && info(after)->multiValue) {
                listEntry *next = after->forw;
                listRemoveEntry(m.list, after);
                LiC_freeItemInfoEntry(after);
                after = next;
            }
            while (after != m.list && after != m.stop && isKind(after, INFO_BLANK)) {
                listEntry *next = after->forw;
                listRemoveEntry(m.list, after);
                LiC_freeItemInfoEntry(after);
                after = next;
            }
            // The last member of a line or list takes the blanks that
            // separated it from the member before it.
            bool lineEnd = after == m.list || isKind(after, INFO_GROUP) || isKind(after, INFO_NEWLINE);
            listEntry *sep = before;
            while (lineEnd && sep != m.list && (isKind(sep, INFO_BLANK) || isKind(sep, INFO_TAB)))
                sep = sep->back;
            // Example: removing b from "(a b)" finds a behind the blank, and deleting that blank
            // leaves "(a)". Removing a instead takes the blank after it and leaves "(b)".
            if (lineEnd && sep != before && sep != m.list && isValue(sep)) {
                LiC_delEntry(m.list, sep->forw, after, LiC_freeItemInfoEntry);
                // The old before was among the blanks just freed, and LiC_cleanEmptyLine needs a
                // token that is still linked.
                before = sep;
            }
            LiC_cleanEmptyLine(m.list, before, m.first);
        }
    }
    listDestroy(values, LiC_freeItemInfoEntry);
    return 0;
}
