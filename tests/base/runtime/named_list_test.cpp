/*
 * Tests a circular, doubly linked list whose head is itself a link in the ring, along with its
 * observers and iterators. Entries are structures that begin with the links, and the tests pass
 * them in, read them back through a cast and follow who has to free them. Errors show in three
 * places: the return value, the global listerrno and a log line, which the fixture captures from
 * standard error. Observer callbacks record what they see in a global vector, which gives the
 * order of events and the entry count at each.
 */
#include "base/runtime/named_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "tests/support/test_support.h"

namespace {

// The links come from the base, and the payload follows them. It holds plain data only, because
// entries are made with calloc, copied byte by byte by listDup and released with free.
struct Rec : listEntry {
    int v;
    char text[8];
};

Rec *newRec(int v, const char *text = "")
{
    // calloc matches the free used for entries and leaves both links null, which is how an entry
    // that was never inserted looks.
    auto *r = static_cast<Rec *>(std::calloc(1, sizeof(Rec)));
    r->v = v;
    // Text beyond 7 characters is cut, keeping room for the terminator.
    std::snprintf(r->text, sizeof r->text, "%s", text);
    return r;
}

// Collects the values in ring order. The walk ends when it comes back to the head, so an empty
// list, whose links point to itself, gives an empty vector.
std::vector<int> values(namedList *list)
{
    std::vector<int> out;
    for (listEntry *e = list->forw; e != list; e = e->forw) {
        out.push_back(static_cast<Rec *>(e)->v);
    }
    // The backward links must tell the same story.
    std::vector<int> back;
    // Read backwards, 1, 2, 3 comes as 3, 2, 1. Each value is put in front, so the result must
    // equal the forward walk unless a back link is wrong.
    for (listEntry *e = list->back; e != list; e = e->back) {
        back.insert(back.begin(), static_cast<Rec *>(e)->v);
    }
    EXPECT_EQ(out, back);
    return out;
}

struct LogLine {
    int level;
    std::string msg;
};

// Lines written to standard error by the logging module.
std::vector<LogLine> logLines(const std::string &text)
{
    // Matches the stamp, the pid, the level (group 1), a version of one word and the message
    // (group 2). A version containing blanks would spill its remaining words into the message.
    static const std::regex line(R"(^\w{3} +\d+ [\d:]+ \d{4} \d+ (\d+) \S+ (.*)$)");
    std::vector<LogLine> out;
    for (const std::string &l : vqtest::splitLines(text)) {
        std::smatch m;
        // Output that does not have the form of a log line is passed over, so other text on
        // standard error does not disturb the tests.
        if (std::regex_match(l, m, line)) {
            out.push_back({std::stoi(m[1]), m[2]});
        }
    }
    return out;
}

class NamedList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 1 sends log lines to standard error, where they can be captured, and the mask lets
        // through even the LOG_DEBUG3 lines that some tests look for.
        _vq_openlog("nltest", nullptr, 1, "LOG_DEBUG3");
        // The variable is global and may hold the error of an earlier test.
        listerrno = 0;
        // Started after the open, so the captured text begins with what the test itself causes.
        err_ = std::make_unique<vqtest::CaptureFd>(2);
    }
    void TearDown() override { err_.reset(); }

    std::vector<LogLine> logged() { return logLines(err_->text()); }
    // Level and text must match as a whole, but other lines may stand beside the one sought. Where
    // silence matters, tests look at the lines of logged() instead.
    bool loggedExactly(int level, const std::string &msg)
    {
        for (const LogLine &l : logged()) {
            if (l.level == level && l.msg == msg) {
                return true;
            }
        }
        return false;
    }

    // Held by pointer so that a test can end the capture early and take over standard error
    // itself.
    std::unique_ptr<vqtest::CaptureFd> err_;
};

}  // namespace

