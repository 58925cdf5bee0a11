// The advance-reservation messages between the batch library and the master
// batch daemon: creating a reservation (request code 45), removing one (46),
// listing reservations (47), listing reservation policies (48, whose request
// is an infoReq) and modifying a reservation (125); the records they carry
// (the reservation's pre and post command, the hosts of a listed reservation,
// host allocations, calendar days); and the size bounds that senders use to
// allocate their buffers.
//
// The codecs follow the cluster-object message conventions of
// batch/objmsg/msg_generic.h: encode, decode or free by the stream's direction,
// TRUE or FALSE at the first failing step, a caller turns FALSE into batch
// error 61. Fields that arrived in protocol version N are always written and
// read only when the message's header says N or more.
//
// Decoders refuse negative counts and counts that the rest of the stream
// cannot carry before anything is allocated, and a failed decode releases
// everything it allocated, so that nothing is left for the caller; running
// the free direction over the record afterwards is harmless.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Option bits of the reservation records.
#define RSV_OPT_USER 0x1
#define RSV_OPT_GROUP 0x2
#define RSV_OPT_SYSTEM 0x4
#define RSV_OPT_RECURRING 0x8
#define RSV_OPT_OPEN 0x40
#define RSV_OPT_RSVNAME 0x80000

// Protocol versions from which fields travel.
#define RSV_JOBS_VERSION 15   // the job list of a reservation entry
#define RSV_V20_VERSION 20    // description, name, disabled periods, state,
                              // next period, creator, slots in use

// ---- Pre and post command ----

// Event types of a reservation command.
#define RSV_EXEC_PRE 1
#define RSV_EXEC_POST 2

struct rsvExecEvent {
    int32_t type;      // RSV_EXEC_PRE or RSV_EXEC_POST
    int32_t hasShift;  // 1 when `shift` is set, else 0
    int32_t *shift;    // time offset of the event, owned; null without one
};

struct rsvExecCmd {
    char *command;         // the command line to run
    int32_t numEvents;     // entries of `events`
    rsvExecEvent *events;  // the events at which the command runs
};

// Wire: the count (the number of events when the record exists and has a
// command, else 0); when it is not 0, the command and per event its type,
// its shift flag and, with the flag, the shift. A record with a command but
// no events is sent as 0 and so arrives as no record at all.
// Decoding stores a new record in *cmd, or null for count 0 (what *cmd held
// before is not released); a failed decode releases what it made and leaves
// *cmd null. An event with a shift whose type is neither pre nor
// post fails both directions. Freeing runs vqb_freeRsvExecCmd. The header is
// not used.
bool_t xdr_rsvExecCmd(XDR *xdrs, rsvExecCmd **cmd, VQDHeader *hdr = nullptr);
// 0 for null; else S(command) + 4 + 8 per event + 4 per pre or post event
// with a shift. S(text) is ((length + 1) with the two low bits cleared) + 8,
// and 8 for null, here and in every size bound below; bounds saturate at
// UINT_MAX.
unsigned xdrsize_rsvExecCmd(const rsvExecCmd *cmd);

// Releases a reservation command and nulls *cmd: each event's shift, the
// event array, the command and the record. 0, also for an absent record; -1
// when an event with a shift is neither pre nor post (the release stops
// there and *cmd keeps the record).
int vqb_freeRsvExecCmd(rsvExecCmd **cmd);

// ---- Add, modify and remove requests ----

struct rsvProcRange {
    int32_t minNumProcs;  // slots asked at least
    int32_t maxNumProcs;  // slots asked at most
};

struct addRsvRequest {
    int32_t options;         // RSV_OPT_* and, in a modification, its change bits
    char *name;              // the user or group the reservation is for
    rsvProcRange procRange;  // slots asked
    int32_t numAskedHosts;   // entries of askedHosts
    char **askedHosts;       // candidate hosts or host groups
    char *resReq;            // carried for the daemon; no library routine fills it
    char *timeWindow;        // begin-end
    rsvExecCmd *execCmd;     // not on the wire of this request
    char *description;       // free text
    char *rsvName;           // the name asked for the reservation
};

