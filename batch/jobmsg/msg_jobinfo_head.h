// The reply header of a job query: `jobInfoHead` names the matching jobs and
// the hosts involved; `jobInfoHeadExt` adds a user-group or host-group reply
// and `jobInfoHead4Query` is the form a query by conditions gets. The job
// records follow on the stream (batch/jobmsg/msg_jobinfo.h).
//
// Job ids and host names of a decoded header live in process-wide buffers
// that only grow and are shared by every header decoded: a caller that keeps
// them past the next decode copies them. The named lists belong to the
// header record. Decoders refuse negative counts and counts the rest of the
// stream cannot carry; memory running out sets vqberrno 55.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

struct groupInfoReply;

// Room of a host-name buffer: at most 255 characters and the terminator.
#define JOBINFO_HOSTNAME_LEN 256
// Version from which the named lists travel (both ways).
#define JOBINFO_LISTS_VERSION 11

struct jobInfoHead {
    int32_t numJobs;
    int64_t *jobIds;  // numJobs ids (library buffer)
    int32_t numHosts;
    char **hostNames;  // numHosts names of at most 255 characters (library buffers)
    int32_t numNamedLists;
    char **listNames;     // per remote cluster, its name
    int32_t *listSizes;   // its number of remote hosts
    char ***listEntries;  // its remote host names
};

struct jobInfoHeadExt {
    jobInfoHead *head;
    groupInfoReply *groupReply;
    int32_t tailValue;  // 0 when the peer sends none
};

struct jobInfoHead4Query {
    jobInfoHead *head;
    int32_t tailValue;  // 0 when the peer sends none
};

// numJobs, numHosts, every job number, every host name (255 characters at
// most; a longer one fails), every array index (from version 8; older: 0),
// then from version 11 both ways numNamedLists and per list its name, size
// and entries. A decode at version 11 or later first releases the header's
// previous lists; below 11 they stay untouched. Freeing releases the library
// buffers and the lists.
bool_t xdr_jobInfoHead(XDR *xdrs, jobInfoHead *head, VQDHeader *hdr);

// Decoding allocates a zeroed head and group reply into the wrapper, then
// head, group reply and tailValue (one that cannot be read is 0). Freeing
// releases both and the records.
bool_t xdr_jobInfoHeadExt(XDR *xdrs, jobInfoHeadExt *ext, VQDHeader *hdr);

// Decoding allocates a zeroed head, then head and tailValue as above.
bool_t xdr_jobInfoHead4Query(XDR *xdrs, jobInfoHead4Query *q, VQDHeader *hdr);

// Upper bound of an encoded header: 64, 8 per job, the exact size of each
// host name, per list its name + 12 and per entry 8 + its name. All ones for
// a null header.
unsigned xdrsize_jobInfoHead(const jobInfoHead *head);

// Upper bound of an encoded group reply: 20, 100 per group, per group its
// name and members (4-byte allowance), the administrators (8-byte allowance),
// each share name (4-byte allowance) + 24 and each policy text (8-byte
// allowance). 0 for a null reply.
unsigned sizeofGroupInfoReply(const groupInfoReply *reply);

// Releases the named lists of a header (they belong to it), leaving the
// shared buffers alone.
void jobInfoHeadReleaseLists_(jobInfoHead *head);

// Releases the header buffers shared by decoded headers. For the library's
// clean-up and tests.
void jobInfoHeadCleanup_(void);

// Releases a header's job ids and host names: the library's buffers when the
// header points at them (the next decode makes new ones), else the header's
// own arrays (each name, then the array). Counts 0, pointers null.
void jobInfoHeadFreeIdsAndHosts_(jobInfoHead *head);
