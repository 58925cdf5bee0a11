// Weekly planners: for one host and one week, the number of reserved job
// slots in each ten-minute interval. Every host that a reservation touches
// has a planner list in the time table: first the undated weekly planner of
// the recurring reservations, then one dated planner per calendar week
// (Sunday to Saturday) that a one-time reservation touched, which carries
// that week's one-time reservations and the recurring ones as they fall in
// it. Days count from 0 Sunday; interval i covers minutes i*10 to i*10+9.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "base/runtime/named_list.h"
#include "batch/objmsg/msg_rsv.h"

struct RsvEnt;
struct RsvTimeTbl;

#define RSV_DAYS 7
#define RSV_INTERVALS 144

struct ResPlanner : listEntry {
    char *title;                             // "Resource Weekly Planner for host <host>"
    tmDay week[2];                           // Sunday and Saturday; all 0 when undated
    int32_t slots[RSV_DAYS][RSV_INTERVALS];  // reserved slots per interval
};

// A host's planners, undated first, in the order they were made.
typedef namedList ResPlannerList;

// Slot operations: add, subtract, or take the maximum into the int32
// accumulator whose address the amount carries.
typedef void (*RSV_SLOT_OP_T)(int32_t *slot, int64_t amount);
void Rsv_bookSlot(int32_t *slot, int64_t amount);
void Rsv_unbookSlot(int32_t *slot, int64_t amount);
void Rsv_peakSlot(int32_t *slot, int64_t accumulator);

// The host's planner list, made with its undated planner on first use; null
// only when the list cannot be made.
ResPlannerList *RsvTimeTbl_getPlannerList(RsvTimeTbl *tbl, const char *host);
// A new planner with every count 0 (week null: undated).
ResPlanner *ResPlanner_new(const char *host, const tmDay *week);
void ResPlanner_free(ResPlanner *planner);
// 1 when the planner's Sunday is the week's Sunday.
int ResPlanner_isOfWeek(void *planner, void *week, int hint);
// 1 when mday, wday, month and year are all equal.
int tmDay_equal(const tmDay *a, const tmDay *b);
// Planners are never retired: always 0.
int ResPlanner_isOutdated(ResPlanner *planner, tmDay *week, int hint);
// Removes outdated planners: none.
void ResPlannerList_trimOutdatedPlanners(ResPlannerList *list);
// The weeks of the list's planners in list order (2 tmDay each, caller
// frees); null with *count 0 for an empty list.
tmDay *ResPlannerList_getWeeks(ResPlannerList *list, int *count);
// The calendar weeks the one-time window t1-t2 touches, in order (2 tmDay
// each, caller frees), as far as planners are kept for them
// (Rsv_plannerLimit); null with *count 0 when none.
tmDay *RsvTimeWindow_getWeeks(const char *window, int *count);
// The packed Sundays (calendar_date.h) of the first and the last of those
// weeks; 0 when there is none.
int RsvTimeWindow_getWeekRange(const char *window, int *firstSunday, int *lastSunday);
// The part of the one-time window inside `week`, as a weekly window (the
// caller frees it): its own begin or end where they fall in that week, else
// "0:0:0" (start or end of the week).
char *RsvTimeWindow_toWeekWindow(const tmDay *week, const char *window);
// "weekday:hour:minute" of the local time (1 Monday to 7 Sunday), in a
// static buffer the next call overwrites.
char *RsvTime_toVqdTimexpr(time_t t);
// Splits the window at its first '-' into *begin and *end (caller's
// strings). 0, or -1 without '-'.
int RsvTimeWindow_toTimeRange(const char *window, std::string *begin, std::string *end);
// Applies `op` with `amount` to every interval of the window (weekly, daily,
// or the special "0:0:0" ends) in the planner; in a dated planner a recurring
// entry's disabled days are skipped. -1 for a window that cannot be read.
int ResPlanner_applyWindow(ResPlanner *planner, const char *window, RSV_SLOT_OP_T op, int64_t amount,
                           const RsvEnt *ent);
// Books every recurring reservation of the table that holds slots on the
// host into the planner.
void ResPlanner_bookRecurring(ResPlanner *planner, RsvTimeTbl *tbl, const char *host);
// Applies the window to every planner of the host it concerns: every planner
// for a recurring window; for a one-time window the weeks it touches, making
// the missing planners (with the host's recurring bookings) and keeping them
// in the list when `keep` is set. The number of weeks visited.
int ResPlannerList_walk(ResPlannerList *list, RsvTimeTbl *tbl, const char *host, const char *window,
                        int recurring, RSV_SLOT_OP_T op, int64_t amount, int keep, const RsvEnt *ent);
// Enters the planners of the host's list in the table into the table's week
// index (for a list that was put into the table whole, such as a copy).
void RsvTimeTbl_indexPlanners(RsvTimeTbl *tbl, const char *host);