TEST_F(NamedList, InsertionsAndRemovals)
{
    namedList *list = listCreate("jobs");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->name, "jobs");
    EXPECT_EQ(list->numEnts, 0);
    // An empty list answers null without reporting an error, which sets it apart from a null list
    // argument, where listerrno becomes 1.
    EXPECT_EQ(listGetFrontEntry(list), nullptr);
    EXPECT_EQ(listGetBackEntry(list), nullptr);
    EXPECT_EQ(listerrno, 0);

    Rec *a = newRec(1), *b = newRec(2), *c = newRec(3), *d = newRec(4);
    // Built up from the middle: 2, then 1 in front, 4 after 2 and 3 before 4, which gives 1, 2, 3,
    // 4 using each insert function once.
    EXPECT_EQ(listInsertEntryAtBack(list, b), 0);
    EXPECT_EQ(listGetFrontEntry(list), b);
    EXPECT_EQ(listGetBackEntry(list), b);
    EXPECT_EQ(listInsertEntryAtFront(list, a), 0);
    EXPECT_EQ(listInsertEntryAfter(list, b, d), 0);
    EXPECT_EQ(listInsertEntryBefore(list, d, c), 0);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list->numEnts, 4);
    Rec *front = newRec(0), *back = newRec(5);
    listInsertEntryAfter(list, list, front);  // the list itself as predecessor: the front
    listInsertEntryBefore(list, list, back);  // as successor: the back
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    listRemoveEntry(list, c);
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(list->numEnts, 5);
    EXPECT_EQ(c->forw, d);  // a removed entry keeps its links

    Rec never{};  // zero-filled, never inserted
    // Its links are null, so there is nothing to unlink. The call must neither follow them nor
    // lower the count, which stays at 5.
    listRemoveEntry(list, &never);
    EXPECT_EQ(list->numEnts, 5);
    EXPECT_EQ(values(list).size(), 5u);
    std::free(c);

    // This empties the ring but does not free the entries, so the loop below has to. c was removed
    // and freed before and must not be in it.
    listRemoveAllEntries(list);
    EXPECT_EQ(list->numEnts, 0);
    EXPECT_EQ(list->forw, list);
    for (Rec *r : {a, b, d, front, back}) {
        std::free(r);
    }
    listDestroy(list, nullptr);

    namedList *unnamed = listCreate(nullptr);
    // A null name is stored as an empty string, so name can be read without a check.
    EXPECT_STREQ(unnamed->name, "");
    listDestroy(unnamed, nullptr);
}

TEST_F(NamedList, NullArgumentsAreLoggedAndCounted)
{
    namedList *list = listCreate("l");
    Rec *r = newRec(1);

    EXPECT_EQ(listInsertEntryBefore(list, nullptr, r), -1);
    // Number 1 is "Bad arguments" in the table of listStrError.
    EXPECT_EQ(listerrno, 1);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listInsertEntryBefore: expected a non-null successor but got a null one"));
    listerrno = 0;
    // The list stands for a valid successor here, so the null entry is the one fault left to
    // report.
    EXPECT_EQ(listInsertEntryBefore(list, list, nullptr), -1);
    EXPECT_EQ(listerrno, 1);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listInsertEntryBefore: expected a non-null entry but got a null one"));
    EXPECT_EQ(list->numEnts, 0);

    listerrno = 0;
    EXPECT_EQ(listGetFrontEntry(nullptr), nullptr);
    EXPECT_EQ(listerrno, 1);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listGetFrontEntry: expected a non-null list but got a null one"));

    // Operations that only log leave listerrno alone.
    listerrno = 0;
    listRemoveEntry(list, nullptr);
    listDestroy(nullptr, nullptr);
    listDisplay(list, 1, nullptr, nullptr);
    EXPECT_EQ(listerrno, 0);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listRemoveEntry: expected a non-null entry but got a null one"));
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listDisplay: expected a non-null displayFunc but got a null one"));

    // No log line for the sort's NULL arguments.
    const size_t before = logged().size();
    EXPECT_EQ(listSort(nullptr, nullptr), -1);
    // Comparing the number of lines proves silence, which a search for one certain text could not.
    EXPECT_EQ(logged().size(), before);
    EXPECT_EQ(listSort(list, nullptr), -1);
    // The entry never got into the list, so destroying the list would not free it.
    std::free(r);
    listDestroy(list, nullptr);
}

namespace {

// One observer call. The entry is null when the event stands for a whole list that was joined on
// or taken away.
struct Seen {
    int type;
    listEntry *entry;
    int countAtCall;
};

std::vector<Seen> gSeen;
// What selectAll returns: 1 lets an event through to the callbacks, 0 holds it back.
int gSelectAnswer = 1;

int record(namedList *list, void *extra, listEvent *event)
{
    // The pointer given when the observer was made has to come back unchanged in each callback.
    EXPECT_EQ(extra, &gSeen);
    // The count is taken during the call, so tests can tell whether an observer runs before or
    // after numEnts changes.
    gSeen.push_back({event->type, event->entry, list->numEnts});
    return 0;
}
int selectAll(void *, listEvent *) { return gSelectAnswer; }

}  // namespace

