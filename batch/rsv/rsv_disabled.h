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
