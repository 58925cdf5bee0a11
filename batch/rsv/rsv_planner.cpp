/*
 * Keeps weekly tables of reserved slots for each host and applies a slot operation to the
 * intervals a time window covers. ResPlannerList_walk ties the parts together: a recurring window
 * goes to every planner in the host's list, while a dated one is cut into calendar weeks,
 * rewritten as a day:hour:minute window for each and applied to that week's planner. A missing
 * week's planner is made and filled with the recurring reservations first. Booking, unbooking and
 * peak search differ only in the function passed in. Planners put in a table's list by other means
 * need RsvTimeTbl_indexPlanners before a dated walk.
 */
#include "batch/rsv/rsv_planner.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/calendar_date.h"
#include "base/conf/week_point.h"
#include "batch/rsv/rsv_instance.h"
#include "batch/rsv/rsv_table.h"
#include "batch/rsv/rsv_time.h"

namespace {

const char *const kWeekEdge = "0:0:0";

// A parsed end of a window.
struct Point {
    int day = 0;  // 0 for a daily point, else 1 Monday to 7 Sunday
    int hour = 0;
    int minute = 0;
    int interval = 0;  // rounded down for a begin, up for an end
};

int clampInterval(long v) { return v < 0 ? 0 : (v > RSV_INTERVALS ? RSV_INTERVALS : static_cast<int>(v)); }

// Reads one end of a window. A text that does not parse keeps what was read
// before the failure, so that "6:24:0" is a daily point ending at 24:00.
Point readPoint(const std::string &text, bool isEnd) {
    Point p;
    // As a begin this text means Sunday's first interval, which the default Point already holds;
    // as an end it means the end of Saturday.
    if (text == kWeekEdge) {
        if (isEnd) {
            p.day = 6;
            p.interval = RSV_INTERVALS;
        }
        return p;
    }
    std::string copy(text);
    float minute = 0, hour = 0;
    parse_time_ex(copy.data(), &minute, &hour, &p.day);
    p.hour = static_cast<int>(hour);
    p.minute = static_cast<int>(minute);
    long h6 = static_cast<long>(p.hour) * 6;
    // Six intervals make an hour. 8:15 gives 48 + 1 = 49 as a begin and 48 + 2 = 50 as an end, so
    // a partly used interval counts as used.
    p.interval = clampInterval(isEnd ? h6 + ((p.minute + 9L) * 6) / 60 : h6 + (p.minute * 6L) / 60);
    // A begin has to index a slot of the day, so one at the day's end moves back to the last
    // interval.
    if (!isEnd && p.interval == RSV_INTERVALS) p.interval = RSV_INTERVALS - 1;
    return p;
}

// The range is half-open: to is not touched, and from >= to does nothing.
void applyRange(ResPlanner *planner, int day, int from, int to, RSV_SLOT_OP_T op, int64_t amount) {
    for (int i = from; i < to; i++) op(&planner->slots[day][i], amount);
}

// The index key of a dated planner: its Sunday and its host.
std::string weekKey(const tmDay *sunday, const char *host) {
    char day[64];
    snprintf(day, sizeof day, "%d/%d/%d/%d ", sunday->year, sunday->month, sunday->mday, sunday->wday);
    return std::string(day) + (host != nullptr ? host : "");
}

// Each week takes two tmDay elements, so week i starts at index 2 * i and count is in weeks, not
// elements.
tmDay *weekVector(int count, const char *caller) {
    return static_cast<tmDay *>(RsvMod_calloc(count, 2 * static_cast<long long>(sizeof(tmDay)), caller));
}

}  // namespace

// Booking and unbooking the same amount over the same window cancel out. Neither checks a limit,
// so room must be tested beforehand.
void Rsv_bookSlot(int32_t *slot, int64_t amount) { *slot += static_cast<int32_t>(amount); }
void Rsv_unbookSlot(int32_t *slot, int64_t amount) { *slot -= static_cast<int32_t>(amount); }
// Here the amount is the address of an int32_t that collects the largest slot count. The slots are
// only read, and the caller must set the starting value.
void Rsv_peakSlot(int32_t *slot, int64_t accumulator) {
    auto *acc = reinterpret_cast<int32_t *>(static_cast<intptr_t>(accumulator));
    if (*slot > *acc) *acc = *slot;
}

