// Instances of reservation windows: the instance in progress at a moment (or
// the next one), the next instance to come, both skipping instances that
// begin on a disabled day; the disabled days of a planner's week; calendar
// day comparisons; and the texts of an instance and of a range of days.
#pragma once

#include <ctime>

#include "batch/objmsg/msg_rsv.h"

struct RsvEnt;
struct namedList;

// The current instance of the entry now / at `t`; disabled days are skipped
// when useDisabled is set and the entry is recurring. A null entry sets
// batch error 52. Null outputs are not written.
void RsvEnt_getCurrentInstance(const RsvEnt *ent, int useDisabled, time_t *begin, time_t *end);
void RsvEnt_getCurrentInstanceAtTime(const RsvEnt *ent, int useDisabled, time_t t, time_t *begin,
                                     time_t *end);
// The instance of the window in progress at `t`, or the first after it,
// skipping instances that begin on a day of `disabled` (may be null). A null
// or dash-less window is logged and sets batch error 52.
void RsvTimeWindow_getCurrentInstance(const char *window, namedList *disabled, time_t t, time_t *begin,
                                      time_t *end);
// The first instance whose begin lies after now; ends at begin + the entry's
// stored duration.
void RsvEnt_getNextInstance(const RsvEnt *ent, int useDisabled, time_t *begin, time_t *end);
// 1 when a lies before b, or is the same day and orEqual is set.
int tmDay_earlierThan(const tmDay *a, const tmDay *b, int orEqual);
// The local calendar day of t: 0, or -1 with batch error 52 for a null day.
int tmDay_getDayFromTime(time_t t, tmDay *day);
// Flags (1 disabled) of the seven days from `start` on, from the entry's
// disabled list.
void RsvEnt_getDisabledDaysOfWeek(const tmDay *start, const RsvEnt *ent, int flags[7]);
// Flags of the week before the one holding `day`.
void RsvEnt_getDisabledDaysOfPrevWeek(const tmDay *day, const RsvEnt *ent, int flags[7]);
// Replaces *text with "<ctime of begin> - <ctime of end>" (no newlines);
// left null when memory runs out.
void setCalendarTimeDuration(const time_t *begin, const time_t *end, char **text);
// Replaces *text with the date text "Mon Jan 1 2024" of the day, or of both
// days joined by " - " when they differ.
void setCalendarDayDuration(const tmDay *first, const tmDay *last, char **text);
// Stores the next-instance text of a recurring entry.
void RsvEnt_setNextInstance(RsvEnt *ent, const time_t *begin, const time_t *end);
