// The records that the shared file, the cluster file and the resource map
// fill, and that the batch configuration readers and the information library
// read afterwards: the shared configuration (sharedConf) with the one
// information record (vqInfo) and its resource table (resItem entries), and
// the cluster configuration (clusterConf) with its shared-resource list.
//
// In the information record the resource table is sized by sizeofRes;
// countB is the number of load indices (dynamic numeric resources, built-in
// and defined) and countA the number of those defined by the shared file. In
// a resItem, valueKind is the value type, orderKind the order and param the
// update interval in seconds (0 for static resources).
//
// The records are process-wide and unlocked; pointers into them stay valid
// until the next read of the same file kind.
#pragma once

#include "base/hosts/cluster_info.h"
#include "base/hosts/kio_msg_host.h"

// Value types of a resource.
#define VQ_RES_BOOLEAN 0
#define VQ_RES_NUMERIC 1
#define VQ_RES_STRING 2
#define VQ_RES_EXTERNAL 3  // the type written "!"

// Orders of a resource.
#define VQ_ORDER_INCR 0  // INCREASING Y
#define VQ_ORDER_DECR 1  // INCREASING N
#define VQ_ORDER_NA 2

// Resource flag bits.
#define RESF_BUILTIN 0x001
#define RESF_DYNAMIC 0x002
#define RESF_GLOBAL 0x004  // no host locations
#define RESF_SHARED 0x008  // host locations from the resource map
#define RESF_RELEASE 0x040
#define RESF_NOT_CONSUMABLE 0x100

// Number of built-in resources and of built-in load indices, which head the
// resource table in this order.
#define VQ_NBUILTIN_RES 23
#define VQ_NBUILTIN_INDEX 11

// Longest names the records hold (characters).
#define VQ_MAXNAMELEN 39
#define VQ_MAXDESCLEN 255
#define VQ_MAXARCHLEN 127
#define VQ_MAXHOSTNAMELEN 255

// The shared configuration; sConf points to the one record.
struct sharedConf {
    vqInfo *info;  // always the one information record
    int numCls;
    char **clusterNames;  // own copies, numCls long
    char **servers;       // one own blank-separated host list per cluster, "" for none
};

// One row of a built-in resource table.
struct builtInResItem {
    const char *name;
    const char *des;
    int valueType;
    int orderType;
    int flags;
    int interval;
};

// One located value of a shared resource.
struct clusterResInstance {
    char *value;      // own copy; "" when the instance has none
    int nHosts;       // at least 1
    char **hostList;  // own copies of the words between the brackets
};

// One mapped line of a shared resource.
struct clusterSharedRes {
    char *resourceName;
    int numInstances;
    clusterResInstance *instances;
};

// The cluster configuration; cConf points to the one record.
struct clusterConf {
    clusterInfo *clinfo;  // the cluster file reader's one record
    int numHosts;
    hostInfo *hosts;  // numHosts records
    int numParams;    // not used by these readers
    int nRes;
    clusterSharedRes *shareRes;
};

extern sharedConf *sConf;
extern clusterConf *cConf;
extern int sizeofRes;

// The 23 built-in resources (ended by a row without a name) and the
// catalogue number (set 23) of each description.
extern const builtInResItem builtInRes[];
extern const int builtInRes_ID[];

// The shared file's information record.
vqInfo *sharedInfo_(void);

// Gives the information record a new resource table of 1000 entries holding
// the built-in resources (the previous table is freed): 23 resources, 11
// load indices, no user index. 0, or -1 when the table cannot be had.
int initResTable(void);

// Index of the resource in the shared resource table (exact comparison), or
// -1 when absent or for NULL.
int resNameDefined(const char *name);

// The same over any information record.
int resNameIndex_(const vqInfo *info, const char *name);

// Makes room for one more entry in the shared resource table (doubling it
// when full). 0, or -1 when it cannot grow.
int growResTable_(void);

// Empties the shared-resource list of the cluster configuration.
void freeClusterSharedRes_(clusterConf *conf);