ResPlanner *ResPlanner_new(const char *host, const tmDay *week) {
    auto *p = static_cast<ResPlanner *>(RsvMod_calloc(1, sizeof(ResPlanner), "ResPlanner_new"));
    if (p == nullptr) return nullptr;
    std::string title = std::string("Resource Weekly Planner for host <") + (host ? host : "") + ">";
    p->title = RsvMod_dup(title.c_str());
    // Without a week both dates stay zero. ResPlanner_applyWindow takes year 0 as undated and then
    // ignores disabled days.
    if (week != nullptr) {
        p->week[0] = week[0];
        p->week[1] = week[1];
    }
    return p;
}

// Does not unlink the planner or drop it from an index, so the caller must do that first. Both
// blocks go to free, so the allocation and string hooks must return memory that free accepts.
void ResPlanner_free(ResPlanner *planner) {
    if (planner == nullptr) return;
    free(planner->title);
    free(planner);
}

int tmDay_equal(const tmDay *a, const tmDay *b) {
    return a->mday == b->mday && a->wday == b->wday && a->month == b->month && a->year == b->year;
}

// Only the first day of the week is compared; the last argument is ignored.
int ResPlanner_isOfWeek(void *planner, void *week, int) {
    return tmDay_equal(&static_cast<ResPlanner *>(planner)->week[0], static_cast<tmDay *>(week));
}

int ResPlanner_isOutdated(ResPlanner *, tmDay *, int) { return 0; }

void ResPlannerList_trimOutdatedPlanners(ResPlannerList *list) {
    if (list == nullptr) return;
    tmDay *now = Rsv_thisWeek();
    listEntry *e = list->forw;
    while (e != list) {
        listEntry *next = e->forw;
        if (ResPlanner_isOutdated(static_cast<ResPlanner *>(e), now, 0)) listRemoveEntry(list, e);
        e = next;
    }
}

// Returns the host's list, making it on first use with one undated planner in it. The list belongs
// to the table, so callers must not free it.
ResPlannerList *RsvTimeTbl_getPlannerList(RsvTimeTbl *tbl, const char *host) {
    if (tbl == nullptr || host == nullptr) return nullptr;
    if (hashEnt *e = h_getEnt_(&tbl->plannerTab, host)) return static_cast<ResPlannerList *>(e->hData);
    std::string name = std::string("Planner list for host <") + host + ">";
    ResPlannerList *list = listCreate(name.c_str());
    if (list == nullptr) return nullptr;
    hashEnt *e = h_addEnt_(&tbl->plannerTab, host, nullptr);
    ResPlanner *undated = ResPlanner_new(host, nullptr);
    // The entry gets its data only after every allocation has succeeded. On failure all of it is
    // undone, because an entry left with null data would be returned as the host's list by the
    // next call.
    if (e == nullptr || undated == nullptr) {
        ResPlanner_free(undated);
        listDestroy(list, nullptr);
        if (e != nullptr) h_rmEnt_(&tbl->plannerTab, e);
        return nullptr;
    }
    e->hData = list;
    listInsertEntryAtBack(list, undated);
    return list;
}

// The caller frees the vector. An undated planner contributes a pair of all-zero dates.
tmDay *ResPlannerList_getWeeks(ResPlannerList *list, int *count) {
    *count = 0;
    if (list == nullptr) return nullptr;
    ResPlannerList_trimOutdatedPlanners(list);
    if (list->numEnts <= 0) return nullptr;
    tmDay *weeks = weekVector(list->numEnts, "ResPlannerList_getWeeks");
    if (weeks == nullptr) return nullptr;
    int i = 0;
    for (listEntry *e = list->forw; e != list && i < list->numEnts; e = e->forw, i++) {
        weeks[2 * i] = static_cast<ResPlanner *>(e)->week[0];
        weeks[2 * i + 1] = static_cast<ResPlanner *>(e)->week[1];
    }
    *count = i;
    return weeks;
}

// Splits at the first dash and leaves both outputs unchanged on failure. The ends are not checked,
// so either may be empty.
int RsvTimeWindow_toTimeRange(const char *window, std::string *begin, std::string *end) {
    if (window == nullptr) return -1;
    const char *dash = strchr(window, '-');
    if (dash == nullptr) return -1;
    begin->assign(window, static_cast<size_t>(dash - window));
    end->assign(dash + 1);
    return 0;
}

