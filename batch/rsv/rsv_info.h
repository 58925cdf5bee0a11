// What the master batch daemon answers from its time table: the reservation
// information reply, the finish record of a reservation that ended, the
// reservation-state mark of a job, and a one-line text of an add request
// for its debug log.
#pragma once

#include <cstdint>

#include "batch/objmsg/msg_rsv.h"

struct RsvTimeTbl;
struct rsvFinishLog;

// Fills the reply with one entry per reservation of the table (every text a
// copy the reply owns). 0, or 55 when a vector of disabled-period texts
// cannot be made (the reply holds what was filled; release it with
// RsvInfoReply_destroy).
int RsvTimeTbl_ToRsvInfoReply(RsvTimeTbl *tbl, rsvInfoReply *reply);
// Releases the texts and vectors of the entry except jobIds and jobStatus.
void RsvInfoEnt_destroy(rsvInfoEnt *ent);
// Releases every entry, with its jobIds and jobStatus, and the vector.
void RsvInfoReply_destroy(rsvInfoReply *reply);
// Fills the finish record of the reservation `rsvId` (copies the record
// owns). 0, or -1 for a null argument, an unknown reservation or no memory.
int fillRsvFinishLog(rsvFinishLog *rec, RsvTimeTbl *tbl, const char *rsvId);
// Marks the job's reservation state: bit 0x2 with flag set, else bit 0x1.
void setJobRsvInActive(int64_t jobId, int32_t flag);
// "options(..) name(..) procRange(.., ..), askedHosts(..) timeWindow(..)"
// of the request, in a static buffer the next call overwrites.
const char *RsvReq_ToString(const addRsvRequest *req);
