// The batch protocol between the batch library and the batch daemons: the
// request codes, and one request exchange as every request routine performs
// it.
//
// A request is one message: a VQDHeader whose opCode is the request code, an
// optional authentication block (batch/core/request_auth.h) and an optional body
// coded by the message's routine. The reply has the same form; its opCode is
// the status: 0 for success, otherwise a batch error number that becomes
// vqberrno unchanged.
//
// Daemons: the master batch daemon hubd (callmaster, or callhbd for the
// master of the local cluster alone), a host's batch daemon noded
// (cmdCallNBD_) and the global policy daemon gruled (callgrl); see
// batch/core/master_route.h. Code 7 is a group query to the master and a debug
// request to a host's daemon: the daemon, not the code, tells them apart.
#pragma once

#include "base/wire/auth_block.h"
#include "base/wire/msg_header.h"

// Request codes of the master batch daemon.
enum vqbRequestCode {
    BATCH_JOB_SUB = 1,             // submitReq -> submitHbdReply
    BATCH_JOB_INFO = 2,            // jobInfoReq -> job information stream
    BATCH_HOST_INFO = 5,           // infoReq -> hostDataReply / hostAndHostGrpDataReply
    BATCH_QUE_INFO = 6,            // infoReq -> queueInfoReply
    BATCH_GRP_INFO = 7,            // infoReq -> groupInfoReply / cuInfoReply
    BATCH_QUE_CTRL = 8,            // controlReq
    BATCH_RECONFIG = 9,            // controlReq, operation also in the header's reserved0
    BATCH_HOST_CTRL = 10,          // controlReq
    BATCH_HPART_INFO = 18,         // infoReq -> hostPartInfoReply
    BATCH_PARAM_INFO = 20,         // infoReq -> parameterInfo
    BATCH_CLUSTER_INFO = 24,       // cInfoReq -> rmbInfoReply / cInfoReply
    BATCH_DEBUG = 29,              // debugReq
    BATCH_JOB_FORCE = 37,          // runJobReq
    BATCH_JOB_MSG_POST = 38,       // jobExternalMsgReq
    BATCH_JOB_MSG_READ = 39,       // jobExternalMsgReq -> jobExternalMsgReply
    BATCH_RSV_ADD = 45,            // addRsvRequest -> the reservation's identifier
    BATCH_RSV_DEL = 46,            // rmRsvRequest
    BATCH_RSV_INFO = 47,           // no body -> rsvInfoReply
    BATCH_RSV_POLICY = 48,         // infoReq -> rsvPolicyReply
    BATCH_HG_CTRL = 49,            // hgCtrlReq -> hgCtrlReply
    BATCH_EVENT_ARCHIVE = 50,      // no body
    BATCH_JOB_EXTSCH_INFO = 80,    // jobExtschInfoReq -> jobExtschInfoReply; no authentication
    BATCH_JOB_QUERY = 91,          // jobInfoQuery -> job information stream
    BATCH_NO_HANDSHAKE_REQ = 96,   // never sent here; sent without handshake
    BATCH_JOB_DIAGNOSE = 99,       // diagnoseJobReq
    BATCH_PERFMON_CTRL = 120,      // controlReq
    BATCH_PERFMON_INFO = 121,      // no body -> perfmonInfo
    BATCH_CONF_INFO = 124,         // no body -> PKVPs
    BATCH_RSV_MOD = 125,           // modRsvRequest
    BATCH_JOB_RESIZE_RELEASE = 127,
    BATCH_JOB_RESIZE_CANCEL = 128,
    BATCH_PACK_SUB = 134,          // packSubmitReq -> packSubmitHbdReply
    BATCH_GRP_INFO_GUARANTEE = 135,  // guaranteedResourcePoolInfoReq -> ...Reply
    BATCH_LIVE_CONF = 136,         // liveConfRequest -> a result text
    BATCH_MASTER_STATUS = 142,     // no body -> PKVPs
    BATCH_QUERY_DIAGNOSE = 143,    // diagnoseQueryReq
    BATCH_JOB_QUERY_KV = 161,      // PKVPs -> PKVPs (statuses 0 and 463)
};

