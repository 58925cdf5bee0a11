// A job's CPU and memory affinity allocation: per resource requirement the
// hosts, per host the tasks, per task its CPU bindings, per binding the
// processor units named by their path of ids through the host's topology.
// PU type codes: 0 o, 2 n, 3 s, 4 c, 5 t.
#pragma once

#include <cstdint>

struct AffinityPUData {
    int32_t numIds;
    uint16_t *ids;  // owned, numIds ids in text order
};

// The same record under the name its wire form goes by: one processing-unit
// list of a subtask.
using AffinityPUList = AffinityPUData;

struct AffinitySubtaskData {
    int32_t puType;  // PU type code of the PUs used
    int32_t numPUs;
    AffinityPUData *pus;  // owned
    int32_t exclType;     // level at which the binding is exclusive; 0 none
    int32_t count;
};

struct AffinityTaskData {
    int32_t numaId;  // NUMA node of the task's memory; -1 none
    int32_t auxCount;
    void *auxData;  // owned or null
    int32_t numSubtasks;
    AffinitySubtaskData *subtasks;  // owned
};

struct AffinityHostData {
    char *hostName;  // owned
    void *hostRef;
    float memSize;  // megabytes bound on the host
    int32_t numTasks;
    AffinityTaskData *tasks;  // owned
};

struct AffinityResReqData {
    int32_t level;      // binding level, a PU type code
    int32_t memPolicy;  // 0 none, 1 local only, 2 local preferred
    int32_t numHosts;
    AffinityHostData *hosts;  // owned
};

struct AffinityJobData {
    int32_t numResReq;
    AffinityResReqData **resReqs;  // owned; an entry may be null
};
