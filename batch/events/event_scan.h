// A fast pass over a whole event file: the file is read in large blocks cut
// at line ends, the lines of several blocks are parsed at once on worker
// threads, and what they give is handed back in the file's order, exactly as
// a sequential read with vqb_geteventrecord would meet it (the same records,
// the same malformed lines with the same line numbers). Memory stays bounded
// by the blocks in flight, whatever the file's size or the length of its
// lines.
//
// One difference from the sequential read: a line longer than
// EVENT_SCAN_LINE_MAX characters (no record is that long; a crash can leave
// such a run of NUL bytes in a log) is not read. It counts as one malformed
// line with the text "line longer than 8388608 characters", and the scan
// goes on after it.
#pragma once

#include <string>
#include <vector>

#include "batch/events/event_record.h"

// Longest line the scan reads.
#define EVENT_SCAN_LINE_MAX (8 << 20)

// What one line gave.
struct eventScanOut {
    int lineNum;                      // as vqb_geteventrecord counts: comment lines are not counted
    int err;                          // 0: a record the filter kept; else the batch error of the line
    std::vector<std::string> pieces;  // the filter's texts; for an error the parse-error text
};

// Called on worker threads for every record read well whose type the filter
// wants: fills `pieces` and answers true when the record is to be handed
// back. Must be safe to run on several threads at once.
typedef bool (*eventScanFilter)(const eventRec *rec, std::vector<std::string> *pieces, void *arg);
// Called on the calling thread, in file order.
typedef void (*eventScanSink)(const eventScanOut &out, void *arg);
// Whether the filter looks at records of this type. The bodies of the job
// records it does not want are only judged, not kept, which is much cheaper;
// a malformed one is handed back all the same.
typedef bool (*eventScanWants)(int type);

// Reads `fd` to its end. 0, or -1 when a read fails (errno set; what was
// read before is handed back). `threads` 0: one per processor, at most 16.
// `wants` null: the filter is given every record.
int scanEventFile_(int fd, eventScanFilter filter, eventScanSink sink, void *arg, int threads,
                   eventScanWants wants = nullptr);
