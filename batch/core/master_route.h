// Routing of encoded batch requests: where a request goes and how often it
// is tried.
//
//   callmaster   the master batch daemon, through the job query broker
//                jobrelay when one is configured, with the busy retries of
//                information queries
//   callhbd      the master batch daemon of the local or of a named cluster,
//                with the retries of failed connections
//   cmdCallNBD_  one host's batch daemon noded, no handshake, no retries
//   callgrl      the global policy daemon gruled of VQB_GRL_CLUSTER
//
// The master host comes from the master-name cache, the site's master-name
// plug-in "libvqbmname.so" in VQD_LIBDIR (function vqb_get_master_name), or
// the information daemon. Waiting notices go to standard error, only between
// tries. Every wait between tries goes through millisleep_ and lasts at least
// one second: no retry loop spins.
//
// Results of the routing calls: the reply body length (0 or more) on
// success, with the reply header in `hdr`; the caller then takes the reply
// status from hdr->opCode. -1 on failure with vqberrno set (callgrl: -2 after
// its last failed try).
//
// Process-wide and unlocked (the master-name cache, the plug-in handle, the
// broker port and the number of tries): one thread per process.
#pragma once

#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"

// Reply statuses the routing layer acts on.
#define VQB_ST_NONVQD_HOST 34     // request from a host the daemon does not accept
#define VQB_ST_QUERY_LIMIT 230    // the master's concurrent job query limit
#define VQB_ST_JR_NO_HBD 381      // the broker could not reach the master
#define VQB_ST_QUERY_LIMIT2 615   // the master's concurrent query limit

// Name of the master-name plug-in and of its one function: no argument, the
// master host's name (text the plug-in keeps) or null.
#define VQB_MNAME_LIB "libvqbmname.so"
#define VQB_MNAME_FUNC "vqb_get_master_name"

// cluster: null for the local cluster. req, reqLen: the encoded request.
// replyBuf: the reply body (the caller's; null when empty). hdr: the request
// header (its opCode is the request code); receives the reply header.
// connectedSock: null, or the holder of a channel that stays open after a
// successful exchange (job-query sessions). extraWanted, extra: a block sent
// after the request (see call_server).
int callmaster(const char *cluster, char *req, int reqLen, char **replyBuf, VQDHeader *hdr,
               int *connectedSock, int extraWanted, lenData *extra);
int callhbd(const char *cluster, char *req, int reqLen, char **replyBuf, VQDHeader *hdr,
            int *connectedSock, int extraWanted, lenData *extra);
// The batch daemon of `host`; receive time-out _vqb_recvtimeout, or 30
// seconds when that is 0.
int cmdCallNBD_(const char *host, char *req, int reqLen, char **replyBuf, VQDHeader *hdr,
                int *connectedSock);
int callgrl(char *req, int reqLen, char **replyBuf, VQDHeader *hdr, int *connectedSock,
            int extraWanted, lenData *extra);
// One exchange with the job query broker: call_server's result, or -1 when
// the broker's host or port is unknown or the request header does not decode.
int callJr(char *req, int reqLen, char **replyBuf, VQDHeader *hdr, int *connectedSock,
           int extraWanted, lenData *extra);

// The broker's host: VQB_JOBRELAY_HOST, or the master host when that is
// unset or "VQB_MASTER". Null when not found.
const char *getJrHost(void);
// The broker's port in network order when VQB_JOBRELAY_PORT is an integer
// above 0 (its low 16 bits; cached), else 0.
uint16_t getJrPort(void);

// The master host's name (library text: the cache, the plug-in's text or the
// information daemon's answer; valid until the next call), or null with
// vqberrno 53.
const char *getMasterName(void);
// Turns master-name caching on and fills the cache at once.
void _cacheMasterName(void);
// Forgets the cached name; caching stays as it was.
void clearCachedMasterName(void);

// The CPU factor of a host (kind 1) or of a host model (other kinds), asked
// of the information daemon until it answers (a notice and a pause after
// each time-out or down answer). Library storage, or null with vqberrno 53.
float *getCpuFactor(const char *name, int kind);

// call_server flags of a request code: CALL_SERVER_NO_HANDSHAKE when VQD_ZQ
// is set, for code 96, and for code 1 unless VQB_ENABLE_SUB_HANDSHAKE is "y"
// (any case); else 0.
int getCallServerFlags(int reqCode);
// 1 for the request codes of information queries, else 0.
int isQueryRequest(int reqCode);
// 0 when VQB_API_VERBOSE is "n" (any case), else 1.
int isApiVerbose(void);
// Tries of callhbd and callgrl, and of the busy retries: the decimal value of
// the environment variable VQB_NTRIES (no number counts as 0), or the largest
// int when it is unset. Read once per process.
int getVqbNtries(void);
// The step of the retry pauses in seconds: VQB_QUERY_RETRY_INTERVAL_STEP
// when it is an integer of at least 1, else 1 (a bad value is logged).
int hbdRetrySleep(void);

// Puts the module back to its start state: cache, caching switch, plug-in
// (closed), broker port and number of tries forgotten. For tests.
void resetMasterRoute_(void);
