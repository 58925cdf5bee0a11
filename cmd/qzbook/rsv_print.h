// The printers of the listing command qzbook: reservations in short, long
// and wide form, and reservation policies, on standard output.
#pragma once

#include <cstdint>

#include "batch/objmsg/msg_rsv.h"

// Short form, or long form when `longForm` is not 0.
void printRsvList(int count, const rsvInfoEnt *entries, int longForm);
// Wide form, with columns sized to their contents.
void printRsvWide(int count, const rsvInfoEnt *entries);
// The policy list.
void printRsvPolicies(int count, const rsvPolicyInfoEnt *policies);

// The display text of a time window: "window *" for a recurring one, else
// the local begin and end times; in a buffer the next call overwrites.
const char *formatTimeWindow(const char *window, int recurring);

// Prints " number" or " number[index]" of a job identifier.
void printJobId(int64_t jobId);
