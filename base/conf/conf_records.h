// The shared and cluster configuration records that the shared-file and
// cluster-file readers fill and the batch configuration readers consult: the
// cluster names of the site and the hosts of the local cluster.
#pragma once

#include <cstdint>

struct vqInfo;
struct clusterInfo;
struct hostInfo;

// The shared configuration (`sConf`): the information record, the clusters of
// the site with their server lists.
struct sharedConf {
    struct vqInfo *vqInfo;  // the one information record
    int32_t numCls;         // entries of the two arrays below
    char **clusterNames;    // one name per cluster
    char **servers;         // one blank-separated host list per cluster
};

// One instance of a shared resource: its value and the hosts it is on.
struct clusterResInstance {
    char *value;
    int32_t nHosts;
    char **hosts;
};

// One shared resource of the cluster.
struct clusterSharedRes {
    char *resName;
    int32_t nInstances;
    struct clusterResInstance *instances;
};

// The cluster configuration (`cConf`): the cluster's information record and
// its hosts.
struct clusterConf {
    struct clusterInfo *clinfo;  // the cluster information record
    int32_t numHosts;
    struct hostInfo *hosts;  // numHosts entries
    int32_t reserved;        // neither set nor read by the readers
    int32_t numShareRes;
    struct clusterSharedRes *shareRes;
};