TEST_F(NamedList, ObserversSeeEnterAndLeaveBeforeTheCountChanges)
{
    gSeen.clear();
    namedList *list = listCreate("watched");
    // The arguments after the select function come in pairs of event kind and callback.
    // LIST_EVENT_NULL ends them, and without it the function would read on past its arguments.
    listObserver *obs = listObserverCreate("obs", &gSeen, nullptr, LIST_EVENT_ENTER, record, LIST_EVENT_LEAVE,
                                           record, LIST_EVENT_NULL);
    ASSERT_NE(obs, nullptr);

    // A new list takes no observers until listAllowObservers has been called. Error 3 is the one
    // for a denied attachment.
    EXPECT_EQ(listObserverAttach(obs, list), -1);
    EXPECT_EQ(listerrno, 3);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listObserverAttach: list does not accept observers: \"watched\""));

    ASSERT_EQ(listAllowObservers(list), 0);
    // Allowing twice is accepted and changes nothing visible.
    EXPECT_EQ(listAllowObservers(list), 0);
    EXPECT_STREQ(list->observers->name, "Observer list");
    ASSERT_EQ(listObserverAttach(obs, list), 0);
    EXPECT_EQ(obs->list, list);

    Rec *a = newRec(1), *b = newRec(2);
    listInsertEntryAtBack(list, a);
    listInsertEntryAtBack(list, b);
    listRemoveEntry(list, a);
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[0].type, LIST_EVENT_ENTER);
    EXPECT_EQ(gSeen[0].entry, a);
    // The counts 0, 1 and 2 show the order: the first enter is seen with 0 entries counted, the
    // second with 1, and the leave still with 2.
    EXPECT_EQ(gSeen[0].countAtCall, 0);
    EXPECT_EQ(gSeen[1].countAtCall, 1);
    EXPECT_EQ(gSeen[2].type, LIST_EVENT_LEAVE);
    EXPECT_EQ(gSeen[2].entry, a);
    EXPECT_EQ(gSeen[2].countAtCall, 2);

    // A select callback answering 0 filters every event out.
    gSeen.clear();
    listObserver *picky = listObserverCreate("picky", &gSeen, selectAll, LIST_EVENT_ENTER, record, LIST_EVENT_NULL);
    // Detached first, so that the events below can come from picky alone. It also means the list
    // no longer owns obs.
    listObserverDetach(obs, list);
    EXPECT_EQ(obs->list, nullptr);
    listObserverAttach(picky, list);
    gSelectAnswer = 0;
    listInsertEntryAtBack(list, a);
    EXPECT_TRUE(gSeen.empty());
    gSelectAnswer = 1;
    listRemoveEntry(list, a);  // picky has no leave callback
    listInsertEntryAtBack(list, a);
    // Of the last two steps just the insertion is recorded, because picky has no callback for the
    // removal.
    EXPECT_EQ(gSeen.size(), 1u);

    // An event kind other than enter or leave is refused.
    listEvent bad{7, nullptr};
    listerrno = 0;
    EXPECT_EQ(listNotifyObservers(list, &bad), -1);
    EXPECT_EQ(listerrno, 1);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listNotifyObservers: invalide event type (7)"));

    // obs is on no list and must be destroyed by hand. picky is still attached and goes with the
    // list.
    listObserverDestroy(obs);
    listDestroy(list, nullptr);  // frees a, b and the attached observer
}

TEST_F(NamedList, ObserverCreateRejectsUnknownKinds)
{
    // The second pair has an unknown kind. The whole creation fails then, and the valid first pair
    // does not yield a partly filled observer.
    listObserver *obs = listObserverCreate("o", nullptr, nullptr, LIST_EVENT_ENTER, record, 5, record,
                                           LIST_EVENT_NULL);
    EXPECT_EQ(obs, nullptr);
    EXPECT_EQ(listerrno, 1);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listObserverCreate: invalid event ID (5) from the invoker"));
    // The terminator alone is a valid call: it gives an observer without callbacks, and a null
    // name is accepted too.
    listObserver *bare = listObserverCreate(nullptr, nullptr, nullptr, LIST_EVENT_NULL);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->enter, nullptr);
    EXPECT_EQ(bare->leave, nullptr);
    listObserverDestroy(bare);
}

