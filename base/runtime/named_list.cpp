// Named lists with observers and iterators.
#include "base/runtime/named_list.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runtime/i18n.h"
#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/str_util.h"

int listerrno = LIST_ERR_NOERR;

namespace {

const int kListSet = 22;   // catalogue set of the list texts
const int kAllocSet = 33;  // catalogue set of the allocation texts

// Module state besides listerrno: the buffer of listStrError's unknown-number
// text.
struct NamedListState {
    char unknownText[128];
};
NamedListState gState;

// Logs a NULL argument; sets error 1 when asked. Returns true when arg is NULL.
template <typename T>
bool nullArg(T *arg, const char *fname, const char *word, bool setErr)
{
    if (arg != nullptr) {
        return false;
    }
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kListSet, 5600, "%s: expected a non-null %s but got a null one"),
              fname, word);
    if (setErr) {
        listerrno = LIST_ERR_BADARG;
    }
    return true;
}

void allocFailed(const char *fname)
{
    vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kAllocSet, 2, "%s: %s() failed, %m."), fname, "calloc");
    listerrno = LIST_ERR_NOMEM;
}

bool linked(const listEntry *entry)
{
    return entry->forw != nullptr && entry->back != nullptr;
}

void linkBefore(listEntry *successor, listEntry *entry)
{
    entry->forw = successor;
    entry->back = successor->back;
    successor->back->forw = entry;
    successor->back = entry;
}

void unlink(listEntry *entry)
{
    entry->back->forw = entry->forw;
    entry->forw->back = entry->back;
}

bool hasObservers(const namedList *list)
{
    return list->allowObservers && list->observers != nullptr && list->observers->forw != list->observers;
}

void notify(namedList *list, int type, listEntry *entry)
{
    if (hasObservers(list)) {
        listEvent event{type, entry};
        (void)listNotifyObservers(list, &event);
    }
}

int insertBefore(namedList *list, listEntry *successor, listEntry *entry)
{
    linkBefore(successor, entry);
    notify(list, LIST_EVENT_ENTER, entry);
    list->numEnts++;
    return 0;
}

// Visits the entries in the given direction: fn(entry, index).
template <typename Fn>
void traverse(namedList *list, int direction, Fn fn)
{
    if (direction == 0) {
        direction = LIST_TRAVERSE_FORWARD;
    }
    const bool forward = (direction & LIST_TRAVERSE_FORWARD) != 0;
    listEntry *e = (direction & LIST_TRAVERSE_BACKWARD) ? list->back : list->forw;
    for (int i = 0; e != list; ++i) {
        listEntry *next = forward ? e->forw : e->back;
        if (!fn(e, i)) {
            return;
        }
        e = next;
    }
}

void destroyObserver(void *observer)
{
    listObserverDestroy(static_cast<listObserver *>(observer));
}

}  // namespace

namedList *listCreate(const char *name)
{
    auto *list = static_cast<namedList *>(std::calloc(1, sizeof(namedList)));
    if (list == nullptr) {
        allocFailed("listCreate");
        return nullptr;
    }
    list->name = putstr_(name);
    if (list->name == nullptr) {
        std::free(list);
        allocFailed("listCreate");
        return nullptr;
    }
    list->forw = list;
    list->back = list;
    return list;
}

void listDestroy(namedList *list, LIST_ENTRY_DESTROY_FUNC_T destroy)
{
    if (nullArg(list, "listDestroy", "list", false)) {
        return;
    }
    while (list->forw != list) {
        listEntry *entry = list->forw;
        listRemoveEntry(list, entry);
        if (destroy != nullptr) {
            destroy(entry);
        } else {
            std::free(entry);
        }
    }
    if (list->allowObservers && list->observers != nullptr) {
        listDestroy(list->observers, destroyObserver);
    }
    std::free(list->name);
    std::free(list);
}

int listAllowObservers(namedList *list)
{
    if (nullArg(list, "listAllowObservers", "list", true)) {
        return -1;
    }
    if (list->allowObservers) {
        return 0;
    }
    list->observers = listCreate("Observer list");
    if (list->observers == nullptr) {
        return -1;
    }
    list->allowObservers = 1;
    return 0;
}

listEntry *listGetFrontEntry(namedList *list)
{
    if (nullArg(list, "listGetFrontEntry", "list", true)) {
        return nullptr;
    }
    return list->forw == list ? nullptr : list->forw;
}

listEntry *listGetBackEntry(namedList *list)
{
    if (nullArg(list, "listGetBackEntry", "list", true)) {
        return nullptr;
    }
    return list->back == list ? nullptr : list->back;
}

