// Time arithmetic of reservation windows: the next occurrence of a weekly or
// daily time point after a moment, the length of one instance of a window,
// the time left to a window's end and the calendar week (Sunday to Saturday)
// of a moment. Everything follows the local time zone of the process, and
// "now" is the base library's clock (vq_time_), which tests can fix.
#pragma once

#include <cstdint>
#include <ctime>

#include "batch/objmsg/msg_rsv.h"

struct RsvEnt;

// Occurrence modes of Rsv_timeToOccurFromGivenTime.
#define RSV_OCCUR_NONE 0    // the parsed day as it stands
#define RSV_OCCUR_NEXT 1    // the next occurrence; an equal minute is today
#define RSV_OCCUR_AFTER 2   // strictly after the given day
#define RSV_OCCUR_ON_DAY 3  // on the given day

// The time of the point `text` (day:hour:minute, hour:minute or hour)
// chosen by `mode` from `given`, exact to the minute; a text that is no time
// point is read as epoch seconds (its leading decimal number). -1 for null.
int64_t Rsv_timeToOccurFromGivenTime(const char *text, time_t given, int mode);
// The same from the current time.
int64_t Rsv_time2occur(const char *text, int mode);
// Seconds from the begin to the end of one instance of the window; 0 for a
// text without '-'.
int64_t RsvTimeWindow_getDuration(const char *window);
// The entry's stored duration.
int64_t RsvEnt_getDuration(const RsvEnt *ent);
// Seconds from now to the next occurrence of the end of the entry's window.
int64_t RsvEnt_getLeftTime(const RsvEnt *ent);
// The Sunday (week[0]) and Saturday (week[1]) of the week holding `t`.
void Rsv_getWeek(time_t t, tmDay week[2]);
// The week of the current time, in a static record each call overwrites.
tmDay *Rsv_thisWeek(void);
// The week whose Sunday is the packed date `sunday` (calendar_date.h).
void Rsv_getWeekOfSunday(int sunday, tmDay week[2]);
// Planners are kept only for weeks whose Sunday lies before this packed
// date: the Sunday of the current week ten years on. It is taken once, at
// the first call, and stays for the process, so that what a table booked
// is what it unbooks however long the process runs.
int Rsv_plannerLimit(void);
// 1 when the week holding `t` begins at or after the planner limit (no
// planner shows it), else 0.
int Rsv_beyondPlanners(time_t t);
// 1 when the one-time window's end lies beyond the planner limit (or beyond
// any time), else 0.
int RsvTimeWindow_endsBeyondPlanners(const char *window);