// Expects both ends as seconds since the epoch. A weekly window must not be passed, since strtoll
// would read just its leading number. Returns 0 for a malformed or reversed window, or one that
// begins beyond the planners' limit.
int RsvTimeWindow_getWeekRange(const char *window, int *firstSunday, int *lastSunday) {
    std::string b, e;
    if (RsvTimeWindow_toTimeRange(window, &b, &e) != 0) return 0;
    time_t t1 = static_cast<time_t>(strtoll(b.c_str(), nullptr, 10));
    time_t t2 = static_cast<time_t>(strtoll(e.c_str(), nullptr, 10));
    if (t1 > t2 || Rsv_beyondPlanners(t1)) return 0;
    // Calendar weeks, Sunday to Sunday by the calendar (a week across a
    // change of daylight saving time is not 604,800 seconds long), up to
    // the last week planners are kept for.
    tmDay first[2], last[2];
    Rsv_getWeek(t1, first);
    *firstSunday = dateToInt(first[0].year, first[0].month, first[0].mday);
    if (Rsv_beyondPlanners(t2)) {
        // The last Sunday before the limit (the limit need not be a Sunday);
        // the begin lies before it, so this takes at most ten years of weeks
        // and those before now.
        const int limit = Rsv_plannerLimit();
        *lastSunday = *firstSunday;
        for (int s = nextDays(*firstSunday, 7); s < limit; s = nextDays(s, 7)) *lastSunday = s;
    } else {
        Rsv_getWeek(t2, last);
        *lastSunday = dateToInt(last[0].year, last[0].month, last[0].mday);
    }
    return *firstSunday <= *lastSunday ? 1 : 0;
}

// Counts the weeks first, then fills a vector of exactly that size; both loops must step alike. A
// window from a Wednesday to the next Tuesday touches two weeks and yields four tmDay elements.
// The caller frees the vector.
tmDay *RsvTimeWindow_getWeeks(const char *window, int *count) {
    *count = 0;
    int sunday = 0, last = 0;
    if (!RsvTimeWindow_getWeekRange(window, &sunday, &last)) return nullptr;
    int n = 0;
    for (int s = sunday; s <= last; s = nextDays(s, 7)) n++;
    tmDay *weeks = weekVector(n, "RsvTimeWindow_getWeeks");
    if (weeks == nullptr) return nullptr;
    int s = sunday;
    for (int i = 0; i < n; i++, s = nextDays(s, 7)) Rsv_getWeekOfSunday(s, &weeks[2 * i]);
    *count = n;
    return weeks;
}

// Sunday is written as 7 because day 0 stands for a daily point: Sunday 9:05 becomes "7:9:5". The
// buffer is static and the next call overwrites it, so copy the text before calling again.
char *RsvTime_toVqdTimexpr(time_t t) {
    static char text[48];
    struct tm lt {};
    localtime_r(&t, &lt);
    snprintf(text, sizeof text, "%d:%d:%d", lt.tm_wday == 0 ? 7 : lt.tm_wday, lt.tm_hour, lt.tm_min);
    return text;
}

// An end outside the week becomes the week's edge. Wednesday 10:00 to the next Tuesday 9:00 gives
// "3:10:0-0:0:0" for the first week and "0:0:0-2:9:0" for the second. The week must be one the
// window touches, as any other would come out as a full week. The caller frees the result.
char *RsvTimeWindow_toWeekWindow(const tmDay *week, const char *window) {
    std::string b, e;
    if (week == nullptr || RsvTimeWindow_toTimeRange(window, &b, &e) != 0) return nullptr;
    auto part = [week](const std::string &text) {
        time_t t = static_cast<time_t>(strtoll(text.c_str(), nullptr, 10));
        tmDay w[2];
        Rsv_getWeek(t, w);
        return tmDay_equal(&w[0], &week[0]) ? std::string(RsvTime_toVqdTimexpr(t)) : std::string(kWeekEdge);
    };
    std::string out = part(b) + "-" + part(e);
    return RsvMod_dup(out.c_str());
}