TEST_F(NamedList, TraceClassLogsNotificationsAndDumps)
{
    namedList *list = listCreate("traced");
    listAllowObservers(list);
    listObserver *obs = listObserverCreate("obs", &gSeen, nullptr, LIST_EVENT_NULL);
    listObserverAttach(obs, list);
    Rec *a = newRec(1);
    listInsertEntryAtBack(list, a);
    // The mask already lets debug levels through, so the silence here comes from the trace class
    // being off and not from the level.
    EXPECT_TRUE(logged().empty());

    logclass |= LC_TRACE;
    listRemoveEntry(list, a);
    listInsertEntryAtBack(list, a);
    listDump(list);
    // The removal is reported as <1> and the insertion after it as <0>. The lines appear although
    // this observer has no callbacks.
    EXPECT_TRUE(loggedExactly(LOG_DEBUG3, "listNotifyObservers: Notifying observer \"obs\" of the event <1>"));
    EXPECT_TRUE(loggedExactly(LOG_DEBUG3, "listNotifyObservers: Notifying observer \"obs\" of the event <0>"));
    EXPECT_TRUE(loggedExactly(LOG_DEBUG, "listDump: Attaching iterator to the list <traced> numEnts=1"));
    char entryLine[128];
    // The address is printed with the same %p format, so the expected text agrees on any platform.
    std::snprintf(entryLine, sizeof entryLine, "listDump: Entry=<%p> is in list=<traced>", static_cast<void *>(a));
    EXPECT_TRUE(loggedExactly(LOG_DEBUG, entryLine));
    listDestroy(list, nullptr);
}

namespace {
// Returns the caller's hint on a match. A test can thus choose the match answer and show that the
// search accepts 1 and nothing else.
int equalOp(void *entry, void *subject, int hint)
{
    const int want = *static_cast<int *>(subject);
    const int v = static_cast<Rec *>(static_cast<listEntry *>(entry))->v;
    return v == want ? hint : 0;
}
// Called in the manner of qsort on an array of entry pointers, so each argument points to a
// pointer and needs one more step to reach the entry. The subtraction cannot overflow with the
// small values used here.
int byValue(const void *x, const void *y)
{
    const Rec *a = static_cast<const Rec *>(*static_cast<listEntry *const *>(x));
    const Rec *b = static_cast<const Rec *>(*static_cast<listEntry *const *>(y));
    return a->v - b->v;
}
}  // namespace

TEST_F(NamedList, SearchMatchesOnlyOne)
{
    namedList *list = listCreate("s");
    Rec *a = newRec(1), *b = newRec(2);
    listInsertEntryAtBack(list, a);
    listInsertEntryAtBack(list, b);
    int key = 2;
    EXPECT_EQ(listSearchEntry(list, &key, equalOp, 1), b);
    EXPECT_EQ(listSearchEntry(list, &key, equalOp, 2), nullptr);  // 2 is no match
    key = 9;
    EXPECT_EQ(listSearchEntry(list, &key, equalOp, 1), nullptr);
    // A null subject is reported as an error, whereas the search for 9 above simply finds nothing.
    EXPECT_EQ(listSearchEntry(list, nullptr, equalOp, 1), nullptr);
    EXPECT_EQ(listerrno, 1);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listSearchEntry: expected a non-null subject but got a null one"));
    listDestroy(list, nullptr);
}

TEST_F(NamedList, SortRelinksEntriesInOrder)
{
    gSeen.clear();
    namedList *list = listCreate("s");
    // Sorting an empty list counts as success.
    EXPECT_EQ(listSort(list, byValue), 0);
    listAllowObservers(list);
    for (int v : {3, 1, 2}) {
        listInsertEntryAtBack(list, newRec(v));
    }
    // Attached after the three insertions, so gSeen holds what the sort itself causes.
    listObserver *obs = listObserverCreate("o", &gSeen, nullptr, LIST_EVENT_ENTER, record, LIST_EVENT_LEAVE,
                                           record, LIST_EVENT_NULL);
    listObserverAttach(obs, list);
    EXPECT_EQ(listSort(list, byValue), 0);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list->numEnts, 3);
    // The sort takes each entry out and puts it back: three leaves first, then three enters in
    // sorted order, 6 events in all.
    ASSERT_EQ(gSeen.size(), 6u);
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gSeen[i].type, LIST_EVENT_LEAVE);
        EXPECT_EQ(gSeen[i + 3].type, LIST_EVENT_ENTER);
        order.push_back(static_cast<Rec *>(gSeen[i + 3].entry)->v);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    listDestroy(list, nullptr);
}

