// The client of the global policy daemon gruled, which runs in the cluster
// VQB_GRL_CLUSTER names: the restart control (602), and the queries of the
// global fair-share configuration (603), the policy status (604) and the
// global fair-share load (605), with the release routines of their records.
//
// Each query kind keeps its last reply in the library: a query releases the
// previous one first, and the array or record it returns stays valid until
// the next query of the same kind. Callers never free it. A failed query
// keeps nothing. One thread at a time.
#pragma once

#include "batch/objmsg/msg_gpolicy.h"

// Operations of the control request.
#define GRL_CTRL_RESTART 0

// Batch errors of the policy daemon.
#define VQBE_NO_GRL_POLICY 602        // "No such global policy name"
#define VQBE_NO_GRL_PARTICIPANT 603   // "No such global fairshare participant cluster"
#define VQBE_NOT_MASTER_CANDIDATE 606 // "This host is not master candidate"

// Sends {opCode, text, 0} to the global policy daemon, only from a master
// candidate of the cluster VQB_GRL_CLUSTER names. 0, or -1 with vqberrno: 35
// (an operation other than 0), 55, 53 (no local cluster name), 605 (not the
// policy cluster), 606 (not a master candidate), the authentication's or
// routing's number, 61, or the reply status. `unused` is not consulted.
int vqb_grlCtrl(int opCode, const char *text, int unused);

// The configuration of the `*count` policies of `names` (0: all). The
// entries with *count their number; null with vqberrno: 35 (a negative
// count, or names missing), 55, 61, the routing's number, or the daemon's
// status; with 602 *count is the position of the name no policy has.
globalFairshareConfEnt *vqb_globalFairshareConf(char **names, int *count);

// The load of the `*count` policies of `names` in `cluster`: as
// vqb_globalFairshareConf; with 603 (the cluster takes no part) *count stays.
globalFairshareLoadEnt *vqb_globalFairshareLoad(char **names, int *count, char *cluster);

// The policy status; null with vqberrno: 35 (no request, options without
// GPOLICY_STATUS_ALL or GPOLICY_STATUS_NAMED, or bad names), 55, 61, the
// routing's number or the daemon's status; with 602 *badIndex is the
// position of the name no policy has.
globalPolicyStatus *vqb_globalPolicyStatus(globalPolicyStatusReq *req, int *badIndex);

// Releases; each frees what the record owns (the status info: the record
// too), nulls what it freed and leaves counts. A null record is ignored.
void freeGlobalFairshareConfReq(globalFairshareConfReq *req);
void freeGlobalFairshareConfReply(globalFairshareConfReply *reply);
void freeGlobalFairshareLoadReq(globalFairshareLoadReq *req);
void freeGlobalFairshareLoadReply(globalFairshareLoadReply *reply);
void freeGlobalFairshareLoadEnt(globalFairshareLoadEnt *ent);
void freeShareLoadNode(shareLoadNode *node);
void freeGlobalPolicyStatusReq(globalPolicyStatusReq *req);
void freeGlobalPolicyStatusReply(globalPolicyStatusReply *reply);
void freeGlobalPolicyStatusInfo(globalPolicyStatus *status);

// Releases the kept replies (for the library's clean-up and for tests).
void grlQueryCleanup_(void);