int ResPlanner_applyWindow(ResPlanner *planner, const char *window, RSV_SLOT_OP_T op, int64_t amount,
                           const RsvEnt *ent) {
    if (planner == nullptr || window == nullptr || op == nullptr) return -1;
    Point b, e;
    // The whole week: b stays at Sunday's first interval, and day 6 in e keeps the window out of
    // the daily branch below.
    if (strcmp(window, "0:0:0-0:0:0") == 0) {
        e.day = 6;
        e.interval = RSV_INTERVALS;
    } else {
        std::string bt, et;
        if (RsvTimeWindow_toTimeRange(window, &bt, &et) != 0) return -1;
        b = readPoint(bt, false);
        e = readPoint(et, true);
    }

    // Disabled days matter only for a recurring entry on a dated planner. The previous week is
    // needed too, because an occurrence that began there can run into this one.
    int thisWeek[7] = {0}, prevWeek[7] = {0};
    if (planner->week[0].year != 0 && ent != nullptr && (ent->options & RSV_OPT_RECURRING) != 0 &&
        ent->disabledDurations != nullptr && ent->disabledDurations->numEnts > 0) {
        RsvEnt_getDisabledDaysOfWeek(&planner->week[0], ent, thisWeek);
        RsvEnt_getDisabledDaysOfPrevWeek(&planner->week[0], ent, prevWeek);
    }

    if (b.day == 0 && e.day == 0) {
        bool crosses = b.hour > e.hour || (b.hour == e.hour && b.minute > e.minute);
        // Both ends can round into the same interval. From 8:15 to 8:12 the next day, b is 49 and
        // e is 50, so interval 49 would be counted twice in each day without this cut.
        if (crosses && b.interval < e.interval) e.interval = b.interval;
        for (int d = 0; d < RSV_DAYS; d++) {
            if (!crosses) {
                if (!thisWeek[d]) applyRange(planner, d, b.interval, e.interval, op, amount);
                continue;
            }
            if (!thisWeek[d]) applyRange(planner, d, b.interval, RSV_INTERVALS, op, amount);
            // The hours after midnight belong to the occurrence that began the day before, so that
            // day's flag decides; for Sunday it is the previous week's Saturday.
            bool morning = d > 0 ? !thisWeek[d - 1] : !prevWeek[6];
            if (morning) applyRange(planner, d, 0, e.interval, op, amount);
        }
        return 0;
    }

    // Day 7 becomes 0, so Sunday is the first index of the slot table.
    int bd = b.day % 7, ed = e.day % 7;
    if (bd < 0 || ed < 0) return -1;
    auto range = [&](int d, int *from, int *to) {
        *from = d == bd ? b.interval : 0;
        *to = d == ed ? e.interval : RSV_INTERVALS;
    };
    int from = 0, to = 0;
    if (bd <= ed) {
        // The window is a single occurrence, so only the day it begins on decides whether it is
        // disabled, even when it spans several days.
        if (thisWeek[bd]) return 0;
        for (int d = bd; d <= ed; d++) {
            range(d, &from, &to);
            applyRange(planner, d, from, to, op, amount);
        }
        return 0;
    }
    // The window wraps past Saturday. Friday to Monday covers days 5 and 6 from this week's
    // occurrence, then 0 and 1 from the one begun last week. If this week's is disabled, the loop
    // starts at Sunday with the older one.
    int d = thisWeek[bd] ? 0 : bd;
    do {
        range(d, &from, &to);
        // From Sunday on, the slots belong to the occurrence begun last week; if that one was
        // disabled, nothing more is applied.
        if (d == 0 && prevWeek[bd]) break;
        applyRange(planner, d, from, to, op, amount);
        // As ed is less than bd here, ed + 1 is at most 6, so the loop always reaches its stop
        // value.
        d = (d + 1) % 7;
    } while (d != ed + 1);
    return 0;
}

// Gives a new week the load of the recurring reservations on this host. Run it once per planner,
// since a second run would add the same slots again.
void ResPlanner_bookRecurring(ResPlanner *planner, RsvTimeTbl *tbl, const char *host) {
    if (planner == nullptr || tbl == nullptr || host == nullptr) return;
    hashIter it;
    for (hashEnt *h = h_firstEnt_(&tbl->rsvTab, &it); h != nullptr; h = h_nextEnt_(&it)) {
        auto *ent = static_cast<RsvEnt *>(h->hData);
        if (ent == nullptr || (ent->options & RSV_OPT_RECURRING) == 0 || ent->alloc == nullptr) continue;
        for (int32_t i = 0; i < ent->numAlloc; i++) {
            const ResAlloc &a = ent->alloc[i];
            if (a.hostName != nullptr && strcmp(a.hostName, host) == 0)
                ResPlanner_applyWindow(planner, ent->timeWindow, Rsv_bookSlot, a.numSlots, ent);
        }
    }
}

