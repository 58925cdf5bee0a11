// The batch hosts file reader: walks the sections of "vqb.hosts" (Host,
// HostGroup, ComputeUnit, HostPartition), hands each to its section reader
// and turns the working tables into the hosts bundle `hostConf`.
//
// The bundle is one process-wide record, refilled by every read. The working
// tables keep their records after a read (sharing texts with the bundle's
// entries) because the queues reader and the group machinery look hosts,
// groups and partitions up in them; the next read (or setDefaultHost)
// releases them. One read at a time; nothing here is locked.
#pragma once

#include <cstdint>

#include "base/conf/conf_records.h"
#include "base/hosts/host_name_index.h"
#include "batch/objmsg/msg_host.h"
#include "batch/objmsg/msg_usergroup.h"

struct confHandle;
struct hostInfo;
struct vqInfo;

// Slots of the working host-group table (host groups and compute units; host
// groups and partitions together stay below it).
#define MAX_HOST_GROUPS 4096

// Option bits the reader adds for its section readers.
#define HOSTS_OPT_CU_SECTION 0x10
#define HOSTS_OPT_LATER_HOST 0x1000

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
    hostInfoEnt **hostList;  // the batch hosts, in the order first added (records from newWorkHost_)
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

// Reads the hosts file of the handle into the bundle. info is required;
// options non-zero matches names against clusterConf, which is then required.
// The bundle (never to be freed by the caller), or null with batch error 97;
// a successful read may end with batch error 98.
hostConf *vqb_readhost(struct confHandle *conf, struct vqInfo *info, int options, clusterConf *clusterConf);

// A record for the working host table, its contents unset (initHostInfo is
// the caller's). Records come from blocks the reader keeps from read to read
// and stay in place until the table is emptied (freeWorkHost, handleHostMem),
// which takes them all back: they are never freed one by one. Null with no
// memory.
hostInfoEnt *newWorkHost_(void);
// Gives back a record from newWorkHost_ that never entered the table, its
// contents already released.
void dropWorkHost_(hostInfoEnt *host);

// Releases what a bundle holds (freeEntries 1: each entry's contents too);
// counts become 0, arrays null, the record stays.
void freeHConf(hostConf *conf, int freeEntries);
// The same for the working tables (records' contents with 1; the shells
// always, the host records going back to their blocks).
void freeWorkHost(int freeEntries);
// Counts 0, arrays null.
void initHConf(hostConf *conf);
// Prepares a read: empties (or makes) the bundle and the working tables. 0,
// or -1 with batch error 97.
int handleHostMem(void);
// Makes every host of the remembered cluster configuration a batch host with
// default values. 0, or -1.
int setDefaultHost(struct vqInfo *info);
// Every working host group named exactly like the record is overwritten with
// a field-by-field copy of it. 0.
int updateHGConf(groupInfoEnt *group);
// The bundle of the last read, or null.
hostConf *currentHostConf_(void);

// The working batch host designating the same host as the name (equalHost_),
// in table order; null when there is none or the name is null.
hostInfoEnt *findHost(const char *name);
// The same for a name the caller has prepared: `key` is the key of `name`
// and stays as it is until the record appended under the name, if any, is
// told (hostAppended_). A key that is not ok() has the name prepared here.
hostInfoEnt *findHostKey_(const char *name, const hostNameKey &key);
// Asks for the memory a findHostKey_ of the key will read, while the caller
// does other work first; nothing else is done or kept.
void prefetchHostKey_(const hostNameKey &key);

// Tells the name index of the working host table that addHost appended a
// record named `name`, the name (same pointer, same text) it had just asked
// findHost for: the index takes it with the key of that look-up rather than
// reading the name again. Anything else is left to the next findHost.
void hostAppended_(const char *name);

// The working host partition of exactly that name; null when there is none or
// the name is null.
hostPartInfoEnt *findHpart(const char *name);

// Replaces the remembered cluster configuration with a copy of the record
// (a null record empties it).
void updateClusterConf(const clusterConf *conf);

// The first host of the remembered cluster configuration designating the
// same host as the name (equalHost_); null when there is none. The hosts
// are looked up through a name index, built again after updateClusterConf.
const hostInfo *findClusterHost_(const char *name);

// Starts findClusterHost_ of the name: the name is prepared and the memory
// its look-up needs is asked for, while the caller does other work; the
// next findClusterHost_ of the same name takes it from there.
void prefetchClusterHost_(const char *name);

// The same two for a name the caller has prepared: `key` is the key of
// `name` (a key that is not ok() has the hosts walked). Nothing is copied
// or prepared again, and nothing is kept between the two.
void prefetchClusterHostKey_(const hostNameKey &key);
const hostInfo *findClusterHostKey_(const char *name, const hostNameKey &key);

// Tells the name index of the working host table that a record took another
// name or left the table (findHost indexes the table again).
void hostRecordRenamed_(void);
