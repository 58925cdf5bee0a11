// Affinity services for the batch daemons: binding a process to one CPU of
// a list chosen by the count of forked query processes, the per-host
// affinity slots of a job information entry derived from an allocation
// tree, and integer attributes of a host node of the topology tree.
// No program of this system calls them itself. One thread at a time.
#pragma once

#include <cstdint>

#include "batch/extras/affinity_data.h"

struct jobInfoEnt;
struct xtree;

// Forked query processes so far; advanced only by incrementQueryForkCount.
extern uint32_t queryForkCount;

// Binds the calling process to the entry queryForkCount modulo n of the n
// CPUs of `list` (its first 1023 characters, split at blanks, tabs, commas
// and semicolons). 0 when bound, and for a null or empty list after
// clearing the binding; -1, unbound, when the list has no entry, the chosen
// entry is not a non-negative int (logged), or the binding fails (logged).
// `unused` is not consulted.
int setCPUAffinity(const char *list, int unused);
// Adds 1 to queryForkCount, wrapping to 0.
void incrementQueryForkCount(void);

// Appends one slot per host of every present entry of `tree` to the entry's
// affinityHosts. When memory runs out the fill stops; slots not filled stay
// empty (null hostName), so display, removal and release stay safe.
void fillAffinity4JobEntInfo(jobInfoEnt *job, const AffinityJobData *tree);
// Empties every slot whose host is a host of `tree` (names compared
// exactly); when no slot is left in use the array is freed and the count
// set to 0.
void removeAffinity4JobEntInfo(jobInfoEnt *job, const AffinityJobData *tree);
// Frees every slot's texts and bindings and the array; count 0.
void freeAllHostsAffinityInfo(jobInfoEnt *job);

// The integer value of attribute `id` of a host node; 0 for another node,
// no such attribute or a value of another kind.
int32_t checkAffinityAttribute(xtree *node, int32_t id);
// Sets attribute `id` of a host node to `value` (a present attribute keeps
// its kind; an absent one is added as an integer). Nothing for another node.
void setAffinityAttribute(xtree *node, int32_t id, int32_t value);