namespace {
// An entry whose text begins with "!" stands for one without text, which lets a test reach
// listCat's handling of a null answer.
char *catText(listEntry *e, void *) { return static_cast<Rec *>(e)->text[0] == '!' ? nullptr : static_cast<Rec *>(e)->text; }
std::vector<std::pair<int, int>> gPut;
int putPair(void *vector, int index, listEntry *e)
{
    // Checks that the vector argument is handed on as it was given, whatever its type.
    EXPECT_EQ(vector, &gPut);
    gPut.emplace_back(index, static_cast<Rec *>(e)->v);
    return 0;
}
std::vector<int> gShown;
int show(listEntry *e, void *hint)
{
    gShown.push_back(static_cast<Rec *>(e)->v + *static_cast<int *>(hint));
    return 0;
}
}  // namespace

TEST_F(NamedList, CatStopsAtThePieceThatDoesNotFit)
{
    namedList *list = listCreate("c");
    listInsertEntryAtBack(list, newRec(1, "a"));
    listInsertEntryAtBack(list, newRec(2, "bc"));
    char buf[8];
    // Filled with a letter, so the comparisons below succeed only if listCat writes the terminator
    // itself.
    std::memset(buf, 'x', sizeof buf);
    // Size 4 holds "abc" and the terminator exactly, so no error is logged.
    listCat(list, LIST_TRAVERSE_FORWARD, buf, 4, catText, nullptr);
    EXPECT_STREQ(buf, "abc");
    EXPECT_TRUE(logged().empty());
    // After "a" just one character fits before the terminator. "bc" is left out as a whole instead
    // of being cut to "b".
    listCat(list, LIST_TRAVERSE_FORWARD, buf, 3, catText, nullptr);
    EXPECT_STREQ(buf, "a");
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listCat: the provided buffer is not big enough"));
    listCat(list, LIST_TRAVERSE_BACKWARD, buf, 8, catText, nullptr);
    EXPECT_STREQ(buf, "bca");
    // Size 1 has room for the terminator alone, so the result is an empty string.
    listCat(list, LIST_TRAVERSE_FORWARD, buf, 1, catText, nullptr);
    EXPECT_STREQ(buf, "");

    listInsertEntryAtFront(list, newRec(0, "!"));  // cat answers NULL for it: skipped
    listCat(list, 0, buf, 8, catText, nullptr);
    EXPECT_STREQ(buf, "abc");
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listCat: catFunc returned NULL string"));

    // With size 0 not one byte may be written, and the old content must survive.
    std::strcpy(buf, "keep");
    listCat(list, 0, buf, 0, catText, nullptr);  // no room even for the terminator
    EXPECT_STREQ(buf, "keep");
    listDestroy(list, nullptr);
}

TEST_F(NamedList, DirectionsOfTheWalks)
{
    namedList *list = listCreate("v");
    for (int v : {1, 2, 3}) {
        listInsertEntryAtBack(list, newRec(v));
    }
    const struct {
        int direction;
        std::vector<int> want;
    } cases[] = {{0, {1, 2, 3}}, {1, {1, 2, 3}}, {2, {3, 2, 1}}, {3, {3}}};
    for (const auto &c : cases) {
        listEntry *vec[3] = {nullptr, nullptr, nullptr};
        // Without a put function the vector is filled as an array of entry pointers, so it needs a
        // slot for each entry of the list.
        list2Vector(list, c.direction, vec, nullptr);
        std::vector<int> got;
        for (size_t i = 0; i < c.want.size(); ++i) {
            ASSERT_NE(vec[i], nullptr);
            got.push_back(static_cast<Rec *>(vec[i])->v);
        }
        EXPECT_EQ(got, c.want) << "direction " << c.direction;
    }
    gPut.clear();
    list2Vector(list, 2, &gPut, putPair);
    // The index counts the steps of the walk and not the place in the list: going backward, index
    // 0 goes with value 3.
    EXPECT_EQ(gPut, (std::vector<std::pair<int, int>>{{0, 3}, {1, 2}, {2, 1}}));
    gShown.clear();
    int hint = 10;
    listDisplay(list, 1, show, &hint);
    // The hint 10 is added to each value, which shows that it reaches the callback: 1, 2, 3 become
    // 11, 12, 13.
    EXPECT_EQ(gShown, (std::vector<int>{11, 12, 13}));

    list2Vector(list, 1, nullptr, nullptr);  // no vector and no put function
    EXPECT_EQ(listerrno, 1);
    listDestroy(list, nullptr);
}

