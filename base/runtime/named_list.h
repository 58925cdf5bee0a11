// Named lists: circular doubly linked lists of caller records, with an entry
// count, observers told when entries enter or leave, and iterators.
//
// Callers begin their records with the two links (derive from listEntry, or
// make a listEntry the first member) and let the list link them; the list
// allocates entries only when duplicating a list. The list record is its own
// sentinel: its forward link is the front entry, its backward link the back
// entry, and an empty list points at itself with both. An entry with a NULL
// link (a freshly zeroed record) counts as not linked.
//
// Failures set `listerrno` (nothing resets it) and are logged with vq_syslog.
// No failure changes a list.
#pragma once

// The two links every entry begins with.
struct listEntry {
    struct listEntry *forw;  // towards the back of the list
    struct listEntry *back;  // towards the front
};

struct listObserver;

struct namedList : listEntry {
    char *name;                  // own copy ("" for a NULL name)
    int numEnts;
    int allowObservers;          // 0 or 1
    struct namedList *observers; // "Observer list", once observers are allowed
};

// Event kinds.
#define LIST_EVENT_ENTER 0
#define LIST_EVENT_LEAVE 1
// Ends the (kind, callback) pairs given to listObserverCreate.
#define LIST_EVENT_NULL 2

struct listEvent {
    int type;                // LIST_EVENT_ENTER or LIST_EVENT_LEAVE
    struct listEntry *entry; // NULL when a whole list was spliced in or out
};

typedef int (*LIST_ENTRY_SELECT_OP_T)(void *userData, struct listEvent *event);
typedef int (*LIST_ENTRY_CALLBACK_T)(struct namedList *list, void *userData, struct listEvent *event);

// An observer is itself an entry of its subject's observer list.
struct listObserver : listEntry {
    char *name;
    struct namedList *list;          // subject; NULL when detached
    void *extra;                     // user data handed to the callbacks
    LIST_ENTRY_SELECT_OP_T select;   // NULL takes every event; 0 from it skips the event
    LIST_ENTRY_CALLBACK_T enter;     // told of LIST_EVENT_ENTER; may be NULL
    LIST_ENTRY_CALLBACK_T leave;     // told of LIST_EVENT_LEAVE; may be NULL
};

struct listIterator {
    char *name;
    struct namedList *list;      // subject
    struct listEntry *curEnt;    // an entry, or the list itself at the end
};

// Old-style header of mkListHeader.
struct listHeader : listEntry {
    int numEnts;
};

// Errors of the list operations.
#define LIST_ERR_NOERR 0
#define LIST_ERR_BADARG 1
#define LIST_ERR_NOMEM 2
#define LIST_ERR_NOOBSVR 3
#define LIST_ERR_LAST 4
extern int listerrno;

// Callbacks: qsort-style comparison of two pointers to entry pointers;
// equal-op 1 means a match (no other value does); display, put and cat.
typedef int (*LIST_ENTRY_COMPARE_T)(const void *, const void *);
typedef int (*LIST_ENTRY_EQUALITY_OP_T)(void *entry, void *subject, int hint);
typedef int (*LIST_ENTRY_DISPLAY_FUNC_T)(struct listEntry *entry, void *hint);
typedef int (*LIST_ENTRY_PUT_FUNC_T)(void *vector, int index, struct listEntry *entry);
typedef char *(*LIST_ENTRY_CAT_FUNC_T)(struct listEntry *entry, void *hint);
typedef void (*LIST_ENTRY_DESTROY_FUNC_T)(void *entry);

// Directions of list2Vector, listDisplay and listCat: 0 counts as
// LIST_TRAVERSE_FORWARD; with LIST_TRAVERSE_BACKWARD set the walk starts at
// the back entry, with LIST_TRAVERSE_FORWARD set it steps forward.
#define LIST_TRAVERSE_FORWARD 0x1
#define LIST_TRAVERSE_BACKWARD 0x2

