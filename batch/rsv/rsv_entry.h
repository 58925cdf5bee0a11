// The reservation entry: one advance reservation as the reservation time
// table holds it — who it is for, its identifier, its time window, the hosts
// and slots it holds, its jobs, its state and its commands.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/runtime/named_list.h"
#include "batch/objmsg/msg_rsv.h"

struct RsvTimeTbl;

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

// A job attached to a reservation: a node of the entry's rsvJobs list.
struct RsvJobNode : listEntry {
    int64_t jobId;
};

// Format version of the entries this module makes.
#define RSVENT_VERSION "9.11"

// A new entry for `options`, `name` and the time window `timeWindow`:
// version "9.11", the current time as creation time, the window's duration,
// an empty nextInstance, everything else zero or null for the caller to
// fill. Null with batch error 55 when the allocation fails.
RsvEnt *RsvEnt_new(int32_t options, const char *name, const char *timeWindow);
// Releases everything the entry owns and nulls the pointers; the record
// itself stays with the caller. Null is ignored.
void RsvEnt_destroy(RsvEnt *ent);
// A zeroed vector of `count` allocation records; null for count below 1.
ResAlloc *ResAlloc_new(int32_t count);
// Releases the host name of each of the `count` records and the vector.
void RsvEnt_freeAllocVector(int32_t count, ResAlloc *alloc);
// 1 when the job node's identifier equals *jobId, else 0.
int jobListRsvId_equal(void *node, void *jobId, int hint);

// The identifier for a new reservation of `req` in `tbl`: the asked name
// with option RSV_OPT_RSVNAME, else "system#n" or "<name>#n" with the first
// number from the name's counter on that no identifier of the name uses
// (counted modulo the maximum of slot 8, 1 to 10000, 100 otherwise). The
// caller owns the text. Null (message 6104 logged, no counter change) when
// the name already holds the maximum number of identifiers.
char *RsvId_new(RsvTimeTbl *tbl, const addRsvRequest *req);
// Moves the counter of the identifier's name to its number; an identifier
// without '#' changes nothing.
void RsvId_setCur(const char *rsvId);
// The counter of `name`, or -1 when the name has none.
int RsvId_getCur(const char *name);
// Forgets every identifier counter.
void RsvId_reset(void);
// Sets the counter of `name` to value, adding the name when missing.
void RsvId_setCounter(const char *name, int value);
// Calls fn (when given) with every counter in table order; the number of
// counters, or -1 when no counter table exists.
int RsvId_forEachCounter(void (*fn)(const char *name, int value, void *arg), void *arg);
// Makes the counter table when none exists (it stays empty).
void RsvId_initCounters(void);
