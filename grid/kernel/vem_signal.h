// Signal numbers as they travel between grid programs: the position of the
// signal's name in one fixed table of 33 entries (the portable number), so
// that hosts whose systems number their signals differently agree. 1 to 15
// are the traditional numbers; from 16 on the order is the table's own.
//
// A name this system does not define (SIGEMT, SIGLOST on Linux) stands in the
// table with a local number no real signal has, so no signal of another name
// ever encodes to its position; such a portable number decodes to 0, and the
// name is not found by vem_getsignal.
#pragma once

// Local to portable: negatives unchanged; the first entry holding n; else 0
// below 33 and n itself from 33 on.
int vem_encodesig(int sig);
// Portable to local: negatives unchanged; the entry's number below 33 (0 for
// a name the system lacks); 33 to 48 unchanged; 0 from 49 on.
int vem_decodesig(int sig);
// A decimal text (the value itself, no conversion; -1 out of range) or a
// short or full signal name, case counting: the local number; -1 otherwise.
int vem_getsignal(const char *text);
// The full name of a portable number ("" for 0), or "UNKNOWN".
const char *vem_getsigname(int sig);
