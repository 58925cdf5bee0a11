// The reservation time table: the reservation entries by identifier and,
// per host, the list of weekly planners that count the slots the entries
// hold in every ten-minute interval. The master batch daemon keeps the table
// of all reservations with a state file; the listing command builds a
// private one, without a state file, from the reservations the master
// returned, and prints its planners.
#pragma once

#include "base/runtime/hash_table.h"
#include "batch/rsv/rsv_entry.h"
#include "batch/rsv/rsv_module.h"

struct RsvTimeTbl {
    hashTable rsvTab;      // rsvId -> RsvEnt, owned
    hashTable plannerTab;  // host name -> ResPlannerList (namedList), owned
    hashTable plannerIdx;  // "<Sunday> <host>" -> that host's dated planner of the week (reference)
    char *stateFile;       // path of the state file; "" without one
    char *idFile;          // path of the identifier file; "" without one
};

// A new table; with a state path the identifier path is the state path with
// the three characters after its last '.' replaced by "ids" (state.dat gives
// state.ids), or "" when the path has no '.'. Null when memory runs out.
RsvTimeTbl *RsvTimeTbl_new(const char *statePath);
// The entry stored under rsvId, or null.
RsvEnt *RsvTimeTbl_getEntry(RsvTimeTbl *tbl, const char *rsvId);
// Releases the entry stored under rsvId and stores `ent` in its place;
// planners are not touched. 0, or -1 when no entry has that identifier.
int RsvTimeTbl_replaceEntry(RsvTimeTbl *tbl, const char *rsvId, RsvEnt *ent);
// Enters an existing entry under its rsvId and books its slots into the
// planners of its hosts (skipping its disabled days); an entry without
// allocation is neither booked nor entered. The identifier counter of the
// entry's name continues from its number.
void RsvTimeTbl_restoreEntry(RsvTimeTbl *tbl, RsvEnt *ent);
// Logs warning 6100 when the peak of the host's planners passes the host's
// slot limit (slot 5); an unknown host, or no slot 5, ends the check.
void RsvTimeTbl_checkHost(RsvTimeTbl *tbl, const char *host);
// Logs error 6101 for every allocation whose host slot 5 no longer knows,
// then checks every host that has planners. Without slot 5 it sets batch
// error 52 and checks nothing.
void RsvTimeTbl_checkEntries(RsvTimeTbl *tbl);
// A new reservation for the request: the asked hosts' free slots in the
// window are searched, just enough of them booked, the entry entered under
// a new identifier and the state files rewritten. The identifier (the
// caller's), or null with batch error 190 (not enough slots), 192 (no
// identifier left), 55 or the candidate search's number; nothing changes
// then.
char *RsvTimeTbl_addEntry(RsvTimeTbl *tbl, addRsvRequest *req);
// Unbooks and removes the reservation (and its name entry from slot 7's
// table), then rewrites the state files. 0, or 191 (returned only) when
// no entry has that identifier.
int RsvTimeTbl_removeEntry(RsvTimeTbl *tbl, const char *rsvId);
// Books just enough of the candidates (in order, those offering slots, until
// the minimum is reached; at most the maximum) into the planners; *alloc
// gets the new vector. The number of allocation entries.
int32_t Rsv_alloc(RsvTimeTbl *tbl, int32_t numCands, ResAlloc *cands, const addRsvRequest *req, ResAlloc **alloc,
                  const char *policy);
// Takes the entry's slots out of the planners.
void Rsv_dealloc(RsvTimeTbl *tbl, RsvEnt *ent);
