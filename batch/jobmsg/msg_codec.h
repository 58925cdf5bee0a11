// What every job-message codec shares: the two text routines that send a
// null text as the empty text, and the size estimate of a text.
//
// Codec conventions of the job messages: one routine per message encodes,
// decodes or frees its record by the stream's direction and takes the
// message header, whose version byte gates fields; it returns TRUE or FALSE
// at the first failing step. A field "from version N" is always written and
// read only from a header of version N on (older messages get the stated
// default); "both directions" fields are coded by both sides only from
// version N. Decoded texts and arrays are allocated by the decoder and
// released by the same routine in free mode. A job id travels as the job
// number and the array index (batch/core/job_id.h); where the index word is
// gated, a header below version 8 has none and the index is 0. A size routine
// `xdrsize_<message>` gives an upper bound of the encoded bytes: an int 4, a
// text xdrsize_string_.
//
// Failures are logged at LOG_ERR with the catalogue texts of set 33: number
// 1 "%s: %s() failed." (the codec's name and the failing step), number 4
// "%s: %s() failed, %s." and number 55 "%s: %s() failed, %N." for allocations.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "base/wire/msg_header.h"

// Catalogue set of the codec failure texts.
#define JOBMSG_NL_SETN 33

// Header version from which a job's array index travels beside its number.
#define JOBMSG_INDEX_VERSION 8

// A text of any length. Encoding sends a null text as the empty text.
// Decoding reads the length word ahead, allocates length + 1 zeroed bytes and
// decodes the text into them (what *text held is not released). Freeing
// releases the text and nulls it. A failing text logs
// "xdr_VAR_stringA: xdr_string() failed." and releases what was allocated.
bool_t xdr_VAR_stringA(XDR *xdrs, char **text);

// xdr_var_string, except that a null text encodes as the empty text; a null
// address fails.
bool_t xdr_var_string2(XDR *xdrs, char **text);

// Size estimate of a text: ((length + 1) with the two low bits cleared) + 8,
// or 8 for a null text.
int xdrsize_string_(const char *text);

// 1 when the stream writes a field that travels from `version` on, or reads
// it from a header of that version or later (encoders write such fields at
// every version).
int jobmsgCarries_(const XDR *xdrs, const VQDHeader *hdr, int version);

// A job id as its number and index, both always on the wire; a decode
// joins them. Freeing does nothing.
bool_t xdr_jobIdWords_(XDR *xdrs, int64_t *jobId);

// The array-index word of a job id where it is gated: written always, read
// from version 8 on; an older message gives 0.
bool_t xdr_jobIndex_(XDR *xdrs, int *arrayIdx, const VQDHeader *hdr);

// 1 when a decoded count is 0 or more and the stream can still carry `count`
// items of at least `bytesEach` bytes each (checked before allocating).
int jobmsgCountFits_(const XDR *xdrs, int count, uint64_t bytesEach);

// Logs "%s: %s() failed." (set 33, number 1) with the codec and the step.
void jobmsgLogFail_(const char *codec, const char *step);
// Logs "%s: %s() failed, %s." (set 33, number 4).
void jobmsgLogFail2_(const char *codec, const char *step, const char *what);
// Logs "%s: %s() failed, %N." (set 33, number 55), the system's reason last.
void jobmsgLogNoMem_(const char *codec, const char *step);
