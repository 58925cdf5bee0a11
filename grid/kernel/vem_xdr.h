// The primitive codecs every grid message codec is written against: texts,
// 64-bit quantities, the self-counting array element, and the API level that
// says which record fields the application knows.
//
// Conventions (all grid codecs): one function codes a record in the stream's
// direction; decoding starts from an emptied record and releases what it made
// when a step fails; freeing releases what a decode made; no codec sets the
// error number (the operation reports 3).
#pragma once

#include <cstdint>
#include <cstdlib>

#include <rpc/xdr.h>

#include "grid/kernel/vem_header.h"

// Interface level the application was built against: 0x10000 at start, set
// by vem_initialize_int. Fields newer than the level travel as placeholders.
extern uint32_t vem_header_version;

// An element codec that takes an extra argument.
typedef bool_t (*vemBodyCodecExt)(XDR *xdrs, void *body, vemHeader *hdr, void *extra);

// A text of any length. Decoding gives an allocated text, never null (an
// empty string decodes as ""); a null text is sent as the empty string;
// freeing releases the text and sets the pointer to null.
bool_t xdr_string2(XDR *xdrs, char **text);

// 64-bit quantities as two XDR unsigned words, the low word first. FALSE for
// a null stream or value pointer.
bool_t xdr_vem_ulongint(XDR *xdrs, uint64_t *value);
bool_t xdr_vem_longint(XDR *xdrs, int64_t *value);
bool_t xdr_vem_time_t(XDR *xdrs, int64_t *value);

// One element of a counted array behind its length word (the word counts
// itself and the element's bytes). A decoder goes on after the element as its
// sender framed it, whatever the codec consumed; a length below 4, beyond the
// stream, or shorter than what the codec read, is a failure. The codec is
// called with extra when that is not null (cast to vemBodyCodecExt).
bool_t xdr_arrayelement(XDR *xdrs, void *elem, vemHeader *hdr, vemBodyCodec codec, void *extra);

// Buffer room a text takes as the grid size bounds count it: ((length + 1)
// with the two low bits cleared) + 8, and 8 for a null text.
int xdrsize_string2(const char *text);

// Whether a decoded count can be believed before its array is allocated:
// every element takes at least 4 bytes on the wire, so false for a negative
// count or one the stream cannot hold.
bool vemCountFits(XDR *xdrs, int32_t count);

// A zeroed array for a decoded count the stream can hold (null for 0), in
// *arr (the caller's, free with free); false for a negative or unbelievable
// count, or without memory, with *arr null.
template <typename T>
bool vemAllocCounted(XDR *xdrs, int32_t count, T **arr) {
    *arr = nullptr;
    if (count < 0 || !vemCountFits(xdrs, count)) return false;
    if (count == 0) return true;
    *arr = static_cast<T *>(calloc(static_cast<size_t>(count), sizeof(T)));
    return *arr != nullptr;
}

// Runs a record codec into a new zeroed record (the caller's, released as
// the record's type says); null without memory or after a failure, which the
// codec has released.
template <typename T>
T *vemDecodeNew(XDR *xdrs, vemHeader *hdr, bool_t (*codec)(XDR *, T *, vemHeader *)) {
    auto *rec = static_cast<T *>(calloc(1, sizeof(T)));
    if (rec == nullptr) return nullptr;
    if (!codec(xdrs, rec, hdr)) {
        free(rec);
        return nullptr;
    }
    return rec;
}

// A count followed by that many texts, not framed. Decoding checks the
// count against the stream, allocates the array for a count above 0 and
// releases what it made when a text fails; freeing releases every text and
// the array and sets the count to 0.
bool_t xdr_vem_textlist(XDR *xdrs, int32_t *count, char ***texts);
// The texts' entries only (the count is coded elsewhere); same rules.
bool_t xdr_vem_texts(XDR *xdrs, int32_t count, char ***texts);
// The same with one more, null, slot after the texts when decoding.
bool_t xdr_vem_texts_term(XDR *xdrs, int32_t count, char ***texts);
// Releases count texts and the array; the pointer becomes null.
void vem_free_texts(char ***texts, int32_t count);
// Sum of xdrsize_string2 over the texts.
int xdrsize_texts(char *const *texts, int32_t count);