TEST_F(NamedList, SplicingWholeLists)
{
    gSeen.clear();
    namedList *l1 = listCreate("one"), *l2 = listCreate("two"), *empty = listCreate("empty");
    listAllowObservers(l1);
    listAllowObservers(l2);
    listObserver *o1 = listObserverCreate("o1", &gSeen, nullptr, LIST_EVENT_ENTER, record, LIST_EVENT_LEAVE, record,
                                          LIST_EVENT_NULL);
    listObserver *o2 = listObserverCreate("o2", &gSeen, nullptr, LIST_EVENT_ENTER, record, LIST_EVENT_LEAVE, record,
                                          LIST_EVENT_NULL);
    Rec *a = newRec(1), *d = newRec(4);
    listInsertEntryAtBack(l1, a);
    listInsertEntryAtBack(l1, d);
    listInsertEntryAtBack(l2, newRec(2));
    listInsertEntryAtBack(l2, newRec(3));
    // Attached once both lists are filled, so the events checked below come from the splice alone.
    listObserverAttach(o1, l1);
    listObserverAttach(o2, l2);

    // Moves the entries 2 and 3 between 1 and 4 without copying them. l2 is left as a valid empty
    // list whose link points to itself.
    listInsertListAfter(l1, a, l2);
    EXPECT_EQ(values(l1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(l1->numEnts, 4);
    EXPECT_EQ(l2->numEnts, 0);
    EXPECT_EQ(l2->forw, l2);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].type, LIST_EVENT_ENTER);  // list1's observer first
    EXPECT_EQ(gSeen[0].entry, nullptr);
    // One event with a null entry stands for the whole splice. The list still counts 2 at that
    // time, so here too the observer runs before the change.
    EXPECT_EQ(gSeen[0].countAtCall, 2);
    EXPECT_EQ(gSeen[1].type, LIST_EVENT_LEAVE);
    EXPECT_EQ(gSeen[1].entry, nullptr);

    // Into an empty list1: refused.
    gSeen.clear();
    listInsertEntryAtBack(l2, newRec(5));
    // The insertion above was itself seen by o2, so the record is cleared again before the refused
    // call.
    gSeen.clear();
    listInsertListAfter(empty, empty, l2);
    // A refused splice leaves both lists as they were, and neither observer hears of it.
    EXPECT_EQ(l2->numEnts, 1);
    EXPECT_EQ(empty->numEnts, 0);
    EXPECT_TRUE(gSeen.empty());
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listInsertListAfter: expected a non-null list1 empty but got a null one"));

    // An empty list2 changes nothing and logs nothing.
    const size_t lines = logged().size();
    listInsertListAfter(l1, a, empty);
    EXPECT_EQ(logged().size(), lines);
    EXPECT_EQ(l1->numEnts, 4);

    listLinkTogether(l1, l2);
    EXPECT_EQ(values(l1), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(l1->numEnts, 5);
    EXPECT_EQ(l2->numEnts, 0);
    ASSERT_EQ(gSeen.size(), 1u);  // list1's observers once; list2's not at all
    EXPECT_EQ(gSeen[0].type, LIST_EVENT_ENTER);
    EXPECT_EQ(gSeen[0].entry, nullptr);

    // Unlike listInsertListAfter, this function accepts an empty list as the one to extend.
    listLinkTogether(empty, l1);  // forms the empty list
    EXPECT_EQ(values(empty), (std::vector<int>{1, 2, 3, 4, 5}));
    // Joining a list to itself could close the ring wrongly or double the count, so both are
    // checked.
    listLinkTogether(empty, empty);  // a list onto itself stays as it is
    EXPECT_EQ(empty->numEnts, 5);
    EXPECT_EQ(values(empty).size(), 5u);

    // By now the entries have all moved to the last list. The other two are destroyed empty, so no
    // entry is freed twice.
    listDestroy(l1, nullptr);
    listDestroy(l2, nullptr);
    listDestroy(empty, nullptr);
}

TEST_F(NamedList, DupCopiesEntryBytes)
{
    namedList *list = listCreate("orig");
    listAllowObservers(list);
    listInsertEntryAtBack(list, newRec(1, "one"));
    listInsertEntryAtBack(list, newRec(2, "two"));
    // The size tells how many bytes of each entry to copy. The list does not know the type, so the
    // payload would be cut short with a smaller one.
    namedList *copy = listDup(list, sizeof(Rec));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "orig");
    EXPECT_EQ(copy->numEnts, 2);
    // The copy does not take over the permission for observers, although the original had it.
    EXPECT_EQ(copy->allowObservers, 0);
    EXPECT_EQ(values(copy), (std::vector<int>{1, 2}));
    // The copy has entries of its own, which is why both lists can be destroyed at the end.
    EXPECT_NE(copy->forw, list->forw);
    EXPECT_STREQ(static_cast<Rec *>(copy->back)->text, "two");

    // A size below that of the links is raised so that the ring can be built. The values are not
    // read here, since memory for them was not asked for.
    namedList *linksOnly = listDup(list, 0);  // still long enough to be linked
    ASSERT_NE(linksOnly, nullptr);
    EXPECT_EQ(linksOnly->numEnts, 2);
    listDestroy(linksOnly, nullptr);

    EXPECT_EQ(listDup(nullptr, sizeof(Rec)), nullptr);
    EXPECT_EQ(listerrno, 1);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listDup: expect a non-NULL list but get a NULL one"));
    listDestroy(copy, nullptr);
    listDestroy(list, nullptr);
}