int listInsertEntryBefore(namedList *list, listEntry *successor, listEntry *entry)
{
    const char *fn = "listInsertEntryBefore";
    if (nullArg(list, fn, "list", true) || nullArg(entry, fn, "entry", true) ||
        nullArg(successor, fn, "successor", true)) {
        return -1;
    }
    return insertBefore(list, successor, entry);
}

int listInsertEntryAfter(namedList *list, listEntry *predecessor, listEntry *entry)
{
    const char *fn = "listInsertEntryAfter";
    if (nullArg(list, fn, "list", true) || nullArg(entry, fn, "entry", true) ||
        nullArg(predecessor, fn, "successor", true)) {
        return -1;
    }
    return insertBefore(list, predecessor->forw, entry);
}

int listInsertEntryAtFront(namedList *list, listEntry *entry)
{
    const char *fn = "listInsertEntryAtFront";
    if (nullArg(list, fn, "list", true) || nullArg(entry, fn, "entry", true)) {
        return -1;
    }
    return insertBefore(list, list->forw, entry);
}

int listInsertEntryAtBack(namedList *list, listEntry *entry)
{
    const char *fn = "listInsertEntryAtBack";
    if (nullArg(list, fn, "list", true) || nullArg(entry, fn, "entry", true)) {
        return -1;
    }
    return insertBefore(list, list, entry);
}

void listLinkTogether(namedList *list1, namedList *list2)
{
    const char *fn = "listLinkTogether";
    if (nullArg(list1, fn, "list1", false) || nullArg(list2, fn, "list2", false)) {
        return;
    }
    // A list linked to itself would end up counted twice.
    if (list2->forw == list2 || list1 == list2) {
        return;
    }
    listEntry *first = list2->forw;
    listEntry *last = list2->back;
    first->back = list1->back;
    list1->back->forw = first;
    last->forw = list1;
    list1->back = last;
    list2->forw = list2;
    list2->back = list2;
    notify(list1, LIST_EVENT_ENTER, nullptr);
    list1->numEnts += list2->numEnts;
    list2->numEnts = 0;
}

void listInsertListAfter(namedList *list1, listEntry *predecessor, namedList *list2)
{
    const char *fn = "listInsertListAfter";
    if (nullArg(list1, fn, "list1", false) || nullArg(list2, fn, "list2", false) ||
        nullArg(predecessor, fn, "pred", false)) {
        return;
    }
    if (list2->forw == list2 || list1 == list2) {
        return;
    }
    if (list1->forw == list1) {
        nullArg(static_cast<void *>(nullptr), fn, "list1 empty", false);
        return;
    }
    listEntry *first = list2->forw;
    listEntry *last = list2->back;
    listEntry *successor = predecessor->forw;
    predecessor->forw = first;
    first->back = predecessor;
    last->forw = successor;
    successor->back = last;
    list2->forw = list2;
    list2->back = list2;
    notify(list1, LIST_EVENT_ENTER, nullptr);
    notify(list2, LIST_EVENT_LEAVE, nullptr);
    list1->numEnts += list2->numEnts;
    list2->numEnts = 0;
}

int listSort(namedList *list, LIST_ENTRY_COMPARE_T compare)
{
    if (list == nullptr || compare == nullptr) {
        return -1;
    }
    size_t n = 0;
    for (listEntry *e = list->forw; e != list; e = e->forw) {
        ++n;
    }
    if (n == 0) {
        return 0;
    }
    auto **entries = static_cast<listEntry **>(std::calloc(n, sizeof(listEntry *)));
    if (entries == nullptr) {
        return -1;
    }
    size_t i = 0;
    for (listEntry *e = list->forw; e != list; e = e->forw) {
        entries[i++] = e;
    }
    std::qsort(entries, n, sizeof(listEntry *), compare);
    listRemoveAllEntries(list);
    for (i = 0; i < n; ++i) {
        insertBefore(list, list, entries[i]);
    }
    std::free(entries);
    return 0;
}

listEntry *listSearchEntry(namedList *list, void *subject, LIST_ENTRY_EQUALITY_OP_T equalOp, int hint)
{
    const char *fn = "listSearchEntry";
    if (nullArg(list, fn, "list", true) || nullArg(subject, fn, "subject", true) ||
        nullArg(equalOp, fn, "equal-op", true)) {
        return nullptr;
    }
    for (listEntry *e = list->forw; e != list; e = e->forw) {
        if (equalOp(e, subject, hint) == 1) {
            return e;
        }
    }
    return nullptr;
}

