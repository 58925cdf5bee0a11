// Cluster, master and host information from the information daemon, and the
// records in which the library hands it out.
#pragma once

#include "base/kio_call.h"
#include "base/host_topology.h"
#include "base/name_service.h"

struct xtree;  // host topology tree

// One host as the information daemon (or the cluster file) describes it.
struct hostInfo {
    char hostName[256];
    char *hostType;
    char *hostModel;
    float cpuFactor;
    int hostValues[5];     // maxima of CPUs, memory, swap, temporary space; [4] number of disks
    int nRes;
    char **resources;
    int nRes2;
    char **resources2;
    char *windows;         // run windows, or null
    int nIndex;
    float *loadThreshold;  // nIndex thresholds
    char serverFlag;
    char flag2Clear;
    int entryValues[2];    // [0] remote execution priority
    int pairValues[2];
    char addressText[46];
    int tripleValues[3];
    xtree *tree;
};

// One cluster with its master, administrators and resources.
struct clusterInfo {
    char clusterName[40];
    int status;            // bit 0 set: the cluster is OK
    char masterName[256];
    char managerName[40];
    int clusterValues[3];  // manager id, server count, client count
    int nRes;
    char **resources;
    int nTypes;
    char **hostTypes;
    int nModels;
    char **hostModels;
    int nAdmins;
    int *adminIds;
    char **admins;
    int extraValue;
    char longText[512];
    char auxName1[40];
    char auxName2[40];
};

// The local cluster's record (all arguments null or 0), or the records of the
// listed clusters; null on failure with vqerrno set (3 for a list size without
// a list, 51 for a name that is no cluster). The records stay the library's
// until its next call.
clusterInfo *vq_clusterinfo(const char *resReq, int *numClusters, char **clusterList,
                            int listSize, int options);

// The master host's name (library text), or null with vqerrno set.
char *vq_getmastername(void);

// The host type of the named host (the local host for null), in a buffer of
// the library, or null.
char *vq_gethosttype(const char *hostName);

// 1 when the name is the local or a known remote cluster, 0 when not or for a
// null name, -1 when the cluster list cannot be had.
int vq_isclustername(const char *name);

// Finishes and frees a topology tree; nothing for null.

// Clean-up calls of the host naming layer, each returning 0.
int cleanupHostCache(void);
int free4hostinfo(void);
int cleanupTaskTabs(void);
int cleanupPlacement(void);
