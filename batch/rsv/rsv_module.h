// The reservation module's hook table: everything the reservation time table
// needs from the program that embeds it (memory, string copies, host and job
// records, name table, identifier limit) comes through these nine slots,
// installed once with RsvMod_init before any other reservation operation.
//
// The master batch daemon fills every slot; the listing command fills only
// the allocators and the string copy. The module's own allocation helpers
// fall back to the C library when a program left an allocation slot empty,
// and the operations that need a host-program slot that is empty report
// batch error 52 instead of calling it.
#pragma once

#include <cstddef>
#include <cstdint>

struct hashTable;

// What the module reads of a host record that slot 5 returns.
struct RsvHostView {
    int32_t numCpus;     // the host's number of processors
    int32_t maxJobs;     // the host's job-slot limit; 2147483647 unlimited
    int32_t classIndex;  // indexed when 0 or more
    int32_t flags;       // 0x20 marks a flagged host
};

// What the module reads and writes of a job record that slot 4 returns.
struct RsvJobView {
    int32_t status;                   // job status bits; 0x02-0x10 a started job
    int32_t numExecHosts;             // entries of execHosts
    const RsvHostView **execHosts;    // the job's execution hosts, as slot 5 returns them
    int32_t rsvState;                 // reservation-state word (setJobRsvInActive)
};

struct RsvMod {
    void *(*allocMem)(int size, const char *caller);              // slot 0
    void *(*callocMem)(int count, int size, const char *caller);  // slot 1
    void (*unused)(void);                                         // slot 2
    char *(*dupString)(const char *text);                         // slot 3
    RsvJobView *(*getJob)(int64_t jobId);                         // slot 4
    const RsvHostView *(*getHost)(const char *host);              // slot 5
    char *(*getHostName)(const char *host);                       // slot 6
    hashTable *(*getNameTable)(void);                             // slot 7
    int (*getMaxRsvIds)(void);                                    // slot 8
};

// Copies all nine slots of `mod` into the module's table (null clears it).
void RsvMod_init(const RsvMod *mod);
// The installed table.
const RsvMod *RsvMod_get(void);

// Zero-filled count x size bytes through slot 1 (calloc without it), with
// the allocating operation's name for the host program's message. Null for
// a negative count or size, or a product beyond the int32 range.
void *RsvMod_calloc(long long count, long long size, const char *caller);
// A copy of text ("" for null) through slot 3 (strdup without it).
char *RsvMod_dup(const char *text);