void listRemoveEntry(namedList *list, listEntry *entry)
{
    const char *fn = "listRemoveEntry";
    if (nullArg(list, fn, "list", false) || nullArg(entry, fn, "entry", false)) {
        return;
    }
    if (!linked(entry) || entry == list) {
        return;
    }
    unlink(entry);
    notify(list, LIST_EVENT_LEAVE, entry);
    list->numEnts--;
}

void listRemoveAllEntries(namedList *list)
{
    if (nullArg(list, "listRemoveAllEntries", "list", false)) {
        return;
    }
    while (list->forw != list) {
        listRemoveEntry(list, list->forw);
    }
}

int listNotifyObservers(namedList *list, listEvent *event)
{
    const char *fn = "listNotifyObservers";
    if (nullArg(list, fn, "list", true) || nullArg(event, fn, "event", true)) {
        return -1;
    }
    namedList *observers = list->observers;
    if (observers == nullptr) {
        return 0;
    }
    listEntry *e = observers->forw;
    while (e != observers) {
        listEntry *next = e->forw;  // a callback may detach its own observer
        auto *observer = static_cast<listObserver *>(e);
        if (logclass & LC_TRACE) {
            vq_syslog(LOG_DEBUG3, "%s: Notifying observer \"%s\" of the event <%d>", fn, observer->name,
                      event->type);
        }
        if (observer->select == nullptr || observer->select(observer->extra, event) != 0) {
            if (event->type == LIST_EVENT_ENTER) {
                if (observer->enter != nullptr) {
                    (void)observer->enter(list, observer->extra, event);
                }
            } else if (event->type == LIST_EVENT_LEAVE) {
                if (observer->leave != nullptr) {
                    (void)observer->leave(list, observer->extra, event);
                }
            } else {
                vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kListSet, 5602, "%s: invalide event type (%d)"), fn,
                          event->type);
                listerrno = LIST_ERR_BADARG;
                return -1;
            }
        }
        e = next;
    }
    return 0;
}

void list2Vector(namedList *list, int direction, void *vector, LIST_ENTRY_PUT_FUNC_T put)
{
    const char *fn = "list2Vector";
    if (nullArg(list, fn, "list", true)) {
        return;
    }
    if (put == nullptr && nullArg(vector, fn, "vector", true)) {
        return;
    }
    traverse(list, direction, [&](listEntry *e, int i) {
        if (put != nullptr) {
            (void)put(vector, i, e);
        } else {
            static_cast<listEntry **>(vector)[i] = e;
        }
        return true;
    });
}

void listDisplay(namedList *list, int direction, LIST_ENTRY_DISPLAY_FUNC_T display, void *hint)
{
    const char *fn = "listDisplay";
    if (nullArg(list, fn, "list", false) ||
        nullArg(display, fn, "displayFunc", false)) {
        return;
    }
    traverse(list, direction, [&](listEntry *e, int) {
        (void)display(e, hint);
        return true;
    });
}

void listCat(namedList *list, int direction, char *buffer, int bufferSize, LIST_ENTRY_CAT_FUNC_T cat, void *hint)
{
    const char *fn = "listCat";
    if (nullArg(list, fn, "list", false) || nullArg(cat, fn, "catFunc", false) ||
        nullArg(buffer, fn, "buffer", false)) {
        return;
    }
    if (bufferSize < 1) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kListSet, 5604, "%s: the provided buffer is not big enough"), fn);
        return;
    }
    buffer[0] = '\0';
    size_t used = 0;
    const size_t room = static_cast<size_t>(bufferSize) - 1;
    traverse(list, direction, [&](listEntry *e, int) {
        const char *piece = cat(e, hint);
        if (piece == nullptr) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kListSet, 5603, "%s: catFunc returned NULL string"), fn);
            return true;
        }
        const size_t len = std::strlen(piece);
        if (len > room - used) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kListSet, 5604, "%s: the provided buffer is not big enough"),
                      fn);
            return false;
        }
        std::memcpy(buffer + used, piece, len + 1);
        used += len;
        return true;
    });
}

