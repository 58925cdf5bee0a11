// Cluster, master and host information from the information daemon kio: the
// cluster's name, its master host, the cluster records of the local and
// remote clusters, the host records with types, models, CPU factors and
// resources, the resource and model table, the load-index names, the shared
// resources and the cluster-name test.
//
// Every query builds a request, sends it through callKio_ and turns the
// compact reply (entries that carry indices and bit sets over the reply's
// name tables) into plain records with names. Selections are clamped to the
// tables the reply actually carries: an index or a bit that names no entry
// selects nothing ("unknown" for a type or model).
//
// Ownership: every record and list returned here belongs to the library and
// lives until the next call of the same kind. The name texts that hostType,
// hostModel, resources, resources2, hostTypes and hostModels point to live in
// the name-table block shared by host and cluster replies, which the next
// host or cluster reply replaces; windows and loadThreshold point into the
// host reply's block. A caller that keeps any of them past its next host or
// cluster query copies them.
//
// Errors (vqerrno): 3 bad arguments, 23 no memory, 46 a host name that does
// not resolve, 51 a name that is not a cluster name, 90 a bad shared-resource
// name; otherwise what the call layer or the environment start-up set.
//
// State is process-wide and unlocked: one thread at a time.
#pragma once

#include "base/hosts/host_topology.h"
#include "base/hosts/kio_call.h"
#include "base/hosts/kio_msg_cluster.h"
#include "base/hosts/kio_msg_host.h"
#include "base/hosts/name_service.h"
#include "base/hosts/placement.h"

// Option bit of vq_gethostinfo: ask only the local host's daemon about the
// local host itself.
#define VQ_HOSTINFO_LOCAL_ONLY 0x40000

// Longest resource requirement the queries accept (characters).
#define VQ_RESREQ_MAXLEN 511

// Longest shared-resource name vq_sharedresourceinfo accepts.
#define VQ_SHARED_RESNAME_MAXLEN 38

// One host as the information daemon describes it.
struct hostInfo {
    char hostName[KIO_HOSTNAME_LEN + 1];
    char *hostType;        // name-table text, or the static "unknown"
    char *hostModel;       // name-table text, or the static "unknown"
    float cpuFactor;       // the model's factor; 1.0 for an unknown model
    int hostValues[5];     // maxima of CPUs, memory, swap, temporary space; [4] number of disks
    int nRes;
    char **resources;
    int nRes2;             // 0 when the entry uses the 32-bit mask
    char **resources2;
    char *windows;         // run windows; "-" for none
    int nIndex;
    float *loadThreshold;  // nIndex thresholds
    char serverFlag;       // 0; 1 a server host; 2 (flag bit 3) wins over 1
    char flag2Clear;       // 1 when flag bit 1 is clear
    int entryValues[2];    // [0] remote execution priority
    int pairValues[2];
    char addressText[KIO_ADDRTEXT_LEN + 1];  // numeric address, "" for none
    int tripleValues[3];
    xtree *tree;           // the library's own copy, or null
};

// One cluster with its master, administrators and resources.
struct clusterInfo {
    char clusterName[KIO_NAME_LEN + 1];
    int status;            // bit 0 set: the cluster is OK
    char masterName[KIO_HOSTNAME_LEN + 1];
    char managerName[KIO_NAME_LEN + 1];
    int clusterValues[3];  // manager id, server count, client count
    int nRes;
    char **resources;
    int nTypes;
    char **hostTypes;
    int nModels;
    char **hostModels;
    int nAdmins;
    int *adminIds;
    char **admins;         // the record's own copies
    int extraValue;
    char longText[KIO_LONGTEXT_LEN + 1];
    char auxName1[KIO_NAME_LEN + 1];
    char auxName2[KIO_NAME_LEN + 1];
};

// ---- Cluster and master ----

// The cluster's name. Asked of the local daemon (request 4) on first use and
// kept for the life of the process; null with vqerrno set when it cannot be
// had (the next call asks again).
char *vq_getclustername(void);

// The master host's name, asked (request 5) on every call; the answer also
// re-aims the call layer's master slots at it. Library text, overwritten by
// the next call; null with vqerrno set.
char *vq_getmastername(void);

