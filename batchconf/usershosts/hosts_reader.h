// The batch hosts file reader's process-wide state: the working tables that
// the Host, HostGroup, ComputeUnit and HostPartition sections fill, the
// remembered cluster configuration, and the look-ups over them that the group
// machinery shares.
#pragma once

#include <cstdint>

#include "base/conf/conf_records.h"
#include "batch/objmsg/msg_host.h"
#include "batch/objmsg/msg_usergroup.h"

// Slots of the working host-group table (host groups and compute units; host
// groups and partitions together stay below it).
#define MAX_HOST_GROUPS 4096

// The hosts bundle.
struct hostConf {
    int32_t numHosts;
    hostInfoEnt *hosts;
    int32_t numHparts;
    hostPartInfoEnt *hparts;
    int32_t numHgroups;
    groupInfoEnt *hgroups;
};

// Working tables of the hosts reader.
struct hostsReaderState {
    hostConf *hConf;         // the bundle; null before the first read
    hostInfoEnt **hostList;  // the batch hosts, in the order first added
    int numofhosts;
    int hostCapacity;
    hostPartInfoEnt **hpartList;  // the host partitions, in file order
    int numofhparts;
    int hpartCapacity;
    groupInfoEnt *hostgroups[MAX_HOST_GROUPS];
    int numofhgroups;
    clusterConf cConf;  // the remembered cluster configuration
};

extern hostsReaderState hostsReader_;

// The working batch host designating the same host as the name (equalHost_),
// in table order; null when there is none or the name is null.
hostInfoEnt *findHost(const char *name);

// The working host partition of exactly that name; null when there is none or
// the name is null.
hostPartInfoEnt *findHpart(const char *name);

// Replaces the remembered cluster configuration with a copy of the record
// (a null record empties it).
void updateClusterConf(const clusterConf *conf);
