// The hosts reader's working host table: the batch host records of the file
// being read, in file order, kept until the next read. The hosts reader fills
// it (through addHost) and turns it into its bundle; other readers look hosts
// up in it between reads.
#pragma once

#include "batch/objmsg/msg_host.h"

struct hostTable_ {
    hostInfoEnt **hosts;  // records in table order
    int count;
    int capacity;         // 0, then 5, doubling when full
};

// The process-wide working host table.
hostTable_ *workHostTable_(void);

// The working record whose name designates the same host as `name`
// (equalHost_), in table order; null when none or for a null name.
hostInfoEnt *findHost(const char *name);

// Releases the working host records: their contents too when `freeEntries`
// is 1, always the record shells and the array; the count and capacity
// become 0.
void freeWorkHostTable_(int freeEntries);
