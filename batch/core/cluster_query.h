// The batch view of clusters: the cluster query to the master batch daemon
// (request code 24) in its plain and extended forms.
//
// The cluster entries live in the cluster-reply decoder's storage, the
// extension's pair arrays in this module's; both are released by the next
// cluster query. One thread per process.
#pragma once

#include "batch/objmsg/msg_cluster.h"

// The extended result: the entries, then the reply's extension as decoded.
// The record is the caller's; the entries and the two pair arrays stay valid
// until the next cluster query.
struct clusterInfoExRec {
    rmbCluInfoEnt *clusterEnts;
    int32_t extWord;
    int32_t numFirst;
    cInfoExtEnt *first;
    int32_t numSecond;
    cInfoExtEnt *second;
};

// `clusterNames` (count of them) or none for every cluster. The entries with
// *numClusters their number, or null: vqerrno 3 for a count without names;
// vqberrno 61, the routing's number or the reply status (then *numClusters 0).
rmbCluInfoEnt *vqb_clusterinfo(int *numClusters, char **clusterNames, int count);
// The same with the extension (carried from protocol version 11); a new
// record, or null.
clusterInfoExRec *vqb_clusterinfoEx(int *numClusters, char **clusterNames, int count);
