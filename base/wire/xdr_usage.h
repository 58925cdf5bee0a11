// Wire coding of the records several messages share: the portable
// resource-usage record, the running usage of a job with its processes, the
// per-host usage of a job, the file status of remote file operations, the
// Kerberos ticket text and the AFS tokens a submission or a remote
// connection forwards; their size estimates, release routines and debug
// dumps. Codecs follow the conventions of base/wire/xdr_prim.h.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>
#include <sys/stat.h>

#include "base/wire/msg_header.h"
#include "base/runtime/rusage.h"
#include "base/wire/xdr_prim.h"

// Encodes, decodes or frees (nothing to free) a vqdRusage as nineteen XDR
// doubles in field order. TRUE on success; FALSE at the first field that
// fails.
bool_t xdr_vqdRusage(XDR *xdrs, vqdRusage *ru);

// ---- Running usage of a job ----

// One process of a running job.
struct pidInfo {
    int32_t pid;
    int32_t ppid;
    int32_t pgid;
    int32_t jobid;
};

struct jRusage {
    int32_t mem;
    int32_t swap;
    int32_t utime;
    int32_t stime;
    int32_t npids;
    struct pidInfo *pidInfo;  // npids entries, owned
    int32_t npgids;
    int32_t *pgid;            // npgids process group ids, owned
    int32_t nthreads;         // extended form only
};

bool_t xdr_pidInfo(XDR *xdrs, pidInfo *p);
// 16, or 0 for null.
int xdrsize_pidInfo(const pidInfo *p);
// The four times and counts, then each process and each group id as an
// element. Decoding refuses negative counts and counts the stream cannot
// carry; any decoding failure releases both arrays (npids, npgids 0).
// Freeing releases and nulls both arrays.
bool_t xdr_jRusage(XDR *xdrs, jRusage *ru, VQDHeader *hdr);
// xdr_jRusage, then nthreads when the header is null or its version is 13 or
// later (older headers decode nthreads as 0).
bool_t xdr_jRusage2(XDR *xdrs, jRusage *ru, VQDHeader *hdr);
// 0 for null; else npids * (xdrsize_pidInfo(pidInfo) + 4) + npgids * 8 + 28.
int xdrsize_jRusage2(const jRusage *ru);
// Logs the record at `level` under the caption.
void dumpJRusage(int level, const jRusage *ru, const char *caption);

// ---- Per-host usage of a job ----

struct hRusage {
    char *host;  // owned
    int32_t mem;
    int32_t swap;
    int32_t utime;
    int32_t stime;
    PKVPs extendInfo;  // further usage values
};

// Releases every entry's host name and extended values, then the array, and
// nulls *arr. Nothing for a count of 0 or less or a null array.
void freeHostRusage(int count, hRusage **arr);
// Log the array at LOG_DEBUG, or at the given level.
void dumpHostRusage(int count, const hRusage *arr, const char *caller);
void dumpHostRusage2(int level, int count, const hRusage *arr, const char *caller);

// ---- File status ----

// st_dev, st_ino, st_mode, st_nlink, st_uid, st_gid, st_rdev, st_size,
// st_atime, st_mtime, st_ctime, each as one int: the low 32 bits are sent and
// decoding sign-extends. Other fields are not touched.
bool_t xdr_stat(XDR *xdrs, struct stat *st);

// ---- Kerberos ticket text ----

#define KTEXT_MAXLEN 1250

struct ktext {
    int32_t length;                // bytes used in dat
    unsigned char dat[KTEXT_MAXLEN];
    uint32_t mbz;                  // must be zero
};

// `length`, then (when not 0) the data as opaque of at most `length`. A
// length outside 0..1250 is refused. Failures of the data are reported on
// standard error.
bool_t xdr_ktext(XDR *xdrs, ktext *kt);

// ---- AFS tokens ----

// Largest token buffer accepted; far above what a cache manager hands out.
#define AFS_TOKEN_MAXLEN 65536
// Size of the clear token inside a token buffer.
#define AFS_CLEAR_TOKEN_LEN 24
// Longest cell name inside a token buffer.
#define AFS_CELLNAME_MAXLEN 512

// One token. The buffer holds, as native int32 values: the secret-token
// length S, S secret bytes (never sent: a decoded buffer holds zeros there),
// the clear-token length (24), the clear token (an int, 8 key bytes, three
// ints), a flag word and the cell name.
struct afsToken {
    int32_t tokenLen;  // bytes of the token buffer
    char *token;       // owned, or null
    int32_t auxLen;
    char *aux;         // owned second block, or null
};

struct afsTokens {
    int32_t count;
    afsToken *tokens;  // null when count is 0
};

// Element codec of the list. Decoding refuses a buffer whose parts do not
// fit inside tokenLen bytes, or larger than AFS_TOKEN_MAXLEN, and releases
// what it made on any failure. Freeing releases both blocks.
bool_t xdr_afsToken(XDR *xdrs, afsToken *tok);
// The count, then each token as an element. Decoding refuses a list whose
// token buffers together pass 64 * AFS_TOKEN_MAXLEN bytes. A decoding failure
// releases the list (count 0, no array). Freeing is freeAFSTokens_.
bool_t xdr_afsTokens(XDR *xdrs, afsTokens *list, VQDHeader *hdr);
// 0 for null; else count * 32 + the sum of tokenLen + auxLen.
int xdrsize_afsTokens(const afsTokens *list);
// Releases both blocks of every token and the array; count 0, tokens null.
void freeAFSTokens_(afsTokens *list);