namespace {
int gDestroyed;
// Stands in for the plain free and counts its calls, so the test can see that each entry is
// released once.
void destroyRec(void *r)
{
    ++gDestroyed;
    std::free(r);
}
}  // namespace

TEST_F(NamedList, DestroyHandsEveryEntryToTheFreeFunction)
{
    gSeen.clear();
    gDestroyed = 0;
    namedList *list = listCreate("d");
    listAllowObservers(list);
    listObserver *o = listObserverCreate("o", &gSeen, nullptr, LIST_EVENT_LEAVE, record, LIST_EVENT_NULL);
    listObserverAttach(o, list);
    for (int v : {1, 2, 3}) {
        listInsertEntryAtBack(list, newRec(v));
    }
    listDestroy(list, destroyRec);
    EXPECT_EQ(gDestroyed, 3);
    ASSERT_EQ(gSeen.size(), 3u);  // a leave for each, front first
    // The entries leave one at a time, with 3 counted at the first event and 1 at the last. An
    // observer therefore still sees a usable entry in each call.
    EXPECT_EQ(gSeen[0].countAtCall, 3);
    EXPECT_EQ(gSeen[2].countAtCall, 1);
}

TEST_F(NamedList, IteratorFollowsTheCircle)
{
    namedList *list = listCreate("it");
    Rec *a = newRec(1), *b = newRec(2);
    listInsertEntryAtBack(list, a);
    listInsertEntryAtBack(list, b);
    listIterator *it = listIteratorCreate("walker");
    ASSERT_NE(it, nullptr);
    EXPECT_STREQ(it->name, "walker");
    ASSERT_EQ(listIteratorAttach(it, list), 0);
    EXPECT_EQ(listIteratorGetSubjectList(it), list);
    // Attaching puts the iterator on the front entry, so the first call of listIteratorNext
    // already gives the second one.
    EXPECT_EQ(listIteratorGetCurEntry(it), a);
    listEntry *e = nullptr;
    listIteratorNext(it, &e);
    EXPECT_EQ(e, b);
    EXPECT_EQ(listIteratorIsEndOfList(it), 0);
    listIteratorNext(it, &e);
    // The head is a stop of its own in the ring and is reported as null: the walk goes a, b, null
    // and then a again, and the same backward.
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(listIteratorIsEndOfList(it), 1);
    listIteratorNext(it, &e);
    EXPECT_EQ(e, a);  // round to the front again
    listIteratorPrev(it, &e);
    EXPECT_EQ(e, nullptr);
    listIteratorPrev(it, &e);
    EXPECT_EQ(e, b);

    // Removing the current entry (without freeing it) keeps the walk going.
    ASSERT_EQ(listIteratorSetCurEntry(it, a, 1), 0);
    // Works because a removed entry keeps its links: a still points to b. Freeing a before the
    // next step would leave the iterator on released memory.
    listRemoveEntry(list, a);
    listIteratorNext(it, &e);
    EXPECT_EQ(e, b);

    listerrno = 0;
    // The 1 asks for a check that the entry is in the list. When it fails, the iterator stays
    // where it was, on b.
    EXPECT_EQ(listIteratorSetCurEntry(it, a, 1), -1);  // no longer in the list
    EXPECT_EQ(listerrno, 1);
    EXPECT_EQ(listIteratorGetCurEntry(it), b);
    EXPECT_TRUE(loggedExactly(LOG_ERR, "listIteratorSetCurEntry: failed to find the entry in list: it"));
    // With 0 the iterator takes the entry unseen, so the caller has to know that its links are
    // still good.
    EXPECT_EQ(listIteratorSetCurEntry(it, a, 0), 0);  // unchecked
    EXPECT_EQ(listIteratorGetCurEntry(it), a);

    listIteratorDetach(it);
    EXPECT_EQ(listIteratorGetSubjectList(it), nullptr);
    // Without a list the iterator reports the end, so a loop that tests for it stops.
    EXPECT_EQ(listIteratorIsEndOfList(it), 1);
    EXPECT_EQ(listIteratorSetCurEntry(it, b, 1), -1);  // no subject list

    listerrno = 0;
    // Any non-null value will do here. It shows that the call writes null into the result even
    // when the iterator itself is null.
    e = reinterpret_cast<listEntry *>(it);
    listIteratorNext(nullptr, &e);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(listerrno, 1);
    EXPECT_EQ(listIteratorIsEndOfList(nullptr), 1);

    namedList *empty = listCreate("e");
    // A detached iterator can be used again for another list.
    listIteratorAttach(it, empty);
    EXPECT_EQ(listIteratorGetCurEntry(it), nullptr);
    EXPECT_EQ(listIteratorIsEndOfList(it), 1);
    listIteratorDestroy(it);
    // a is still outside the list after its removal, so destroying the list would not free it.
    std::free(a);
    listDestroy(list, nullptr);
    listDestroy(empty, nullptr);
}

