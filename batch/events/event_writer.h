// Writing event records: a record becomes one line of an event file (the
// head, then the body in the newest layout of its type), or a line the
// caller already holds is appended as it stands.
//
// A record reaches the stream whole or not at all: the line is formatted
// in memory first. On a stream over a file the stream is flushed and the
// line written with the descriptor, and a write that fails part-way is
// undone: the file is cut back to where the write began (for an
// append-mode file, its end when the write began), so earlier records,
// other writers' included, stay. When the cut cannot be made (the file is
// append-only), or another writer appended after the torn bytes, they
// stay, and the next record written to that file starts with a line end:
// the torn bytes then read as one bad line.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

struct eventRec;

// Writes `rec` as one line. 0; 0 with nothing written for the types without
// a body that are not written (JOB_RUN_RUSAGE, 57, JOB_FINISH2,
// JOB_STARTLIMIT, JOB_STATUS2, JOB_PENDING_REASONS); -1 with vqberrno: 45
// for a code without a writable name (nothing written) or a type whose body
// writer this library does not have yet, 54 when a write fails (nothing of
// the record stays in the file but as said above), 55 no memory. The stream
// stays open.
int vqb_puteventrec(FILE *fp, eventRec *rec);

// Appends `line`, adding a line end when it has none. 0 (also for a null
// or empty line, which writes nothing), or -1 with vqberrno 54 (55 no
// memory).
int vqb_puteventrecRaw(FILE *fp, eventRec *rec, const char *line);

// Formats `rec` as vqb_puteventrec writes it into a new text of *len bytes
// (the caller frees it). 0, or the batch error (45, 54, 55); with *text
// null and 0 for the types that are not written.
int eventFormatRecord_(eventRec *rec, char **text, size_t *len);

// Hands `len` bytes to the stream as one record, as described above. 0,
// 54, or 55 (no memory).
int eventAppendWhole_(FILE *fp, const char *text, size_t len);

// Test seam: the write and ftruncate calls eventAppendWhole_ makes on a
// file's descriptor. Null, or a null member, restores the system's.
struct eventWriteSeam_ {
    ssize_t (*write)(int fd, const void *buf, size_t n);
    int (*ftruncate)(int fd, off_t length);
};
void eventSetWriteSeam_(const eventWriteSeam_ *seam);
