// The weekly planners of qzbook -p and -z: a private reservation time table
// built from the reservations the master returned, and the print-out of the
// selected hosts' planners, slot counts per ten-minute interval.
#pragma once

#include "base/runtime/hash_table.h"
#include "batch/objmsg/msg_rsv.h"
#include "batch/rsv/rsv_disabled.h"

// What the planners know of a selected host.
struct rsvHostRec {
    int hostCpus;
    int hostMaxJobs;  // 0 unknown, 2147483647 unlimited
};

// The hosts chosen with -p or -z: host name -> rsvHostRec (owned), and the
// flag that selects every host of every reservation.
struct PlannerSelection {
    hashTable selected{};
    bool allHosts = false;
};
PlannerSelection &plannerSelection(void);

// Builds the time table and the planners from `count` reservations, which
// must stay alive until the planners are printed; fills the selected hosts'
// records. Ends the program with 255 when memory runs out.
void buildWeeklyPlanners(int count, rsvInfoEnt *entries);
// Prints the selected hosts' planners, only the rows holding reservations
// when the flag is set, then the selected hosts that no reservation uses.
void printWeeklyPlanners(int rowsWithReservationsOnly);

// One disabled-duration text "Mon Jan 15 2024-Wed Jan 17 2024" (or one day)
// as a new record; null when it does not parse.
RsvDisableDuration *newDisabledDuration(const char *text);
// One date "Mon Jan 15 2024" into *day: 0, or -1 when it does not parse.
int parseDisabledDate(const char *text, tmDay *day);
