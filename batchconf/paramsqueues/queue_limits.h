// CPULIMIT and RUNLIMIT (a default and a maximum time, normalised by the CPU
// factor of a host or host model), PROCLIMIT (minimum, default and maximum
// processor counts) and HOSTLIMIT_PER_JOB of a queue. Times are stored in
// seconds; unset limits are 2147483647. Messages are of catalogue set 13 at
// LOG_ERR with the caller's routine name, the file name and the line.
#pragma once

#include "base/conf/section_reader.h"
#include "batch/objmsg/queue_info_ent.h"

struct vqInfo;

// Largest hour or minute count of a limit word (2147483647 / 60).
#define LIMIT_MINUTES_MAX 35791394

// The fastest-host cache of the CPU-factor fallback: a host name of the hosts
// reader's table (not owned) and its factor. The queues reader resets them to
// null and 0.0 before every read.
extern char *maxHName;
extern float maxFactor;

// Reads CPULIMIT (entry load-index count + 6 of the key list) and RUNLIMIT
// (+ 12) into limits and defLimits entries 0 and 9, finds the CPU factor
// (the limit words' host list, then with option 0x4 the queue's and
// the parameters' DEFAULT_HOST_SPEC, then with 0x4 and 0x1 the fastest host)
// and, unless option 0x8, normalises the limits by it (0x4) or clears them
// when no factor is found. Returns 1; batch error 55 when the host
// description could not be copied, 98 after a refused value.
int parseCpuAndRunLimit(confKeyEnt *keyList, queueInfoEnt *queue, const char *fileName, int *lineNum,
                        const char *fn, vqInfo *info, int options);

// One limit word [hour:]minute[/host_spec]: *limit gets the seconds, or -1
// when the word gave no valid time; *hostSpec a new copy of the word's host
// description (an earlier one there is freed), or null when the word has
// none or it differs from `heldSpec` (5382). The word is cut in place.
// -1 for a null word, else 0.
int readLimitWord(char *word, int *limit, char **hostSpec, const char *heldSpec, const char *keyword,
                  queueInfoEnt *queue, const char *fileName, int *lineNum, const char *fn);

// Tests *hostSpec as a host model, then as a batch host, when options is not
// 0 and no factor is set yet: *factor is set when found; otherwise the text
// is freed and nulled with 5384 (kind 0) or, for the parameters' default
// host list (kind 1), 5383, and that parameter is freed and cleared.
void chkHostSpec(char **hostSpec, float **factor, int kind, const char *fileName, int *lineNum,
                 const char *fn, vqInfo *info, int options);

// The address of a cell holding the CPU factor of the host model of exactly
// that name, or of the batch host that is the same host as the name; null
// when there is none. Each cell holds until the next call of its routine.
float *findModelFactor(const char *name, vqInfo *info);
float *findHostFactor(const char *name);

// PROCLIMIT "[minimum [default]] maximum" (cut at '#'): 1 when taken or no
// number given, 0 when refused (5302, 5370, 5371, 5374; nothing stored), -1
// for a null value.
int parseProcLimit(char *value, queueInfoEnt *queue, const char *fileName, int *lineNum, const char *fn);

// HOSTLIMIT_PER_JOB "maximum": 1 when taken, 0 when refused (5302, 5371) or
// when the value holds no word.
int parseHostLimitPerJob(char *value, queueInfoEnt *queue, const char *fileName, int *lineNum,
                         const char *fn);
