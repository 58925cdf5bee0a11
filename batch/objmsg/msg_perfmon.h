// The performance monitor's view of the master batch daemon: the reply
// `perfmonInfo` to request code 121, with one `perfmonMetricsEnt` per metric.
//
// Wire of perfmonInfo: numMetrics, the sample period, the start time, the end
// time of the last completed sample period, then numMetrics metric entries,
// each an element behind its length word. Wire of a metric: last, maximum,
// minimum and average (one signed 32-bit word each, as peers send them; an
// encode of a value beyond 32 bits fails), the name, the total as text. No field depends on the protocol
// version.
//
// Codec conventions as batch/objmsg/msg_generic.h. The prototypes name the
// record "struct perfmonInfo": the administration command has a routine of
// that name.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

struct perfmonMetricsEnt {
    char *name;  // the metric (entry 10: used file descriptors, as text)
    int64_t last;
    int64_t max;
    int64_t min;
    int64_t avg;
    char *total;  // the metric's total, as text (entry 10: all descriptors)
};

struct perfmonInfo {
    int32_t numMetrics;
    perfmonMetricsEnt *metrics;  // numMetrics entries
    int32_t samplePeriod;        // seconds
    time_t startTime;            // when the monitor started
    time_t endTime;              // end of the last completed sample period
};

// Decoding zero-fills the entry first; a failure after the four values
// releases both texts. Freeing releases both texts.
bool_t xdr_perfmonMetricsEnt(XDR *xdrs, perfmonMetricsEnt *ent, VQDHeader *hdr);
// String sizes of the name and the total, plus 32.
int xdrsize_perfmonMetricsEnt(const perfmonMetricsEnt *ent);

// Decoding allocates the zero-filled metric array after the four head fields
// (a count the rest of the stream cannot carry is refused; no memory:
// vqberrno 55); a failed metric releases the metrics before it and the array.
// Freeing releases every metric and the array. Both leave numMetrics 0 and
// metrics null when nothing is held.
bool_t xdr_perfmonInfo(XDR *xdrs, struct perfmonInfo *info, VQDHeader *hdr);
// 24, plus for each metric its size and 4.
int xdrsize_perfmonInfo(const struct perfmonInfo *info);