// New empty list (observers not allowed); NULL with error 2.
struct namedList *listCreate(const char *name);
// Removes every entry from the front (observers see each leave) and frees it
// with destroy (free() when NULL); destroys the observers, the name and the
// record.
void listDestroy(struct namedList *list, LIST_ENTRY_DESTROY_FUNC_T destroy);
// Opens the list to observers. 0, or -1 (error 1 or 2).
int listAllowObservers(struct namedList *list);
// Front / back entry; NULL for an empty list, and with error 1 for a NULL list.
struct listEntry *listGetFrontEntry(struct namedList *list);
struct listEntry *listGetBackEntry(struct namedList *list);
// Link entry before successor / after predecessor (the list itself as
// successor means the back, as predecessor the front). Observers see the
// enter before the count is raised. 0, or -1 with error 1.
int listInsertEntryBefore(struct namedList *list, struct listEntry *successor, struct listEntry *entry);
int listInsertEntryAfter(struct namedList *list, struct listEntry *predecessor, struct listEntry *entry);
int listInsertEntryAtFront(struct namedList *list, struct listEntry *entry);
int listInsertEntryAtBack(struct namedList *list, struct listEntry *entry);
// Moves every entry of list2 to the back of list1; list1's observers are told
// once (enter, no entry). A list linked to itself stays as it is.
void listLinkTogether(struct namedList *list1, struct namedList *list2);
// Moves every entry of list2 after predecessor in list1 (refused when list1
// is empty); list1's observers are told enter, list2's leave, with no entry.
void listInsertListAfter(struct namedList *list1, struct listEntry *predecessor, struct namedList *list2);
// Sorts with qsort (equal entries keep no defined order); observers see every
// leave, then every enter in the new order. 0, or -1 for a NULL argument or
// no memory.
int listSort(struct namedList *list, LIST_ENTRY_COMPARE_T compare);
// First entry from the front for which equalOp(entry, subject, hint) is 1.
struct listEntry *listSearchEntry(struct namedList *list, void *subject, LIST_ENTRY_EQUALITY_OP_T equalOp,
                                  int hint);
// Unlinks entry (its own links keep their values); observers see the leave
// before the count is lowered. An entry that is not linked is ignored.
void listRemoveEntry(struct namedList *list, struct listEntry *entry);
// Removes (does not free) every entry.
void listRemoveAllEntries(struct namedList *list);
// Tells the observers of list about event. 0, or -1 with error 1 (also for an
// event kind other than enter or leave; later observers are then not told).
int listNotifyObservers(struct namedList *list, struct listEvent *event);
// Hands the entries in direction to put(vector, i, entry), or without put
// stores them in the pointer array vector (room for the count).
void list2Vector(struct namedList *list, int direction, void *vector, LIST_ENTRY_PUT_FUNC_T put);
void listDisplay(struct namedList *list, int direction, LIST_ENTRY_DISPLAY_FUNC_T display, void *hint);
// Concatenates cat(entry, hint) of the entries in direction into buffer
// (size bytes, terminated); stops, logging, at the first piece that does not
// fit whole.
void listCat(struct namedList *list, int direction, char *buffer, int bufferSize, LIST_ENTRY_CAT_FUNC_T cat,
             void *hint);
// A new list of the same name with byte copies of the first entrySize bytes
// of every entry (each copy holds at least the links); no observers. NULL
// with error 1 or 2.
struct namedList *listDup(struct namedList *list, int entrySize);
// Debug listing of the entries (log class LC_TRACE).
void listDump(struct namedList *list);

// New observer: select may be NULL; then pairs (event kind, callback) ended by
// LIST_EVENT_NULL. NULL with error 1 for another kind, 2 without memory.
struct listObserver *listObserverCreate(const char *name, void *extra, LIST_ENTRY_SELECT_OP_T select, ...);
void listObserverDestroy(struct listObserver *observer);
// 0, or -1 with error 1 (NULL argument) or 3 (list does not accept observers).
int listObserverAttach(struct listObserver *observer, struct namedList *list);
void listObserverDetach(struct listObserver *observer, struct namedList *list);

struct listIterator *listIteratorCreate(const char *name);
void listIteratorDestroy(struct listIterator *iter);
// Positions the iterator at the front (at the end for an empty list).
int listIteratorAttach(struct listIterator *iter, struct namedList *list);
void listIteratorDetach(struct listIterator *iter);
struct namedList *listIteratorGetSubjectList(struct listIterator *iter);
// The current entry; NULL at the end.
struct listEntry *listIteratorGetCurEntry(struct listIterator *iter);
// Makes entry the current one; with check not 0 only when it is in the subject
// list (else -1, error 1, position unchanged).
int listIteratorSetCurEntry(struct listIterator *iter, struct listEntry *entry, int check);
// One step forward / backward; *entry gets the new current entry (NULL at the
// end; one more step comes round to the other end).
void listIteratorNext(struct listIterator *iter, struct listEntry **entry);
void listIteratorPrev(struct listIterator *iter, struct listEntry **entry);
int listIteratorIsEndOfList(struct listIterator *iter);

// Text of an error number; numbers out of range give "Unknown error number
// %d" in a buffer of this module that the next such call overwrites.
const char *listStrError(int errnum);
// Writes "prefix: " (when prefix is not NULL), listStrError(listerrno) and a
// newline to standard error.
void listPError(const char *prefix);

// Old-style operations: no names, counts, observers, checks or messages.
void inList(struct listEntry *successor, struct listEntry *entry);  // before successor
void offList(struct listEntry *entry);  // its links keep their values
struct listHeader *mkListHeader(void);  // NULL when memory runs out
void listInit(struct namedList *list);  // zeroes a caller-provided list and empties it
