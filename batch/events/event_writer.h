// Writing event records: a record becomes one line of an event file (the
// head, then the body in the newest layout of its type), or a line the
// caller already holds is appended as it stands.
//
// A record reaches the stream whole or not at all: the line is formatted
// in memory first and handed to the stream in one piece. On a stream over
// a file the stream is flushed before and after the line, and a write that
// fails part-way is undone: the file is cut back to the end of the last
// complete record and the stream positioned there.
#pragma once

#include <cstdio>

struct eventRec;

// Writes `rec` as one line. 0; 0 with nothing written for the types without
// a body that are not written (JOB_RUN_RUSAGE, 57, JOB_FINISH2,
// JOB_STARTLIMIT, JOB_STATUS2, JOB_PENDING_REASONS); -1 with vqberrno: 45
// for a code without a writable name (nothing written) or a type whose body
// writer this library does not have yet, 54 when a write fails (nothing of
// the record stays in the file), 55 no memory. The stream stays open.
int vqb_puteventrec(FILE *fp, eventRec *rec);

// Appends `line`, adding a line end when it has none. 0 (also for a null
// or empty line, which writes nothing), or -1 with vqberrno 54.
int vqb_puteventrecRaw(FILE *fp, eventRec *rec, const char *line);

// Formats `rec` as vqb_puteventrec writes it into a new text of *len bytes
// (the caller frees it). 0, or the batch error (45, 54, 55); with *text
// null and 0 for the types that are not written.
int eventFormatRecord_(eventRec *rec, char **text, size_t *len);

// Hands `len` bytes to the stream as one record, as described above. 0, or
// 54.
int eventAppendWhole_(FILE *fp, const char *text, size_t len);
