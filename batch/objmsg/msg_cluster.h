// The batch cluster query and the shared-resource query: the cluster request
// `cInfoReq`, the cluster reply `rmbInfoReply` with its cluster entries,
// queue pairs and application entries, the extended cluster reply
// `cInfoReply`, and the shared-resource reply `vqbShareResourceInfoReply`.
//
// Conventions of batch/objmsg/msg_generic.h ("both ways" gates included).
// Decoders refuse counts the rest of the message cannot carry before
// anything is allocated, and a failed decode releases what it allocated.
// The cluster reply decodes into an array the library holds until the next
// cluster reply is decoded.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "batch/objmsg/msg_app.h"

// Protocol versions from which cluster fields travel.
#define RMBCLU_APPS_VERSION 17       // a cluster's application entries
#define RMBCLUAPP_PARAMS_VERSION 27  // an application entry's pairs
#define CINFO_EXT_VERSION 11         // the extension of cInfoReply (both ways)

// Longest host name of a shared-resource instance.
#define SHARERES_HOST_MAX 256

struct cInfoReq {
    int32_t numClusters;
    char **clusters;
};

// Two queues of a cluster and two values, carried as the master sends them.
struct queuePairEnt {
    char *queue1;
    char *queue2;
    int32_t value1;
    int32_t value2;
};

struct rmbCluAppEnt {
    char *text1;
    char *text2;
    int32_t numParams;  // from version 27; 0 below
    keyVal *params;
};

struct rmbCluInfoEnt {
    char *clusterName;
    int32_t numQueuePairs;
    queuePairEnt *queuePairs;
    int32_t numApps;  // from version 17; 0 below
    rmbCluAppEnt *apps;
};

struct rmbInfoReply {
    int32_t numClusters;
    rmbCluInfoEnt *clusterEnts;
};

// A name and a value of the cluster extension.
struct cInfoExtEnt {
    char *name;
    int32_t value;
};

struct cInfoReply {
    int32_t numClusters;  // the cluster part, as in rmbInfoReply
    rmbCluInfoEnt *clusterEnts;
    int32_t extWord;  // the extension, from version 11
    int32_t numFirst;
    cInfoExtEnt *first;
    int32_t numSecond;
    cInfoExtEnt *second;
};

struct shareResourceInstance {
    char *value1;
    char *value2;
    int32_t numHosts;
    char **hosts;
};

struct shareResourceInfoEnt {
    char *name;
    int32_t numInstances;
    shareResourceInstance *instances;
};

struct vqbShareResourceInfoReply {
    int32_t numResources;
    shareResourceInfoEnt *resources;
    int32_t lastWord;  // carried as the master sends it
};

// Wire: numClusters, the names. Freeing releases names and array.
bool_t xdr_cInfoReq(XDR *xdrs, cInfoReq *req, VQDHeader *hdr);

// Wire: numClusters, the clusters as elements.
// Decoding releases the array the previous decode left with the library,
// fills a new one and points clusterEnts at it (valid until the next
// decode). A failed decode releases it too (no clusters, null).
// Freeing empties the record's entries; the array stays the library's.
bool_t xdr_rmbInfoReply(XDR *xdrs, rmbInfoReply *reply, VQDHeader *hdr);

// Wire: name, numQueuePairs, the pairs as elements, from version 17 numApps
// and the application entries as elements.
bool_t xdr_rmbCluInfoEnt(XDR *xdrs, rmbCluInfoEnt *ent, VQDHeader *hdr);
// Wire: queue1, queue2, value1, value2.
bool_t xdr_queuePairEnt(XDR *xdrs, queuePairEnt *pair, VQDHeader *hdr);
// Wire: text1, text2, from version 27 numParams and the pairs as elements.
// FALSE for a null record.
bool_t xdr_rmbCluAppEnt(XDR *xdrs, rmbCluAppEnt *app, VQDHeader *hdr);
// S(text1) + S(text2) + 4 + per pair (xdrsize_keyVal + 4).
int xdrsize_rmbCluAppEnt(const rmbCluAppEnt *app);

// The cluster part as xdr_rmbInfoReply codes it, then from version 11 (both
// ways) extWord, numFirst, the first list, numSecond, the second list, each
// entry an element of name and value.
bool_t xdr_cInfoReply(XDR *xdrs, cInfoReply *reply, VQDHeader *hdr);
// The cluster part's bound plus the extension's (see the size table); 0 for
// null.
int xdrSize_cInfoReply(const cInfoReply *reply);

// Wire: numResources, lastWord, the resources as elements. A failed decode
// releases everything (no resources).
bool_t xdr_vqbShareResourceInfoReply(XDR *xdrs, vqbShareResourceInfoReply *reply, VQDHeader *hdr);
// Wire: name, numInstances, the instances as elements.
bool_t xdr_shareResourceInfoEnt(XDR *xdrs, shareResourceInfoEnt *ent, VQDHeader *hdr);
// Wire: value1, value2, numHosts, the host names (at most 256 characters).
bool_t xdr_shareResourceInstance(XDR *xdrs, shareResourceInstance *inst, VQDHeader *hdr);

// Releases the cluster array the library holds. For clean-up and tests.
void msgClusterCleanup_(void);
