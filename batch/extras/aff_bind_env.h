// The binding environment of affinity tasks: the taskAffSpec records of a
// host (batch/extras/fanout_info.h) merged into sets of CPUs and memory
// nodes, printed as comma-separated lists and put into the environment of a
// batch task (VQB_BIND_*) or of the tasks of an MPI or OpenMP job
// (RM_CPUTASK<n>, RM_MEM_AFFINITY, OMP_NUM_THREADS). For the execution side.
//
// The sets hold CPUs 0 to 4095 and memory nodes 0 to 2047; an id outside
// them is left out (logged at debug level). The two sets these calls return
// are process-wide and overwritten by the next call; callers never free
// them. One thread at a time.
#pragma once

#include <cstdint>

#include "batch/extras/fanout_info.h"

#define AFF_CPU_SET_WORDS 64   // CPUs 0 to 4095
#define AFF_NODE_SET_WORDS 32  // memory nodes 0 to 2047

// The merged binding of a group of task specs.
struct affBindSet {
    int valid;  // 1 when filled from at least one spec with CPUs
    uint64_t cpuSet[AFF_CPU_SET_WORDS];    // bit n of word k: CPU 64k + n
    uint64_t nodeSet[AFF_NODE_SET_WORDS];  // the same for memory nodes
    int memPolicy;  // the largest memBindPolicy of the merged specs; 0 when none
};

// "0,1,5,64": the set bits of `numWords` words in increasing order, in a new
// text the caller frees; null when no bit is set, for no words, or when the
// list cannot grow (logged).
char *getAffBindList(const uint64_t *words, int numWords);

// Merges the specs with CPUs into the working set: null for no specs or when
// none has CPUs.
affBindSet *getAffInfo(int count, const taskAffSpec *specs);

// Sets VQB_BIND_CPU_LIST and, with a memory policy, VQB_BIND_MEM_LIST and
// VQB_BIND_MEM_POLICY ("localonly" for policy 1, else "localprefer"). The
// kept copy of the set, or null (nothing set) when no spec has CPUs.
affBindSet *setVQBAffEnv(int count, const taskAffSpec *specs);

// Sets RM_CPUTASK1, RM_CPUTASK2, ... for each spec with CPUs in turn,
// RM_MEM_AFFINITY ("yes" for largest policy 1, else "no") when some spec
// binds memory, and, when OMP_NUM_THREADS is unset and the first spec's
// thread count is 2 or more, OMP_NUM_THREADS and VQB_OMP_NUM_THREADS="Y".
// `unused` is not consulted.
void setMPIAffEnv(int count, const taskAffSpec *specs, int unused);

// 1 when `spec` is for `host` (the same host by equalHost_) and some of its
// task specs has CPUs; else 0.
int isAffJobfromFanoutInfo(const fanoutHostSpec *spec, const char *host);

// The CPU list into *cpus and, with a memory policy, the node list into
// *nodes (the caller frees them); outputs untouched for a null set. Always 0.
int getCpusandNumasList(const affBindSet *set, char **cpus, char **nodes);

// Does nothing; 0.
int doAffBind(void *first, void *second, int value);