// Wire: options, name, minNumProcs, maxNumProcs, numAskedHosts, the asked
// hosts, resReq (null sent as ""), timeWindow, and from version 20 the
// description and rsvName (null sent as ""). Encoding a null name, time
// window or asked host fails.
// Decoding writes over the record without releasing what it held; below
// version 20 description and rsvName keep their values. A failed decode
// releases what it made and leaves the record as it was.
// Freeing releases every text, each asked host and the array, nulls them and
// sets numAskedHosts 0; execCmd is never touched.
bool_t xdr_addRsvRequest(XDR *xdrs, addRsvRequest *req, VQDHeader *hdr);
// S(name) + 16 + S per asked host + S(resReq) + S(description)
// + S(timeWindow) + S(rsvName); 0 for null.
unsigned xdrsize_addRsvRequest(const addRsvRequest *req);

// The add request's fields carry the new values of the reservation.
struct modRsvRequest : addRsvRequest {
    char *rsvId;       // the reservation to change
    char *disableStr;  // the days to disable
};

// Wire: one element with disableStr then rsvId (null sent as ""), then one
// element with the add request coded by xdr_addRsvRequest under the same
// header. A null stream or record fails. A failed decode releases what it
// made: both texts null, the add request as it was. Freeing releases both
// texts, then the add request's.
bool_t xdr_modRsvRequest(XDR *xdrs, modRsvRequest *req, VQDHeader *hdr);
// The add request's bound + S(disableStr) + S(rsvId) + 128, plus 4 for each
// of the two texts that is null; 0 for null.
unsigned xdrsize_modRsvRequest(const modRsvRequest *req);

// The reservation identifier as one text; freeing releases and nulls it. The
// header is not used.
bool_t xdr_rmRsvRequest(XDR *xdrs, char **rsvId, VQDHeader *hdr = nullptr);
// S(*rsvId); 0 for a null pointer.
unsigned xdrsize_rmRsvRequest(const char *const *rsvId);

// ---- Reservation listing ----

struct hostRsvInfoEnt {
    char *host;
    int32_t hostCpus;      // the host's processors as the daemon knows them
    int32_t hostMaxJobs;   // the host's slot limit
    int32_t numRsvProcs;   // slots reserved on the host
    int32_t numUsedProcs;  // reserved slots in use (version 20 on)
    int32_t numJobSlots;   // the reservation's job placements on the host
};

// Wire: host, numRsvProcs, numJobSlots, hostCpus, hostMaxJobs, and from
// version 20 numUsedProcs (0 below). Decoding writes over the record; a
// failed decode releases and nulls the host. Freeing releases and nulls the
// host.
bool_t xdr_hostRsvInfoEnt(XDR *xdrs, hostRsvInfoEnt *ent, VQDHeader *hdr);
// S(host) + 20; 0 for null.
unsigned xdrsize_hostRsvInfoEnt(const hostRsvInfoEnt *ent);

struct rsvInfoEnt {
    int32_t options;              // RSV_OPT_*
    char *rsvId;                  // reservation identifier
    char *name;                   // the user or group it is for
    int32_t numRsvHosts;          // entries of rsvHosts
    hostRsvInfoEnt *rsvHosts;     // the reserved hosts
    char *timeWindow;             // begin-end
    int32_t numRsvJobs;           // entries of jobIds and jobStatus
    int64_t *jobIds;              // jobs attached to the reservation
    int32_t *jobStatus;           // their status bits
    char *description;            // free text
    char **disabledDurations;     // disabled periods, ended by a null entry
    int32_t state;                // 4 active
    char *nextInstance;           // the next active period
    char *creator;                // who made the reservation
};

// Wire: options, rsvId, name, the host count, each host as an element,
// timeWindow; from version 15 the job count and per job its number (low word
// of the identifier), array index (high word) and status; from version 20 the
// disabled period count and texts, description, state, nextInstance and
// creator (description, nextInstance and creator null sent as "").
// Decoding clears the record first; fields below their version stay 0 or
// null. A failed decode releases everything it allocated and leaves the
// record cleared. Freeing releases and nulls every text and array (the
// version-20 ones when the header says 20 or more) and zeroes the counts.
bool_t xdr_rsvInfoEnt(XDR *xdrs, rsvInfoEnt *ent, VQDHeader *hdr);
// S(rsvId) + S(name) + 12 + (host bound + 4) per host + S(timeWindow)
// + 20 per job + 4 + (S + 8) per disabled period + S(description) + 4
// + S(nextInstance) + S(creator), plus 4 for each of description and
// nextInstance that is null; 0 for null.
unsigned xdrsize_rsvInfoEnt(const rsvInfoEnt *ent);

