// The master batch daemon's runtime overview (request code 142), and the one
// exchange every key/value-list report of a daemon goes through.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/wire/xdr_prim.h"

// The overview; each field is filled from the reply entry whose key is given
// beside it.
struct hbdStatusInfo {
    time_t lastBootTime;         // "Last boot time"
    time_t lastReconfigTime;     // "Last reconfig time" (0: never)
    int32_t numHosts;            // "Total number of hosts"
    int32_t numOkHosts;          // "Number of OK hosts"
    int32_t numClosedHosts;      // "Number of closed hosts"
    int32_t numUnreachHosts;     // "Number of unreach hosts"
    int32_t numUnavailHosts;     // "Number of unavail hosts"
    int32_t numJobs;             // "Total number of jobs"
    int32_t numRunJobs;          // "Total number of run jobs"
    int32_t numSuspendJobs;      // "Total number of suspend jobs"
    int32_t numPendJobs;         // "Total number of pend jobs"
    int32_t numFinishJobs;       // "Total number of finish jobs"
    int32_t numUsers;            // "Total number of users"
    int32_t numUserGroups;       // "Total number of user groups"
    int32_t numActiveUsers;      // "Total number of active users"
    int32_t hbdPid;              // "Current HBD pid"
    time_t newHbdStartTime;      // "New HBD startup time"
    int32_t newHbdPid;           // "New HBD pid"
    int32_t numClients;          // "Total number of clients"
    int32_t peakClients;         // "Peak number of clients"
    int32_t numServers;          // "Total number of servers"
    int32_t peakServers;         // "Peak number of servers"
    int32_t numCpus;             // "Total number of CPUs"
    int32_t peakCpus;            // "Peak number of CPUs"
    int32_t numCores;            // "Total number of cores"
    int32_t peakCores;           // "Peak number of cores"
    int32_t numSlots;            // "Total number of slots" (2147483647: unlimited)
    int32_t peakSlots;           // "Peak number of slots"
    int32_t numVcServers;        // "Total number of VC servers"
    int32_t peakVcServers;       // "Peak number of VC servers"
    int32_t numVcCores;          // "Total number of VC cores"
    int32_t peakVcCores;         // "Peak number of VC cores"
    int32_t numVcVmContainers;   // "VC VM Job Containers" (-1: not reported)
    int32_t peakVcVmContainers;  // "Peak VC VM Job Containers"
};

// One exchange without a request body whose reply on status 0 is a key/value
// list: `route` and `target` as vqbExchange_ takes them, `code` the request
// code, the identity-only authentication block when `withAuth` is set. The
// list is emptied first and is the caller's to release with free_PKVPs.
// 0, or -1 with vqberrno (the routing's number, 55, the reply status, or 61
// with vqerrno 1 when the reply does not decode; the list is then empty).
int vqbRequestPKVPs_(int route, const char *target, int code, int withAuth, PKVPs *list);

// Request 142 to the master. 0, or -1 (null list: no error number set).
int requestHbdStatus(PKVPs *list);
// Fills the record from the list: numVcVmContainers -1 first, then every
// entry whose key matches exactly, converted as atoi (the later of two
// entries stays); other keys are ignored.
void fillHbdStatusInfo(const PKVPs *list, hbdStatusInfo *info);
// The overview into `info`: 0, or the failure after printing "Cannot get
// status information from VQD." on standard error (record unchanged).
int vqb_gethbdstatus(hbdStatusInfo *info);