// Returns the number of planners visited for a recurring window, or of weeks for a dated one. With
// keep 0 a missing week is still examined, but on a planner that is thrown away, so the list does
// not grow.
int ResPlannerList_walk(ResPlannerList *list, RsvTimeTbl *tbl, const char *host, const char *window,
                        int recurring, RSV_SLOT_OP_T op, int64_t amount, int keep, const RsvEnt *ent) {
    if (list == nullptr || window == nullptr) return 0;
    if (recurring) {
        // Every planner of the host, the undated one included; none is made.
        ResPlannerList_trimOutdatedPlanners(list);
        int count = 0;
        for (listEntry *e = list->forw; e != list; e = e->forw, count++) {
            char *copy = RsvMod_dup(window);
            ResPlanner_applyWindow(static_cast<ResPlanner *>(e), copy, op, amount, ent);
            free(copy);
        }
        return count;
    }

    int count = 0;
    tmDay *weeks = RsvTimeWindow_getWeeks(window, &count);
    if (count == 0) {
        free(weeks);
        return 0;
    }
    // Planners are found by their week through an index: the table's, which
    // every planner a walk keeps enters, when the list is the table's list of
    // the host; otherwise one made for this walk from the list.
    hashTable local{};
    hashTable *index = nullptr;
    hashEnt *own = tbl != nullptr && host != nullptr ? h_getEnt_(&tbl->plannerTab, host) : nullptr;
    // The shared index serves only the table's own list. A list from elsewhere must not find the
    // table's planners through it.
    if (own != nullptr && own->hData == list && tbl->plannerIdx.slotPtr != nullptr) {
        index = &tbl->plannerIdx;
    } else {
        h_initTab_(&local, list->numEnts);
        index = &local;
        for (listEntry *e = list->forw; e != list; e = e->forw) {
            auto *p = static_cast<ResPlanner *>(e);
            int isNew = 0;
            hashEnt *h = h_addEnt_(&local, weekKey(&p->week[0], host).c_str(), &isNew);
            if (h != nullptr && isNew) h->hData = p;  // the first planner of a week counts
        }
    }

    for (int i = 0; i < count; i++) {
        tmDay *week = &weeks[2 * i];
        char *weekWindow = RsvTimeWindow_toWeekWindow(week, window);
        std::string key = weekKey(week, host);
        hashEnt *found = h_getEnt_(index, key.c_str());
        auto *planner = found != nullptr ? static_cast<ResPlanner *>(found->hData) : nullptr;
        bool made = false;
        if (planner == nullptr) {
            planner = ResPlanner_new(host, week);
            if (planner != nullptr) {
                made = true;
                // This comes before the operation, so that a peak search in a new week already
                // sees the recurring load.
                ResPlanner_bookRecurring(planner, tbl, host);
                if (keep) {
                    listInsertEntryAtBack(list, planner);
                    // Without this entry a later walk through the same index would miss the
                    // planner and make a second one for the week.
                    if (hashEnt *h = h_addEnt_(index, key.c_str(), nullptr)) h->hData = planner;
                }
            }
        }
        if (planner != nullptr) ResPlanner_applyWindow(planner, weekWindow, op, amount, ent);
        // Planners found through the index belong to the list; only one made here and not kept is
        // released.
        if (made && !keep) ResPlanner_free(planner);
        free(weekWindow);
    }
    if (index == &local) h_freeRefTab_(&local);
    free(weeks);
    return count;
}

// Enters the planners already in the host's list into the table's index. A dated walk looks up the
// table's lists only through that index and would otherwise make duplicates of those weeks.
// Repeating the call changes nothing for weeks already entered.
void RsvTimeTbl_indexPlanners(RsvTimeTbl *tbl, const char *host) {
    if (tbl == nullptr || host == nullptr || tbl->plannerIdx.slotPtr == nullptr) return;
    hashEnt *own = h_getEnt_(&tbl->plannerTab, host);
    if (own == nullptr || own->hData == nullptr) return;
    auto *list = static_cast<ResPlannerList *>(own->hData);
    for (listEntry *e = list->forw; e != list; e = e->forw) {
        auto *p = static_cast<ResPlanner *>(e);
        int isNew = 0;
        hashEnt *h = h_addEnt_(&tbl->plannerIdx, weekKey(&p->week[0], host).c_str(), &isNew);
        if (h != nullptr && isNew) h->hData = p;  // the first planner of a week counts
    }
}