struct rsvInfoReply {
    int32_t numRsvs;      // entries of rsvInfo
    rsvInfoEnt *rsvInfo;  // the reservations
};

// Wire: numRsvs, then each entry as an element. Decoding starts from an empty
// reply; a failed decode releases every entry and the array and leaves the
// reply empty. Freeing releases every entry and the array.
bool_t xdr_rsvInfoReply(XDR *xdrs, rsvInfoReply *reply, VQDHeader *hdr);
// 4 + (entry bound + 4) per entry; 0 for null.
unsigned xdrsize_rsvInfoReply(const rsvInfoReply *reply);

// ---- Host allocations ----

struct ResAlloc {
    char *hostName;
    int32_t numSlots;    // slots reserved on the host
    int32_t usedSlots;   // reserved slots occupied by jobs
    int32_t usedSlots2;  // a second count of occupied slots (version 20 on)
};

// Wire: hostName, numSlots, usedSlots, and from version 20 usedSlots2 (0
// below). A failed decode, and freeing, release and null the host name.
bool_t xdr_ResAlloc(XDR *xdrs, ResAlloc *alloc, VQDHeader *hdr);
// S(hostName) + 12; 0 for null.
unsigned xdrsize_ResAlloc(const ResAlloc *alloc);

// ---- Reservation entries ----

struct RsvEnt;  // batch/rsv/rsv_entry.h

// Buffer bound of a reservation entry (no codec of the entry exists): 48
// + S of each of its seven texts (version, rsvId, name, timeWindow, the
// creator held in the entry's own buffer, description, nextInstance)
// + (xdrsize_ResAlloc + 4) per allocation + 12 per disabled duration
// + xdrsize_rsvExecCmd of its command + 32 per attached job (numRsvJobs).
// Negative counts count as 0; 0 for null.
unsigned xdrsize_RsvEnt(const RsvEnt *ent);

// ---- Reservation policies ----

struct rsvPolicyInfoEnt {
    char *name;        // policy name
    char *users;
    char *hosts;
    char *timeWindow;
};

// Releases and nulls the four texts; null is ignored.
void rsvPolicy_clearRsvPolicyInfo(rsvPolicyInfoEnt *policy);

// Wire: name, users, hosts, timeWindow. Decoding clears the record first; a
// failed decode releases its texts. Freeing releases them. The header is not
// used.
bool_t xdr_rsvPolicyInfoEnt(XDR *xdrs, rsvPolicyInfoEnt *policy, VQDHeader *hdr = nullptr);
// S of each of the four texts; 0 for null.
unsigned xdrsize_rsvPolicyInfoEnt(const rsvPolicyInfoEnt *policy);

struct rsvPolicyReply {
    int32_t badPolicy;          // with status 208, the position of the unknown name
    int32_t numPolicies;        // entries of policies
    rsvPolicyInfoEnt *policies;
};

// Wire: numPolicies, badPolicy, then each policy as an element. A failed
// decode releases every policy and the array and leaves no array and count
// 0. Freeing releases every policy and the array.
bool_t xdr_rsvPolicyReply(XDR *xdrs, rsvPolicyReply *reply, VQDHeader *hdr);
// 8 + (entry bound + 4) per policy; 0 for null.
unsigned xdrsize_rsvPolicyReply(const rsvPolicyReply *reply);

// ---- Calendar days ----

struct tmDay {
    int32_t mday;   // day of the month
    int32_t wday;   // day of the week, 0 Sunday
    int32_t month;  // 0 to 11
    int32_t year;   // four digits
};

// Wire: mday, wday, month, year. A null stream or record fails; freeing does
// nothing. The header is not used.
bool_t xdr_tmDay(XDR *xdrs, tmDay *day, VQDHeader *hdr = nullptr);
