// Message bodies of the information daemon kio that describe hosts:
// placement requests and replies, job transfers, load vectors and load
// replies, the name tables of resources, host types and host models that
// travel in front of host and cluster entries, host entries and the host
// information reply, the cluster's resource and model table, the host lock
// and the master host record.
//
// Conventions shared with the cluster messages (base/hosts/kio_msg_cluster.h):
// - Every codec takes the stream, the record and the message header (and for
//   some messages one extra argument) and returns TRUE or FALSE; it encodes,
//   decodes or frees by the stream's direction. Only the header's version
//   byte is read. Codecs never set vqerrno unless a comment says so.
// - A field gated "from N" is always written and read only from peers of
//   version N or more (older peers give the documented default); a field
//   gated "header >= N" is on the wire in both directions only from version N.
// - A fixed text field of N characters has room for N + 1 bytes. Encoding
//   refuses a text longer than its wire bound, decoding a longer one.
// - Decoders refuse every count or length that exceeds the storage it fills
//   or what the rest of a memory stream could carry, and release what they
//   made before they return FALSE.
// - Kept blocks: the replies marked below keep all memory of one decoded
//   message in one block of this module; the next decoding of the same
//   message (or the free direction) releases it. Pointers into a reply are
//   therefore valid until the next reply of its kind is decoded. The name
//   tables (shortVqInfo) keep one block per record decoded into, so the
//   names of one reply kind stay valid until that record is decoded into
//   again or freed, whatever other replies are decoded meanwhile.
//
// State is process-wide and unlocked: one thread at a time.
#pragma once

#include <cstdint>
#include <ctime>

#include <netinet/in.h>
#include <rpc/xdr.h>
#include <sys/socket.h>

#include "base/wire/msg_header.h"

struct xtree;

// Wire bounds of the texts (characters, without the terminator).
#define KIO_HOSTNAME_LEN 256   // host names
#define KIO_NAME_LEN 40        // resource, type, model, index and user names
#define KIO_RESREQ_LEN 512     // resource requirements
#define KIO_WINDOW_LEN 512     // host window texts
#define KIO_ARCHNAME_LEN 128   // architecture names
#define KIO_ADDRTEXT_LEN 46    // numeric address texts

// Sizes of the host type and host model tables.
#define KIO_MAX_TYPES 128
#define KIO_MAX_MODELS 1026

// Host entry flag bits.
#define KIO_HOST_SERVER 0x1       // a server host
#define KIO_HOST_SHARED_RES 0x4   // the host has shared resources

// ---- Placement ----

// One placement entry.
struct placeInfo {
    char hostName[KIO_HOSTNAME_LEN + 1];
    int taskCount;  // tasks placed on the host
};

// Placement request and host information request.
struct decisionReq {
    int scope;     // 0: any eligible host; 1: only among `names`
    int options;   // option bits, passed through
    char hostField[KIO_NAME_LEN + 1];  // the library sends " "
    int numHosts;  // hosts wanted
    char resReq[KIO_RESREQ_LEN + 1];
    int nameCount;
    char **names;  // nameCount host or cluster names; names[0] the asking host
};

// Placement reply; `entries` lives in the module's kept block.
struct placeReply {
    int nHost;
    placeInfo *entries;
};

// Job transfer; `entries` lives in the module's kept block.
struct jobXfer {
    int nHost;
    char resReq[KIO_RESREQ_LEN + 1];
    placeInfo *entries;
};

bool_t xdr_placeInfo(XDR *xdrs, placeInfo *p, RUKHeader *hdr);
// Decoding allocates `names` (one slot per name, none for a count of 0 or
// less) and the names; on a failure it frees them and nulls the array.
// Freeing releases them.
bool_t xdr_decisionReq(XDR *xdrs, decisionReq *req, RUKHeader *hdr);
// Kept block. A failed decoding frees the new block and nulls `entries`.
// Freeing releases the kept block.
bool_t xdr_placeReply(XDR *xdrs, placeReply *reply, RUKHeader *hdr);
// As xdr_placeReply; a failed allocation also sets vqerrno 23.
bool_t xdr_jobXfer(XDR *xdrs, jobXfer *xfer, RUKHeader *hdr);

// ---- Load ----

// Load vector of one host, coded with the reply's number of load indices.
struct hostLoad {
    char hostName[KIO_HOSTNAME_LEN + 1];
    int *status;    // nIndex / 32 + 2 words (not counted on the wire)
    float *values;  // nIndex values
};

struct loadReply {
    int nEntry;
    int nIndex;
    char **indexNames;  // nIndex + 1 slots, the last null; the array is the
                        // record's (grown by decoding), the texts the kept block's
    hostLoad *hosts;    // kept block
    int flags;          // from 5 (0)
    unsigned flags2;    // from 13 (0)
};

// Decoding fills caller storage: `status` and `values` must hold the counts
// above; a null array is refused when its count is not 0. Freeing does
// nothing.
bool_t xdr_hostLoad(XDR *xdrs, hostLoad *load, RUKHeader *hdr, int *nIndex);
// Kept block. Freeing releases the kept block and the index-name array.
bool_t xdr_loadReply(XDR *xdrs, loadReply *reply, RUKHeader *hdr);

// ---- Name tables ----

struct shortVqInfo {
    int nRes;
    int nTypes;   // at most KIO_MAX_TYPES
    int nModels;  // at most KIO_MAX_MODELS
    char **resNames;                       // nRes names; index i is resource i
    char *hostTypes[KIO_MAX_TYPES];        // slots beyond nTypes are null
    char *hostModels[KIO_MAX_MODELS];      // slots beyond nModels are null
    float cpuFactors[KIO_MAX_MODELS];
};