// Body of the two calls above. Runs the environment start-up, then asks the
// local daemon for request code 4 (the cluster name, decoded straight into
// buf) or 5 (the master record, then the master steps). `len` is the size of
// buf in bytes: at most len - 1 characters are stored, always terminated.
// 0, or -1 with vqerrno set (3 for no buffer, 46 when the master's name does
// not resolve).
int getname_(int reqCode, char *buf, int len);

// The records of the local cluster (no list) or of the listed clusters (every
// name must be a cluster name: 51), for the requirement (may be null).
// *numClusters (when given) receives the count. Null with vqerrno set
// (3 for a list size without a list or a negative size).
clusterInfo *vq_clusterinfo(const char *resReq, int *numClusters, char **clusterList,
                            int listSize, int options);

// 1 when the name is one of the cluster names the daemon lists (loaded by
// request 12 on first use and kept), 0 when not or for a null name, -1 when
// the list cannot be had (the next call tries again).
int vq_isclustername(const char *name);

// ---- Hosts ----

// The host records of the local host (list size 0) or of the listed hosts:
// official host names, known cluster names and host@cluster names. The
// requirement may be null and must be shorter than 512 characters. Option
// VQ_HOSTINFO_LOCAL_ONLY asks the local daemon about the local host alone
// (exactly one listed name, the local host's, else vqerrno 3). *numHosts
// (when given) receives the count. Null with vqerrno set.
hostInfo *vq_gethostinfo(const char *resReq, int *numHosts, char **hostList, int listSize,
                         int options);

// The type or model name of the named host (the local host for null), in a
// buffer of each function that its next call overwrites; null on failure.
char *vq_gethosttype(const char *hostName);
char *vq_gethostmodel(const char *hostName);

// The CPU factor of the named host (the local host for null) in a float of
// the library; null on failure.
float *vq_gethostfactor(const char *hostName);

// Sets *factor to 0.0, then to the host's CPU factor: 0; -1 when there is no
// local name, no factor pointer or the query fails (or finds no host); -2
// when it found more than one record.
int vq_gethostfactor4Meshgate(const char *hostName, float *factor);

// The CPU factor of the model (request 7), or of the local host for a null
// model, in a float of the library; null on failure.
float *vq_getmodelfactor(const char *modelName);

// The cluster's resource and model table (request 8), kept by the library:
// its resource table is released at the start of the next call. Null with
// vqerrno set.
vqInfo *vq_info(void);

// The names of the load indices of the table (vq_info's for null): every
// resource whose flags hold both bit 1 and bit 2, in table order, in a
// null-terminated list of this module that the next call frees. The names
// point into the table. Null on failure.
char **vq_indexnames(vqInfo *info);

// The shared resources named in resourceNames (*numResources of them; 0 with
// no list asks for all) about hostName (null: every host). Each name must be
// given and at most 38 characters long, else vqerrno 90 with *numResources
// set to its position. On success *numResources receives the count and the
// reply's resource array is returned; it lives until the next call. Null
// with vqerrno set.
vqResourceInfo *vq_sharedresourceinfo(char **resourceNames, int *numResources,
                                      const char *hostName, int options);

// ---- Building the records (used by the queries; exported for tests) ----

// Names selected by the 32 bits of `mask` among the first nNames names (at
// most 32): bit i selects names[i]. Sets *list to a new array of pointers to
// the table's own names (null when none is selected) and returns the count,
// or -1 with vqerrno 23.
int expandList_(char ***list, int mask, char **names, int nNames);

// Names selected by the first n bits of `bits` (nWords words), clamped to the
// nNames names of the table: bit i (word i / 32, bit i % 32) selects
// names[i]. An n of 0 or less, or no set, selects nothing and leaves *list
// and returns 0. Otherwise as expandList_.
int expandList1_(char ***list, int n, const int *bits, int nWords, char **names, int nNames);

// Turns the decoded host reply into host records, which replace the kept
// array on success (the previous one is released with its lists and trees).
// Each entry's tree is copied and then finalised. Null with vqerrno 23 (the
// previous array is kept).
hostInfo *expandSHinfo(hostInfoReply *reply);

// Turns the decoded cluster reply into cluster records, replacing (first
// releasing) the kept array. Null with vqerrno 23.
clusterInfo *expandSCinfo(clusterInfoReply *reply);

// ---- Clean-up ----

// Releases the host record array with its lists and trees, the host reply's
// blocks and the cluster-name list (loaded again by the next test). 0.
int free4hostinfo(void);