// Request codes of a host's batch daemon.
enum vqbNbdRequestCode {
    NBD_DEBUG = 7,                 // debugReq
    NBD_RESTART = 300,             // controlReq; server "noded"
    NBD_SHUTDOWN = 301,            // controlReq; server "noded"
    NBD_CONF_INFO = 302,           // no body -> PKVPs; no authentication
};

// Request codes of the global policy daemon.
enum vqbGrlRequestCode {
    GRL_CTRL = 602,                // grlCtrlReq
    GRL_FS_CONF = 603,             // no authentication
    GRL_STATUS = 604,              // no authentication
    GRL_FS_LOAD = 605,             // no authentication
    GRL_DEBUG = 606,               // debugReq
    GRL_CONF_INFO = 607,           // no body -> PKVPs; no authentication
};

// Which routing call a request takes.
enum vqbRoute {
    VQB_ROUTE_MASTER = 0,          // callmaster (broker and busy retries)
    VQB_ROUTE_MASTER_DIRECT = 1,   // callhbd
    VQB_ROUTE_NBD = 2,             // cmdCallNBD_
    VQB_ROUTE_GRL = 3,             // callgrl
};

// Buffer allowance of a control request's body.
#define VQB_CTRL_BODY_ALLOWANCE 4096

// One exchange, after the caller has checked its arguments and filled the
// authentication block:
//   route, target  the routing call; target is the cluster name (master
//                  routes; null for the local cluster) or the host name
//                  (VQB_ROUTE_NBD); not used for VQB_ROUTE_GRL
//   hdr            the request header, set up with initVQDHeader_ and its
//                  opCode (and any field the request uses); receives the
//                  reply header
//   auth           the filled block, or null for a request without one; its
//                  credential is released once encoded
//   body, bodyCodec, bodySize  the body (null codec: none) and the buffer
//                  bytes it may need (the message's size routine, or
//                  VQB_CTRL_BODY_ALLOWANCE)
//   reply, replyCodec  where a reply body is decoded, with the reply header,
//                  on status 0 when the reply has one (null codec: the body
//                  is not read)
//   connectedSock  null, or the job-query session holder (batch/core/hbd_call.h)
// 0, or -1 with vqberrno: the routing layer's number, 55 (no buffer), 61
// (encoding or reply decoding failed) or the reply status.
int vqbExchange_(int route, const char *target, VQDHeader *hdr, vqdAuth *auth, void *body,
                 vqdBodyCodec bodyCodec, int bodySize, void *reply, vqdBodyCodec replyCodec,
                 int *connectedSock);

// vqbExchange_, where a reply with the status `decodeStatus` (not 0) also has
// its body decoded (it names what the daemon refused); the result is then -1
// with vqberrno that status.
int vqbExchangeEx_(int route, const char *target, VQDHeader *hdr, vqdAuth *auth, void *body,
                   vqdBodyCodec bodyCodec, int bodySize, void *reply, vqdBodyCodec replyCodec,
                   int *connectedSock, int decodeStatus);

// The exchange itself, for requests whose reply carries a body under more
// than one status: 0 when a reply came (vqberrno its status; the body was
// decoded for status 0 and for each of the numStatuses decodeStatuses), -1
// when none came or the request could not be encoded or the reply decoded
// (vqberrno as vqbExchange_ sets it).
int vqbExchangeReply_(int route, const char *target, VQDHeader *hdr, vqdAuth *auth, void *body,
                      vqdBodyCodec bodyCodec, int bodySize, void *reply, vqdBodyCodec replyCodec,
                      int *connectedSock, const int *decodeStatuses, int numStatuses);