namedList *listDup(namedList *list, int entrySize)
{
    const char *fn = "listDup";
    if (list == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kListSet, 6514, "%s: expect a non-NULL list but get a NULL one"),
                  fn);
        listerrno = LIST_ERR_BADARG;
        return nullptr;
    }
    namedList *copy = listCreate(list->name);
    if (copy == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kAllocSet, 4, "%s: %s() failed, %s."), fn, "listCreate",
                  listStrError(listerrno));
        return nullptr;
    }
    // Every copy is at least large enough for the links it is chained by.
    const size_t copyBytes = entrySize > 0 ? static_cast<size_t>(entrySize) : 0;
    const size_t blockBytes = std::max(copyBytes, sizeof(listEntry));
    for (listEntry *e = list->forw; e != list; e = e->forw) {
        void *block = std::calloc(1, blockBytes);
        if (block == nullptr) {
            allocFailed(fn);
            listDestroy(copy, nullptr);
            return nullptr;
        }
        std::memcpy(block, e, copyBytes);
        insertBefore(copy, copy, static_cast<listEntry *>(block));
    }
    return copy;
}

void listDump(namedList *list)
{
    if (list == nullptr || !(logclass & LC_TRACE)) {
        return;
    }
    const char *fn = "listDump";
    vq_syslog(LOG_DEBUG, "%s: Attaching iterator to the list <%s> numEnts=%d", fn, list->name, list->numEnts);
    for (listEntry *e = list->forw; e != list; e = e->forw) {
        vq_syslog(LOG_DEBUG, "%s: Entry=<%p> is in list=<%s>", fn, static_cast<void *>(e), list->name);
    }
}

listObserver *listObserverCreate(const char *name, void *extra, LIST_ENTRY_SELECT_OP_T select, ...)
{
    const char *fn = "listObserverCreate";
    auto *observer = static_cast<listObserver *>(std::calloc(1, sizeof(listObserver)));
    if (observer == nullptr) {
        allocFailed(fn);
        return nullptr;
    }
    observer->name = putstr_(name);
    if (observer->name == nullptr) {
        std::free(observer);
        allocFailed(fn);
        return nullptr;
    }
    observer->extra = extra;
    observer->select = select;
    va_list ap;
    va_start(ap, select);
    for (;;) {
        const int kind = va_arg(ap, int);
        if (kind == LIST_EVENT_NULL) {
            break;
        }
        if (kind == LIST_EVENT_ENTER) {
            observer->enter = va_arg(ap, LIST_ENTRY_CALLBACK_T);
        } else if (kind == LIST_EVENT_LEAVE) {
            observer->leave = va_arg(ap, LIST_ENTRY_CALLBACK_T);
        } else {
            va_end(ap);
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kListSet, 5606, "%s: invalid event ID (%d) from the invoker"),
                      fn, kind);
            listerrno = LIST_ERR_BADARG;
            listObserverDestroy(observer);
            return nullptr;
        }
    }
    va_end(ap);
    return observer;
}

void listObserverDestroy(listObserver *observer)
{
    if (nullArg(observer, "listObserverDestroy", "observer", false)) {
        return;
    }
    std::free(observer->name);
    std::free(observer);
}

int listObserverAttach(listObserver *observer, namedList *list)
{
    const char *fn = "listObserverAttach";
    if (nullArg(list, fn, "list", true) || nullArg(observer, fn, "observer", true)) {
        return -1;
    }
    if (!list->allowObservers || list->observers == nullptr) {
        vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kListSet, 5607, "%s: list does not accept observers: \"%s\""), fn,
                  list->name);
        listerrno = LIST_ERR_NOOBSVR;
        return -1;
    }
    // An observer watches one list at a time.
    if (observer->list != nullptr) {
        listObserverDetach(observer, observer->list);
    }
    insertBefore(list->observers, list->observers, observer);
    observer->list = list;
    return 0;
}

void listObserverDetach(listObserver *observer, namedList *list)
{
    const char *fn = "listObserverDetach";
    if (nullArg(observer, fn, "observer", false) || nullArg(list, fn, "list", false)) {
        return;
    }
    if (observer->list != nullptr && observer->list->observers != nullptr) {
        listRemoveEntry(observer->list->observers, observer);
    }
    observer->list = nullptr;
}

listIterator *listIteratorCreate(const char *name)
{
    const char *fn = "listIteratorCreate";
    auto *iter = static_cast<listIterator *>(std::calloc(1, sizeof(listIterator)));
    if (iter == nullptr) {
        allocFailed(fn);
        return nullptr;
    }
    iter->name = putstr_(name);
    if (iter->name == nullptr) {
        std::free(iter);
        allocFailed(fn);
        return nullptr;
    }
    return iter;
}

void listIteratorDestroy(listIterator *iter)
{
    if (nullArg(iter, "listIteratorDestroy", "iterator", false)) {
        return;
    }
    std::free(iter->name);
    std::free(iter);
}

