// Portable resource usage: the one record in which the usage of jobs and
// tasks travels between hosts and into the event log, independent of the
// operating system's own rusage layout; its conversions, its text form and
// the rule by which usage of several processes or hosts is added up.
#pragma once

#include <cstdio>
#include <sys/resource.h>

// Nineteen values in a fixed order; -1 means "not available". Values other
// than the two times are whole numbers in the operating system's units.
struct vqdRusage {
    double utime;     // user CPU time, seconds with fraction
    double stime;     // system CPU time, seconds with fraction
    double maxrss;    // largest resident set size
    double ixrss;     // shared text size
    double ismrss;    // shared memory size (no system source)
    double idrss;     // unshared data size
    double isrss;     // unshared stack size
    double minflt;    // page reclaims
    double majflt;    // page faults
    double nswap;     // swaps
    double inblock;   // block input operations
    double oublock;   // block output operations
    double ioch;      // characters read and written (no system source)
    double msgsnd;    // messages sent
    double msgrcv;    // messages received
    double nsignals;  // signals received
    double nvcsw;     // voluntary context switches
    double nivcsw;    // involuntary context switches
    double exutime;   // exact user time (no system source)
};

// Fills `vqd` from the system record; ismrss, ioch and exutime become -1.
void vq_ruunix2vqd(const struct rusage *unixRu, vqdRusage *vqd);
// Fills the system record: times split into seconds and microseconds, every
// counter with a system field truncated toward zero. Values the system
// fields cannot hold are clamped to their range, and a value that is not a
// number is stored as -1. ismrss, ioch and exutime are dropped.
void vq_ruvqd2unix(const vqdRusage *vqd, struct rusage *unixRu);
// Writes the text form of the record (every field led by one blank, the two
// times with six decimals, the others as whole numbers, no newline) and
// returns what the formatted write returns; -1 for a null stream or record.
int vqdRu2Str(FILE *stream, const vqdRusage *vqd);
// Reads the 19 numbers of the text form into `vqd` and returns the number of
// fields read (19 on success; -1 when the text is null or ends before the
// first number). The number of characters consumed is stored in `ccount`
// only when all 19 were read.
int str2vqdRu(const char *text, vqdRusage *vqd, int *ccount);
// str2vqdRu over the text from `text` to `end` (which need not end there):
// the same result, fields and count, read in place when the numbers are
// plain decimals.
int str2vqdRuN_(const char *text, const char *end, vqdRusage *vqd, int *ccount);
// The result and count of str2vqdRuN_ without the values, for a record that
// is only judged.
int str2vqdRuJudge_(const char *text, const char *end, int *ccount);
// Adds `add` into `acc`, field by field: the sum when both values are 0 or
// above, otherwise the larger of the two (a field missing on one side takes
// the other side's value).
void vqdRusageAdd_(vqdRusage *acc, const vqdRusage *add);
// Sets all 19 fields to -1.
void cleanVqdRusage(vqdRusage *vqd);
// Sets both parts of both times and every counter of the system record to -1.
void cleanRusage(struct rusage *unixRu);
