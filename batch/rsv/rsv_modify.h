// Changes of reservations in the time table that a modification request
// asks for: testing a new window on a temporary copy of the planners, moving
// a reservation to a new window, copying the request's changes into the
// entry, adding hosts or slots (the candidate search that new reservations
// use too), the allocation vectors, the active state and the daemon's table
// of reservation names.
#pragma once

#include <cstdint>

#include "batch/objmsg/msg_rsv.h"

struct RsvEnt;
struct RsvTimeTbl;
struct hashTable;

// Copies the entry (the record only) and deep copies of its hosts' planner
// lists into `tmp`, a table from RsvTimeTbl_new. 0, or -1 (what was copied
// stays in tmp for RsvTimeTbl_freeTmpTable).
int Rsv_dupTimeTbl4CurrRsv(RsvTimeTbl *tbl, RsvEnt *ent, RsvTimeTbl *tmp);
// Releases a temporary table: its planner copies and entry records.
void RsvTimeTbl_freeTmpTable(RsvTimeTbl *tmp);
// Whether every host of the entry has room for its slots in `window`, with
// the entry's own slots taken out of its current window; with `update` the
// slots are booked in the new window. On failure the slots already taken
// out are booked back into the current window. 0, or -1 with batch error 52,
// 23 or 190.
int Rsv_chkupdRsv4NewTimeWindow(RsvTimeTbl *tbl, RsvEnt *ent, const char *window, int update);
// Slots of the host not reserved in the window (negative when over-reserved);
// 0 for an unknown host.
int32_t Rsv_getMaxAvailonHost(RsvTimeTbl *tbl, const char *host, const char *window, int recurring,
                              const RsvEnt *ent);
// Copies the changes the request's option bits name into the entry.
void RsvEnt_updateWithMod(RsvEnt *ent, const modRsvRequest *req);
// One candidate per asked host with the slots it can give in the request's
// window (the request's host names become official names); the total, or
// -1 with batch error 52, 55 or 190.
int32_t Rsv_searchCandidates(RsvTimeTbl *tbl, addRsvRequest *req, ResAlloc **candidates, const RsvEnt *ent);
// Adds hosts or slots to the reservation the request names. 0, or -1 with
// batch error 52, 311, 190 or the candidate search's number.
int RsvTimeTbl_modEntrywithAddHosts(RsvTimeTbl *tbl, modRsvRequest *req);
// The entry's new allocation with the candidates' slots added; the new
// number of allocation entries.
int32_t Rsv_reallocwithAddHosts(RsvTimeTbl *tbl, int32_t numCands, ResAlloc *cands, modRsvRequest *req,
                                RsvEnt *ent, const char *policy);
// A copy of the entry's allocation vector, or null.
ResAlloc *RsvEnt_DupAllocVector(const RsvEnt *ent);
// 1 when the entry exists and is active, else 0.
int isRsvActive(const RsvEnt *ent);
// Marks the entry active (inactive), saving the state files when its
// active-since time changes.
void setRsvActive(RsvTimeTbl *tbl, RsvEnt *ent);
void setRsvInactive(RsvTimeTbl *tbl, RsvEnt *ent);
// Enters a name entry for `name` (replacing one stored under it).
void RsvTimeTbl_addNameEntry(hashTable *names, const char *name);
// Drops the name unless jobs still refer to it. 0, or 191 for a name not in
// the table (returned, not stored).
int RsvTimeTbl_removeNameEntry(hashTable *names, const char *name);
