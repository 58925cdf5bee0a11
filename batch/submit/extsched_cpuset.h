// The CPUSET integration's options: the section CPUSET[...] or
// SGI_CPUSET[...] of an external scheduler option string, and the plain
// items CPU_LIST, CPUSET_OPTIONS and MAX_CPU_PER_NODE standing anywhere
// outside it. A keyword counts once across both forms.
#pragma once

#include <cstdint>

struct hostInfo;

// cpusetType values.
#define CPUSET_TYPE_NONE_GIVEN 0
#define CPUSET_TYPE_STATIC 1
#define CPUSET_TYPE_DYNAMIC 2
#define CPUSET_TYPE_NONE 3

// givenFlags bits.
#define CPUSET_GIVEN_TYPE 0x1
#define CPUSET_GIVEN_NAME 0x2
#define CPUSET_GIVEN_MAX_RADIUS 0x4
#define CPUSET_GIVEN_RESUME_OPTION 0x8
#define CPUSET_GIVEN_CPU_LIST 0x10
#define CPUSET_GIVEN_OPTIONS 0x20
#define CPUSET_GIVEN_MAX_CPU_PER_NODE 0x40
#define CPUSET_GIVEN_NODE_EX 0x80
#define CPUSET_GIVEN_MEM_LIST 0x100

// cpusetOptions bits, in the order of their names.
#define CPUSET_CPU_EXCLUSIVE 0x01
#define CPUSET_MEMORY_LOCAL 0x02
#define CPUSET_MEMORY_EXCLUSIVE 0x04
#define CPUSET_MEMORY_KERNEL_AVOID 0x08
#define CPUSET_MEMORY_MANDATORY 0x10
#define CPUSET_POLICY_PAGE 0x20
#define CPUSET_POLICY_KILL 0x40

struct cpusetExtSchedOpt {
    int32_t cpusetType;    // CPUSET_TYPE_*
    char *cpusetName;      // owned
    int32_t maxRadius;     // -1 not given
    int32_t resumeOption;  // 0 not given, 1 ANY_CPUS, 2 ORIG_CPUS
    char *cpuList;         // owned; trailing commas and white space removed
    char *memList;         // owned; likewise
    int32_t cpusetOptions;
    int32_t maxCpuPerNode;  // -1 not given
    int32_t nodeEx;         // -1 not given, 0 n, 1 y
    int32_t givenFlags;     // CPUSET_GIVEN_*
};

// 0 when the CPUSET part of the string is acceptable (also when it has
// none): `opt` then holds the parsed values, its three strings always
// present (empty when not given). -1 when refused: cpusetStrError tells why
// and `opt` is untouched. `opt` comes from createCpusetExtSchedOptObj; its
// earlier strings are not freed. A null `opt` is refused with an empty text.
int cpusetSyntaxCheck(const char *options, cpusetExtSchedOpt *opt);

// The text of the last refusal (process-wide, 512 bytes).
char *cpusetStrError(void);

// A new object with the initial values (null, logged, without memory).
cpusetExtSchedOpt *createCpusetExtSchedOptObj(void);

// Frees the three strings and the object; null is ignored.
void freeCpusetExtSchedOptObj(cpusetExtSchedOpt *opt);

// Copies every field, the strings anew (null copied as ""); the
// destination's strings are not freed. 0, or -1 (null object, or no memory).
int dupCpusetExtSchedOptObj(cpusetExtSchedOpt *dst, const cpusetExtSchedOpt *src);

// 1 when the host's resource names include exactly "cpuset".
int checkCpusetBooleanRsrc(const hostInfo *host);

// Writes the object at debug level, one line per field.
void printCpusetExtSchedOptObj(const cpusetExtSchedOpt *opt);
