// The reservation entry: one advance reservation as the reservation time
// table holds it — who it is for, its identifier, its time window, the hosts
// and slots it holds, its jobs, its state and its commands.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/runtime/named_list.h"
#include "batch/objmsg/msg_rsv.h"

// Length of the inline creator buffer.
#define RSVENT_CREATOR_LEN 40

// Entry states.
#define RSVENT_STATE_INACTIVE 1
#define RSVENT_STATE_ACTIVE 4

struct RsvEnt {
    time_t creationTime;       // when the entry was made
    time_t activeSince;        // start of the current active period; 0 while inactive
    char *version;             // format version of the entry, "9.11"
    int32_t options;           // RSV_OPT_* bits and the change bits carried with them
    int32_t uid;               // user id recorded with the reservation
    char *rsvId;               // the identifier; the key of the entry in the time table
    char *name;                // the user or group the reservation is for
    int32_t numAlloc;          // entries of alloc
    ResAlloc *alloc;           // the hosts and slots held
    char *timeWindow;          // begin-end: a one-time, weekly or daily window
    int64_t duration;          // seconds from begin to end of one instance
    char creator[RSVENT_CREATOR_LEN];  // who made the reservation; may fill the buffer
    int32_t numRsvJobs;        // jobs attached
    namedList *rsvJobs;        // the attached jobs, or null
    int32_t state;             // 0 new, RSVENT_STATE_INACTIVE or RSVENT_STATE_ACTIVE
    int32_t hbdInt;            // kept for the master batch daemon
    int64_t hbdValue1;         // kept for the master batch daemon
    int64_t hbdValue2;         // kept for the master batch daemon
    rsvExecCmd *execCmd;       // the pre and post commands, or null
    char *description;         // free text, or null
    char *nextInstance;        // the next active period of a recurring reservation
    namedList *disabledDurations;  // disabled periods of a recurring reservation, or null
};
