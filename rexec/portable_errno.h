// Portable system error numbers: the file server on another host reports the
// error of a failed system call as its index in one fixed table, which every
// host maps to and from its own numbers.
#pragma once

// Entries of errno_map (portable numbers 0 to 71).
#define ERRNO_MAP_SIZE 72

// Local error number of each portable number.
extern const int errno_map[ERRNO_MAP_SIZE];

// Portable number of a local error: the first table index holding it (EAGAIN
// is 11, never 35); a negative number comes back unchanged; a number the
// table lacks gives 0 below 72 and comes back unchanged from 72 on.
int errnoEncode_(int localErr);
// Local error of a portable number: the table entry below 72; a negative
// number comes back unchanged; from 72 on the number itself when the system
// has a text for it, else 0.
int errnoDecode_(int portable);