int listIteratorAttach(listIterator *iter, namedList *list)
{
    const char *fn = "listIteratorAttach";
    if (nullArg(iter, fn, "iterator", true) || nullArg(list, fn, "list", true)) {
        return -1;
    }
    iter->list = list;
    iter->curEnt = list->forw;
    return 0;
}

void listIteratorDetach(listIterator *iter)
{
    if (nullArg(iter, "listIteratorDetach", "iterator", false)) {
        return;
    }
    iter->list = nullptr;
    iter->curEnt = nullptr;
}

namedList *listIteratorGetSubjectList(listIterator *iter)
{
    if (nullArg(iter, "listIteratorGetSubjectList", "iterator", true)) {
        return nullptr;
    }
    return iter->list;
}

listEntry *listIteratorGetCurEntry(listIterator *iter)
{
    if (nullArg(iter, "listIteratorGetCurEntry", "iterator", true)) {
        return nullptr;
    }
    if (iter->curEnt == nullptr || iter->curEnt == iter->list) {
        return nullptr;
    }
    return iter->curEnt;
}

int listIteratorSetCurEntry(listIterator *iter, listEntry *entry, int check)
{
    const char *fn = "listIteratorSetCurEntry";
    if (nullArg(iter, fn, "iterator", true) || nullArg(entry, fn, "entry", true)) {
        return -1;
    }
    if (check) {
        bool found = false;
        if (iter->list != nullptr) {
            for (listEntry *e = iter->list->forw; e != iter->list; e = e->forw) {
                if (e == entry) {
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            vq_syslog(LOG_ERR, _i18n_msg_get(vq_catd, kListSet, 5609, "%s: failed to find the entry in list: %s"), fn,
                      iter->list != nullptr ? iter->list->name : "");
            listerrno = LIST_ERR_BADARG;
            return -1;
        }
    }
    iter->curEnt = entry;
    return 0;
}

void listIteratorNext(listIterator *iter, listEntry **entry)
{
    if (nullArg(iter, "listIteratorNext", "iterator", true)) {
        if (entry != nullptr) {
            *entry = nullptr;
        }
        return;
    }
    if (iter->curEnt != nullptr) {
        iter->curEnt = iter->curEnt->forw;
    }
    if (entry != nullptr) {
        *entry = listIteratorGetCurEntry(iter);
    }
}

void listIteratorPrev(listIterator *iter, listEntry **entry)
{
    if (nullArg(iter, "listIteratorPrev", "iterator", true)) {
        if (entry != nullptr) {
            *entry = nullptr;
        }
        return;
    }
    if (iter->curEnt != nullptr) {
        iter->curEnt = iter->curEnt->back;
    }
    if (entry != nullptr) {
        *entry = listIteratorGetCurEntry(iter);
    }
}

int listIteratorIsEndOfList(listIterator *iter)
{
    if (nullArg(iter, "listIteratorIsEndOfList", "iterator", true)) {
        return 1;
    }
    return (iter->curEnt == nullptr || iter->curEnt == iter->list) ? 1 : 0;
}

const char *listStrError(int errnum)
{
    static const char *const texts[] = {
        "No Error",
        "Bad arguments",
        "Memory allocation failed",
        "Permission denied for attaching observers",
    };
    if (errnum >= LIST_ERR_NOERR && errnum < LIST_ERR_LAST) {
        return _i18n_msg_get(vq_catd, kListSet, 6510 + errnum, texts[errnum]);
    }
    if (errnum == LIST_ERR_LAST) {
        return "Last Error (no error)";  // marks the end of the table; no catalogue text
    }
    std::snprintf(gState.unknownText, sizeof gState.unknownText,
                  _i18n_msg_get(vq_catd, kListSet, 5614, "Unknown error number %d"), errnum);
    return gState.unknownText;
}

void listPError(const char *prefix)
{
    if (prefix != nullptr) {
        std::fprintf(stderr, "%s: ", prefix);
    }
    std::fprintf(stderr, "%s\n", listStrError(listerrno));
}

void inList(listEntry *successor, listEntry *entry)
{
    if (successor == nullptr || entry == nullptr) {
        return;
    }
    linkBefore(successor, entry);
}

void offList(listEntry *entry)
{
    if (entry == nullptr || !linked(entry)) {
        return;
    }
    unlink(entry);
}

listHeader *mkListHeader(void)
{
    auto *header = static_cast<listHeader *>(std::calloc(1, sizeof(listHeader)));
    if (header == nullptr) {
        return nullptr;
    }
    header->forw = header;
    header->back = header;
    return header;
}

void listInit(namedList *list)
{
    if (list == nullptr) {
        return;
    }
    *list = namedList{};
    list->forw = list;
    list->back = list;
}
