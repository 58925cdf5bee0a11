// A disabled duration of a recurring reservation: the calendar days, from
// `start` to `end` both included, on which its instances do not run. A
// reservation keeps its durations in a namedList, sorted by start, without
// overlaps and without two durations on adjacent days. Records are
// allocated with calloc and released with free.
#pragma once

#include "base/runtime/named_list.h"
#include "batch/objmsg/msg_rsv.h"

struct RsvDisableDuration : listEntry {
    tmDay start;
    tmDay end;
};

struct RsvEnt;
struct RsvTimeTbl;

// The duration a disable string names: "d", "m:d" or "y:m:d", or two such
// days of the same form joined by '-'. With rejectPast a day before today
// is refused (334). Null with batch error 35, 55 or 320 (not valid).
RsvDisableDuration *createRsvDisableDuration(const char *text, int rejectPast);
// The days of the entry's next instance (disabled days skipped): the day it
// begins, through the day it ends for a weekly window. Null with batch error
// 52 (not a recurring entry) or 55.
RsvDisableDuration *createNextDisableDuration(const RsvEnt *ent);
// Merges the duration into the entry's list, taking the entry's slots out of
// the planners first and booking them again after (also on failure). 0, or
// -1 with the batch error number set.
int RsvTimeTbl_addDurationToDisabledList(RsvTimeTbl *tbl, RsvEnt *ent, RsvDisableDuration *dd);
// Merges the duration into the entry's sorted list, joining the durations it
// overlaps or touches; the list owns it afterwards. -1 with batch error 52
// (not a recurring entry), 55, or 325 when a listed duration already covers
// it (the duration is then released).
int addDurationToDisabledList(RsvEnt *ent, RsvDisableDuration *dd);
// Drops the durations that ended before the Sunday of the previous week.
void RsvTimeTbl_cleanDisabledDurations(RsvTimeTbl *tbl);
// The printable days of a disable string: 1 for one day, 2 for a range, with
// the first and last day texts ("Mon Jan 1 2024") and the dates text
// "2024:1:1-2024:1:5", each allocated for the caller; -1 with the batch
// error number set (the outputs null).
int vqb_getdisableddates(const char *text, char **first, char **last, char **dates);
// One day of a disable string with `fields` colons. 0, or -1 with batch
// error 320 or 334.
int Rsv_parseDisableDay(const char *text, tmDay *day, int fields, int rejectPast);
// 1 when `other` is the calendar day just before `day`.
int tmDay_isDayBefore(const tmDay *day, const tmDay *other);
