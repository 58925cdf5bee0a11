// Task fan-out information: a job's tasks on one execution host with the CPU
// and memory binding of each task and free key/value pairs. The library
// builds none of these records; it codes them over XDR, writes and reads
// them as the text stream that is the body of the JOB_FANOUT_INFO event
// record, and releases them.
//
// Records read from text or decoded from a peer belong to the caller until
// released with the routines below. Counts and lengths taken from a text or
// a peer are checked against what is left of it before anything is
// allocated; such an allocation that fails fails the item (the decode or the
// read), it does not end the process.
//
// The text stream's direction (fileHandleType) is per thread; its read
// position and last number live in the call: threads may read and write
// streams at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// One pair of owned texts, key then value (batch/objmsg/msg_app.h codes it).
struct keyVal;

// The binding of one task.
struct taskAffSpec {
    int32_t memBindPolicy;  // 0 no memory binding, 1 local only, other: local preferred
    int32_t numaNode;       // memory node, when memBindPolicy is not 0
    int32_t threadFactor1;  // the task's thread count is the product of the two
    int32_t threadFactor2;
    int32_t numCpus;
    uint16_t *cpus;  // numCpus CPU ids; null when numCpus is 0
};

// One execution host of a fan-out.
struct fanoutHostSpec {
    char *hostName;
    int32_t numTaskAffSpec;
    struct taskAffSpec *taskAffSpec;  // one per task on the host
    int32_t numKeyVal;
    struct keyVal *keyVal;
};

// The fan-out information as messages carry it.
struct fanoutInfo {
    int32_t numTaskAffSpec;
    struct taskAffSpec *taskAffSpec;
    int32_t auxValue;  // carried unchanged
    int32_t numKeyVal;
    struct keyVal *keyVal;
};

// A request for a job's fan-out information.
struct fanoutInfoReq {
    int64_t jobId;  // -1 for none
};

// The body of the JOB_FANOUT_INFO event record.
struct fanoutInfoEntry {
    int64_t jobId;
    int64_t auxLong;  // carried unchanged
    struct fanoutHostSpec *hostSpec;  // owned
    int32_t auxInt1;  // carried unchanged, as the next two
    int32_t auxInt2;
    int32_t auxInt3;
};

// Lowest peer protocol version whose messages carry fan-out records; older
// peers' records decode as zero-filled.
#define FANOUT_MIN_VERSION 27

// What xdr_generic runs: the lowest peer version, the record's size, its
// release (or none) and the body codec.
struct xdrGenericDesc {
    int minVersion;
    size_t recordSize;
    void (*release)(void *rec);
    bool_t (*body)(XDR *xdrs, void *rec, VQDHeader *hdr);
};

// Frees with the release (TRUE), zero-fills the record and succeeds for a
// decode from a peer older than minVersion, else runs the body codec. FALSE
// for a missing stream, record, header, descriptor or body codec.
bool_t xdr_generic(XDR *xdrs, void *rec, VQDHeader *hdr, const xdrGenericDesc *desc);

// A job id as its job number and array index words.
bool_t xdr_jobId(XDR *xdrs, int64_t *jobId);

// Wire: the job id.
bool_t xdr_fanoutInfoReq(XDR *xdrs, fanoutInfoReq *req, VQDHeader *hdr);
// 8, or 0 for none.
int xdrsize_fanoutInfoReq(const fanoutInfoReq *req);

// Wire: numTaskAffSpec, auxValue, numKeyVal, the task specs as elements, the
// pairs. A failed decode leaves the record released and empty.
bool_t xdr_fanoutInfo(XDR *xdrs, fanoutInfo *info, VQDHeader *hdr);
// 12, plus per task spec its size + 4, plus xdrsize_keyVal of each pair; 0
// for none.
int xdrsize_fanoutInfo(const fanoutInfo *info);

// Wire: memBindPolicy, numaNode, threadFactor1, threadFactor2, numCpus, then
// the ids as opaque data of 2 * numCpus bytes (each id low byte first),
// padded to four bytes.
bool_t xdr_taskAffSpec(XDR *xdrs, taskAffSpec *spec, VQDHeader *hdr);
// 20 plus 2 * numCpus rounded up to four; 0 for none.
int xdrsize_taskAffSpec(const taskAffSpec *spec);
// getXdrStrlen(hostName) + 8, plus per task spec its size + 4, plus
// xdrsize_keyVal of each pair; 0 for none.
int xdrsize_fanoutHostSpec(const fanoutHostSpec *spec);

// Direction of handleFanoutFileStream on this thread: 1 writes to a FILE *,
// 0 reads a NUL-terminated text. Set before each call.
extern thread_local int fileHandleType;

// Writes the entry as the text stream (a leading blank, then every item
// followed by one blank, no line end) to the FILE * `stream`, or reads it
// from the text `stream` into `entry`, whose hostSpec it allocates. 0, or -1
// (a failed read leaves hostSpec null and nothing else allocated; a failed
// write leaves what was written). -1 without a log for a missing argument.
int handleFanoutFileStream(void *stream, fanoutInfoEntry *entry);

// Releases; each is safe on missing pointers and zero counts and nulls what
// it freed. The "Up" forms also free the array and set the count to 0.
void freeUpKeyVal(int32_t *count, keyVal **pairs);
void freeTaskAffSpec(int n, taskAffSpec *specs);
void freeUpTaskAffSpec(int32_t *count, taskAffSpec **specs);
void freeFanoutHostSpec(int n, fanoutHostSpec *specs);
void freeUpFanoutHostSpec(int32_t *count, fanoutHostSpec **specs);
void freeFanoutInfo(fanoutInfo *info);
// Releases the host spec's contents, frees it and nulls the pointer.
void freeFanoutInfoEntry(fanoutInfoEntry *entry);

// A deep copy of a host spec into *to; 0, or -1 when memory runs out (*to
// then null, nothing kept).
int copyFanoutHostSpec_(const fanoutHostSpec *from, fanoutHostSpec **to);

// Zero-filled memory for fixed-size records; logs "<caller>: calloc()
// failed." and ends the process with status 255 when memory runs out. Not for
// sizes taken from input.
void *vqb_calloc(size_t count, size_t size, const char *caller);