TEST_F(NamedList, ErrorTexts)
{
    const struct {
        int num;
        const char *text;
    } table[] = {
        {0, "No Error"},
        {1, "Bad arguments"},
        {2, "Memory allocation failed"},
        {3, "Permission denied for attaching observers"},
        {4, "Last Error (no error)"},
        {5, "Unknown error number 5"},
        {-1, "Unknown error number -1"},
    };
    for (const auto &row : table) {
        EXPECT_STREQ(listStrError(row.num), row.text) << row.num;
    }
}

TEST_F(NamedList, PErrorWritesPrefixAndText)
{
    // The fixture's capture of standard error has to end before a second one on the same
    // descriptor begins.
    err_.reset();
    vqtest::CaptureFd err(2);
    listerrno = 2;
    listPError("p");
    listPError(nullptr);
    // With a null prefix the ": " is left out as well, not just the name.
    EXPECT_EQ(err.text(), "p: Memory allocation failed\nMemory allocation failed\n");
}

TEST_F(NamedList, OldStyleOperations)
{
    listHeader *h = mkListHeader();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->forw, h);
    EXPECT_EQ(h->back, h);
    EXPECT_EQ(h->numEnts, 0);
    // These entries live on the stack, so at the end the header alone is freed.
    Rec a{}, b{};
    inList(h, &a);
    inList(h, &b);  // to the back
    EXPECT_EQ(h->forw, &a);
    EXPECT_EQ(a.forw, &b);
    EXPECT_EQ(h->back, &b);
    offList(&a);
    EXPECT_EQ(h->forw, &b);
    EXPECT_EQ(b.back, h);
    EXPECT_EQ(a.forw, &b);  // links kept
    std::free(h);

    namedList caller;
    // Filling the memory with a non-zero pattern proves that listInit sets each of the fields
    // checked below and does not count on zeroed memory.
    std::memset(&caller, 0x5a, sizeof caller);
    listInit(&caller);
    EXPECT_EQ(caller.forw, &caller);
    EXPECT_EQ(caller.back, &caller);
    EXPECT_EQ(caller.name, nullptr);
    EXPECT_EQ(caller.numEnts, 0);
    EXPECT_EQ(caller.allowObservers, 0);
    EXPECT_EQ(caller.observers, nullptr);
    // a still carries links from the old ring, whose header has been freed. The insertion
    // overwrites them and must not follow them.
    EXPECT_EQ(listInsertEntryAtBack(&caller, &a), 0);
    EXPECT_EQ(caller.numEnts, 1);
}
