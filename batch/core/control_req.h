// Control requests an administrator sends through the batch library: open,
// close, activate or inactivate a queue; open or close a host for batch work,
// or restart or shut down a host's batch daemon; add hosts to or remove them
// from a host group; make the master batch daemon reread its configuration.
//
// Each call checks its arguments, authenticates the request in full (the
// server named to the site's authentication program is "hubd@<local
// cluster>" for the master and "noded" for a host's batch daemon), sends it
// with the routing of batch/core/master_route.h and stores the reply status in
// vqberrno. Results: 0, or -1 with vqberrno set: 35 for a bad argument, the
// numbers below, 55 (no memory), 61 (encoding; an undecodable host-group
// reply), those of authentication and routing, or the daemon's status.
//
// Queue and host control keep their message body in process-wide storage
// (one name buffer each, reused from call to call): one thread per process.
#pragma once

#include <cstdint>

#include "batch/objmsg/msg_generic.h"
#include "batch/objmsg/msg_hostgroup.h"

// Operations of queue control.
#define QUEUE_OPEN 1
#define QUEUE_CLOSED 2
#define QUEUE_ACTIVATE 3
#define QUEUE_INACTIVATE 4

// Operations of host control.
#define HOST_OPEN 1
#define HOST_CLOSE 2
#define HOST_REBOOT 3    // restart the host's batch daemon
#define HOST_SHUTDOWN 4  // shut the host's batch daemon down

struct queueCtrlReq {
    char *queue;    // the queue's name
    int32_t opCode;  // QUEUE_*
    char *message;  // the administrator's comment, or null
};

struct hostCtrlReq {
    char *host;     // the host's name, or null for the local host
    int32_t opCode;  // HOST_*
    char *message;  // the administrator's comment, or null
};

// Request code 8 to the master batch daemon (callmaster).
// 19 when no queue name is given; 18 for a name of 255 characters or more.
int vqb_queuecontrol(queueCtrlReq *req);

// Open and close: request code 10 to the master batch daemon (callmaster).
// Restart and shutdown: codes 300 and 301 straight to the host's batch
// daemon (cmdCallNBD_: no handshake, receive time-out 30 s unless one is
// configured).
// A host name over 255 characters gives 35; without a name the local host's
// name is used (none: 53). Where the grid-broker's VQD_ZQ names this
// cluster, "host@cluster" sends "host" to the master of "cluster"; when the
// local cluster's name is unknown there, open and close give 53.
int vqb_hostcontrol(hostCtrlReq *req);

// Request code 49 to the master batch daemon (callmaster); the caller's
// record is sent as it is. On reply status 0 the answer is decoded into
// `reply` (the caller releases it with xdr_hgCtrlReply in free mode); on any
// other status `reply` is left untouched. 35 for a null request or reply or
// an operation other than HGCTRL_ADD and HGCTRL_REMOVE.
int vqb_hghostcontrol(hgCtrlReq *req, hgCtrlReply *reply);

// Request code 9 to the master batch daemon of the local cluster (callhbd:
// no job query broker, no busy retries); the caller's record is sent as it
// is, and its operation (the kind of reconfiguration) also travels in the
// request header's reserved 16-bit field.
int vqb_reconfig(controlReq *req);

// Cuts `host` at its first "@" (in place) and returns the text after it (the
// cluster name); null for a null or empty text or one without "@".
char *splitHostCluster(char *host);
