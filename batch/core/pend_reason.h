// Why a job waits and why it was stopped, as the texts commands print.
//
// A pending-reason entry is one int: bits 0-15 the reason code, bits 16-31
// the host number (0 for the job as a whole, else the 1-based position in
// the host list the caller supplies through the job query header).
// vqb_pendreason groups equal reasons on several hosts into one line with
// the host names, or a host count; vqb_suspreason gives the line of the most
// significant suspending reason.
//
// Results live in library storage until the next call of the same routine.
#pragma once

#include <cstdint>

#include "batch/events/load_index_log.h"
#include "batch/jobmsg/msg_jobinfo_head.h"

struct pendReasonRow {
    int32_t code;
    const char *text;
};

// The reason table, ended by a row of code 0, and its number of rows.
extern const pendReasonRow pendReasonTable[];
extern const int pendReasonTableSize;

// Longest text a single reason gives.
#define PENDREASON_LINE_LEN 512

// The multi-line text of the entries: one host line per code with host
// numbers (" <text>: host1, host3;\n" with a host list, else " <text>: N
// hosts;\n"), one job line per entry without a host (" <text>;\n"). The
// host list is the header's local list for a negative clusterIndex, else
// the remote hosts of named list clusterIndex. A host number outside the
// list prints as the number. Never null: the empty text with vqberrno 35
// for no entries, 55 when memory runs out.
char *vqb_pendreason(int numReasons, int *reasons, jobInfoHead *jobHead, loadIndexLog *loadIndices,
                     int clusterIndex);

// The line of the first applying suspending reason (see the .cpp for the
// order); library text.
char *vqb_suspreason(int reasons, int subreasons, loadIndexLog *loadIndices);

// Releases vqb_pendreason's storage; registered under "vqb_pendreason".
int free4pendreason(void);

// The text of the first row of `table` (ended by code 0) with the code, or
// "Unknown pending reason code <code>"; catNums, when given, holds the
// catalogue number of each row.
const char *lookupReasonText(const pendReasonRow *table, const int *catNums, int code);

// The text of load-index reason `offset` of a base code (2001, 2301, 2601,
// 3201, 3501, 3801, 4101, 4401, 6000, 6400, 7101) in *text; the empty text
// when the combination has none.
void loadIndexReasonText(int offset, int base, const char **text, loadIndexLog *loadIndices);

// The text of external load index `index` with a base code into buf
// (PENDREASON_LINE_LEN bytes); the empty text for a base without one.
void extLoadIndexReasonText(char *buf, int index, int base, loadIndexLog *loadIndices);

// The JOBS limit text of a code 4701-4706 in *text.
void jobsLimitReasonText(int code, const char **text);