// Kept block per record: decoding into a record releases that record's
// previous names only. Decoding a count that is negative or beyond its table
// fails. Freeing releases the record's block and clears the record.
bool_t xdr_shortVqInfo(XDR *xdrs, shortVqInfo *tables, RUKHeader *hdr);

// ---- Host entries and the host information reply ----

// One host entry. Decoding fills caller storage: `windows` must hold
// KIO_WINDOW_LEN + 1 bytes, `loadThreshold` nIndex floats, `resBits` and
// `resBits2` `bitsRoom` words each (an entry announcing more words is
// refused), `tree` an initialised node (xtree_init) when a tree may arrive.
// The host information reply sets all of these up itself.
struct shortHInfo {
    char hostName[KIO_HOSTNAME_LEN + 1];
    int hostTypeIndex;   // index into shortVqInfo.hostTypes
    int hostModelIndex;  // index into shortVqInfo.hostModels
    int hostValues[5];   // [0] and [1] travel as 16-bit halves inside the entry
    int resourceMask;    // older 32-bit form of the resource set
    char *windows;       // window text; "-" means none
    float *loadThreshold;
    int flags;           // KIO_HOST_* and the bits 4.102 reads
    int entryValues[2];
    int nWords;          // words in each bit set (0: the entry uses resourceMask)
    int *resBits;        // resource bit set over shortVqInfo.resNames
    int *resBits2;       // second bit set over the same table
    int pairValues[2];
    struct sockaddr_storage address;  // family 0: none
    int tripleValues[3];
    xtree *tree;         // topology tree, or null
    int bitsRoom;        // words resBits and resBits2 can each hold (decoding)
};

struct hostInfoReply {
    int nHost;
    int nIndex;
    shortVqInfo *tables;  // the caller's record; filled by decoding
    shortHInfo *hosts;    // kept block
};

// Set to 1 whenever a host entry with KIO_HOST_SHARED_RES is coded (either
// direction); never cleared here.
extern int sharedResConfigured_;

// Host entry without and with its topology tree (fields 16 and 17, from
// header version 26). Freeing does nothing.
bool_t xdr_shortHInfo(XDR *xdrs, shortHInfo *h, RUKHeader *hdr, int *nIndex);
bool_t xdr_shortHInfoEx(XDR *xdrs, shortHInfo *h, RUKHeader *hdr, int *nIndex);
// Kept block (entries, thresholds, bit sets, windows and trees); `tables`
// must point to a record. A failed decoding frees the new block and nulls
// `hosts`. Freeing releases the kept host block and the shared name tables.
bool_t xdr_hostInfoReply(XDR *xdrs, hostInfoReply *reply, RUKHeader *hdr);
// Finalises the topology trees of the first `count` entries.
void freeEachHostTop(int count, shortHInfo *hosts);

// ---- Resource and model table ----

struct resItem {
    char name[KIO_NAME_LEN + 1];
    char description[KIO_HOSTNAME_LEN + 1];
    int valueKind;
    int orderKind;
    int flags;  // bits 2 and 4 together: a load index
    int param;
};

struct vqInfo {
    int nRes;
    resItem *resTable;  // allocated by decoding, released by freeing
    int nTypes;
    char hostTypes[KIO_MAX_TYPES][KIO_NAME_LEN + 1];
    int nModels;
    char hostModels[KIO_MAX_MODELS][KIO_NAME_LEN + 1];
    int countB;
    int countA;
    float cpuFactors[KIO_MAX_MODELS];
    char archNames[KIO_MAX_MODELS][KIO_ARCHNAME_LEN + 1];  // from 8 ("")
    int modelValues[KIO_MAX_MODELS];                       // from 8 (1)
};

bool_t xdr_resItem(XDR *xdrs, resItem *item, RUKHeader *hdr);
// Decoding allocates `resTable` (the previous pointer is not released);
// a failure frees it, nulls it and leaves nRes 0. Freeing releases it.
bool_t xdr_vqInfo(XDR *xdrs, vqInfo *info, RUKHeader *hdr);

// ---- Host lock and master ----

struct kioLock {
    int lockWord;
    time_t time;
    int uid;
    char userName[KIO_NAME_LEN + 1];  // from 9; older peers: by uid
};

// Decoding from a peer below version 9 fills `userName` from `uid`
// (getVQDUserByUid_) and fails when that fails.
bool_t xdr_kioLock(XDR *xdrs, kioLock *lock, RUKHeader *hdr);

struct masterInfo {
    char hostName[KIO_HOSTNAME_LEN + 1];
    uint32_t addr;  // four address bytes, passed through
    uint16_t port;  // the master's TCP port, network order
};

bool_t xdr_masterInfo(XDR *xdrs, masterInfo *master, RUKHeader *hdr);

// Releases the module's kept blocks (placement, job transfer, load, name
// tables, host reply); records that point into them become invalid.
void kioMsgHostCleanup_(void);

// Small codecs shared with the cluster messages.
namespace kiomsg {
// A text in a caller buffer of maxlen + 1 bytes as a string of at most
// maxlen bytes; decoding clears the buffer first. Freeing does nothing.
bool_t xdrText(XDR *xdrs, char *buf, u_int maxlen);
// `n` ints of a caller array; decoding first checks that the stream can
// still carry them. Freeing does nothing.
bool_t xdrInts(XDR *xdrs, int *words, int n);
// 1 when `count` (not negative) items of at least `each` bytes can still be
// decoded from the stream.
bool holds(const XDR *xdrs, int64_t count, uint64_t each);
}  // namespace kiomsg
