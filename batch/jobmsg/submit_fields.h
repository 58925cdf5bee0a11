// The field routines the two submission-request forms share (the direct form
// of batch/jobmsg/msg_submit.h and the forwarded form of
// batch/jobmsg/msg_submit_rmt.h). Internal to the job-message codecs.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_submit.h"

namespace submitfields {

// A text held in the caller's buffer: decoding empties the buffer first and
// reads at most maxLen characters (fixedInBuf: 255).
bool_t fixedInBufN(XDR *xdrs, char *buf, u_int maxLen);
bool_t fixedInBuf(XDR *xdrs, char *buf);
// A var string read from `version` on; an older message gets a new "".
bool_t varFrom(XDR *xdrs, char **field, VQDHeader *hdr, int version);
// An int read from `version` on; an older message gets `dflt`.
bool_t intFrom(XDR *xdrs, int32_t *field, VQDHeader *hdr, int version, int32_t dflt);
// A long-capable field: encoded in place below `bound` characters, else as
// "" plus the set entry `id`; decoded as a var string (`asVar`) or into the
// buffer *field (255 characters at most).
bool_t codeLong(XDR *xdrs, char **field, VarStringSet *set, int id, int bound, bool asVar);

void releaseText(char **text);
void releaseNameList(int32_t *count, char ***list);
// The transfer entries' names and array (nxf 0).
void releaseTransfers(submitReq *req);

// The eleven buffers a decode fills in place.
std::array<char **, 11> buffers(submitReq *req);

// A count and that many var strings; a decode allocates the array.
bool_t codeNameList(XDR *xdrs, int32_t *count, char ***list);
// The limit count and the limits (a decode keeps the first twelve, -1 for
// those not sent).
bool_t codeLimits(XDR *xdrs, int32_t *limits);
// A length word and that many opaque bytes; a decode allocates `extra` more
// zeroed bytes.
bool_t codeBlock(XDR *xdrs, lenData *d, size_t extra);
// nxf and the transfer entries, long names through `set`.
bool_t codeTransfers(XDR *xdrs, submitReq *req, VQDHeader *hdr, VarStringSet *set);
// The tail both forms share: userTgt (26 both ways), subcwd (from 26; a
// copy of cwd below), outdir, vcTmpls, vcVmActions (from 26), network (from
// 27).
bool_t codeTicketToNetwork(XDR *xdrs, submitReq *req, VQDHeader *hdr);

// A buffer field takes a long value: an allocated text of at least minSize
// bytes replaces the buffer. false when memory runs out.
bool takeIntoBuffer(char **field, const char *value, size_t minSize);
// Set entry 8 or 9 ("index name") names a transfer entry; false with batch
// error 61 for an index outside the entries or a name above
// SUBMITREQ_SETENTRY_MAX.
bool applyTransferName(submitReq *req, const VarStringEntry *e);
// Encoding: entry 24 (jobDescription) and the extension pairs join the set.
bool addSetTail(submitReq *req, VarStringSet *set);

}  // namespace submitfields
