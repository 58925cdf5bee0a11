#include "batch/rsv/rsv_modify.h"

#include "batch/rsv/rsv_entry.h"

int isRsvActive(const RsvEnt *ent) { return ent != nullptr && ent->state == RSVENT_STATE_ACTIVE ? 1 : 0; }
