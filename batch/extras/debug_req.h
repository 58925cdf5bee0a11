// Switching the diagnostics of running daemons: the debug and timing logs of
// the master batch daemon, the scheduler, a host's batch daemon and the
// global policy daemon, and the master's performance-metrics logging.
//
// The call builds one request, sends it and makes the reply header's
// operation code the batch error number; no reply body is used. Nothing is
// printed: the caller reports vqberrno.
//
// The request is kept in process-wide storage: one thread per process.
#pragma once

#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_diagnose.h"

// Operations of the debug request (debugReq.opCode).
#define DEBUG_HBD_DEBUG 1
#define DEBUG_HBD_TIMING 2
#define DEBUG_NBD_DEBUG 3
#define DEBUG_NBD_TIMING 4
#define DEBUG_SCHD_DEBUG 9
#define DEBUG_SCHD_TIMING 10
#define DEBUG_HBD_PERFLOG 12
#define DEBUG_GRL_DEBUG 13
#define DEBUG_GRL_TIMING 14

// Batch error: the local cluster is not the global policy cluster.
#define VQBE_NOT_GRL_CLUSTER 605

// Sends `req` (read only; its hostName is ignored and logClass2 null is sent
// as "") for `host`: operations 1, 2, 9, 10 and 12 go to the master (request
// code 29), 3 and 4 to the batch daemon of `host` (code 7; null: the local
// host), 13 and 14 to the global policy daemon (code 606), after checking
// that the local cluster is VQB_GRL_CLUSTER (else 605, nothing sent).
// 0, or -1 with vqberrno: 35 (host name of 255 characters or more, or an
// operation outside the table), 53 (no local cluster or host name), 55, 61,
// the authentication's or the routing's number, or the reply status.
int vqb_debugReq(const debugReq *req, const char *host);

// 0 when the local cluster is VQB_GRL_CLUSTER, else -1 with vqberrno 53 (no
// local cluster name) or 605.
int checkGrlCluster_(void);

// Batch errors of the query diagnosis.
#define VQBE_DIAG_FILE 470      // a log file name mixing "/" and "\"
#define VQBE_DIAG_DURATION 471  // a negative duration

// Asks the master to diagnose the pending jobs of `req` (request code 99).
// 0, or -1 with vqberrno (35 for a null request, 55, 61, the routing's or
// authentication's number, or the reply status).
int vqb_diagnosejob(const diagnoseJobReq *req);

// Asks the master to start or stop logging query requests (request code
// 143). A null file name is replaced by a new empty text. 35 for a null
// request or a stop with a duration or a file name, 470, 471; after a
// failure past those checks the file name is released and nulled. On
// success the caller releases it.
int vqb_diagnoseQuery(diagnoseQueryReq *req);
