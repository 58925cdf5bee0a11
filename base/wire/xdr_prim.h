// The shared XDR routines every message codec of the system is written
// against: texts of any length and texts in caller buffers, arrays of texts,
// the self-counting array element that lets older decoders skip fields newer
// peers append, 64-bit numbers as two words (in two opposite word orders, as
// peers send them), time values, ports and addresses, resource limits, the
// daemon debug request, key-value lists, sets of long texts keyed by type,
// opaque blocks, the release of decoded records and the size estimates used
// to size encoding buffers.
//
// Conventions: a codec encodes, decodes or frees by the stream's direction
// and returns TRUE or FALSE; it never sets vqerrno. Decoding allocates with
// malloc what the record owns; `xdr_vqdfree` with the same codec releases it.
// Decoders refuse counts and lengths that exceed the storage they fill or
// what the rest of a memory stream could carry, and release what they made
// before they return FALSE.
#pragma once

#include <cstdint>
#include <ctime>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// ---- Element codecs and element framing ----

// An element codec as xdr_arrayElement calls it; `elem` points to the
// element's record. The second form takes the extra pointer handed to
// xdr_arrayElement.
typedef bool_t (*xdrElemCodec)(XDR *xdrs, void *elem, VQDHeader *hdr);
typedef bool_t (*xdrElemCodecExt)(XDR *xdrs, void *elem, VQDHeader *hdr, void *extra);

namespace vq_xdr_detail {
template <typename T>
bool_t callElem(bool_t (*codec)(XDR *, T *), XDR *xdrs, void *elem, VQDHeader *) {
    return codec(xdrs, static_cast<T *>(elem));
}
template <typename T>
bool_t callElem(bool_t (*codec)(XDR *, T *, VQDHeader *), XDR *xdrs, void *elem, VQDHeader *hdr) {
    return codec(xdrs, static_cast<T *>(elem), hdr);
}
}  // namespace vq_xdr_detail

// Turns a typed codec, `bool_t f(XDR *, T *)` or `bool_t f(XDR *, T *,
// VQDHeader *)`, into an xdrElemCodec: xdr_arrayElement(x, &rec, hdr,
// xdrElemCodecOf<xdr_pidInfo>).
template <auto Codec>
bool_t xdrElemCodecOf(XDR *xdrs, void *elem, VQDHeader *hdr) {
    return vq_xdr_detail::callElem(Codec, xdrs, elem, hdr);
}

// Codes one element behind a 32-bit length word that counts itself and the
// element's bytes (an element of 12 bytes travels with the word 16). Decoding
// continues exactly behind the element whatever the codec read, so fields a
// newer sender appended are skipped. Freeing only runs the codec. FALSE when
// the codec fails, when the length word cannot be coded, when a decoded
// length is below 4, lies beyond the stream, or is shorter than what the
// codec consumed, or when the stream cannot be positioned.
bool_t xdr_arrayElement(XDR *xdrs, void *elem, VQDHeader *hdr, xdrElemCodec codec);
// The same with an extra pointer passed to the codec as its fourth argument.
bool_t xdr_arrayElement(XDR *xdrs, void *elem, VQDHeader *hdr, xdrElemCodecExt codec, void *extra);

// The framing of xdr_arrayElement around any element coder: `run(ctx)` codes
// the element itself. For codecs of other header types (the grid layer's).
bool_t xdr_frameElement(XDR *xdrs, bool_t (*run)(void *ctx), void *ctx);

// Runs the codec over the record in the free direction, releasing what its
// decoding allocated. Typed codecs go through xdrElemCodecOf.
void xdr_vqdfree(xdrElemCodec codec, void *rec, VQDHeader *hdr);

// 1 when a decoding stream can still deliver `bytes` bytes. Known only for
// memory streams; other streams always answer 1 and refuse short data
// themselves.
int xdrStreamHolds(const XDR *xdrs, uint64_t bytes);

// ---- Texts ----

// A text of any length. Decoding allocates length + 1 bytes (the old pointer
// is not released); encoding a null text fails; freeing releases the text
// and nulls the pointer.
bool_t xdr_var_string(XDR *xdrs, char **text);
// The same in the three-argument form; the header is ignored.
bool_t xdr_var_string4CallKio(XDR *xdrs, char **text, VQDHeader *hdr);
// As xdr_var_string, but a null text encodes as the empty text, and a null
// `text` argument fails in every direction.
bool_t xdr_var_errMsg(XDR *xdrs, char **text);

// Size of a text as an XDR string: 4 for null or "", else the length word
// plus the bytes filled up to a four-byte boundary.
int getXdrStrlen(const char *text);

// A text in a caller-owned buffer of len + 1 bytes.
struct stringLen {
    char *name;
    int len;  // the longest text accepted
};

// The text as a string of at most `len` bytes, decoded in place. Freeing does
// nothing.
bool_t xdr_stringLen(XDR *xdrs, stringLen *s, VQDHeader *hdr);
// As xdr_stringLen, for names that may reach 256 characters or more: such a
// name travels as the empty text plus, from header version 17, an entry of
// type 20 in a VarStringSet behind it. A long name that does not fit the
// receiver's buffer is refused. A null header fails.
bool_t xdr_stringLen2(XDR *xdrs, stringLen *s, VQDHeader *hdr);

// Largest bound xdr_array_string decodes: its work area holds 512 bytes.
#define XDR_ARRAY_STRING_MAXLEN 511

// `count` texts of at most `maxlen` bytes each (the count is not on the
// wire). Decoding stores an allocated copy of each and refuses a bound above
// XDR_ARRAY_STRING_MAXLEN; on a failure the copies already made are
// released and nulled. Freeing releases and nulls every entry.
bool_t xdr_array_string(XDR *xdrs, char **array, int maxlen, int count);

// A password block as opaque bytes of at most 65; decoding allocates it
// when *data is null.
bool_t xdr_passwd(XDR *xdrs, char **data, u_int *len);

// ---- Numbers, ports and addresses ----

// A time value as one signed 32-bit word (the low 32 bits are sent;
// decoding sign-extends).
bool_t xdr_time_t(XDR *xdrs, time_t *t);
// Two u_ints, the LOW word first. FALSE for a null stream or value.
bool_t xdr_ulonglong(XDR *xdrs, uint64_t *v);
// Two ints, the HIGH word first: the opposite order of xdr_ulonglong, as
// peers send it.
bool_t xdr_VQDlong(XDR *xdrs, int64_t *v);
// One XDR float.
bool_t my_xdr_float(XDR *xdrs, float *f);

// One resource limit in portable form.
struct vqdLimit {
    uint32_t curl;  // soft limit, low 32 bits
    uint32_t curh;  // soft limit, high 32 bits
    uint32_t maxl;  // hard limit, low 32 bits
    uint32_t maxh;  // hard limit, high 32 bits
};
bool_t xdr_vqdLimit(XDR *xdrs, vqdLimit *lim);

// A port (two bytes) or an IPv4 address (four bytes) as opaque bytes of
// exactly that size, moved as held (network byte order stays). Decoding
// clears the field first; freeing does nothing.
bool_t xdr_portno(XDR *xdrs, uint16_t *port);
bool_t xdr_address(XDR *xdrs, uint32_t *addr);

// ---- The daemon debug request ----

#define DEBUGREQ_HOSTNAME_LEN 256
#define DEBUGREQ_LOGFILE_LEN 1024

struct debugReq {
    int32_t opCode;    // which daemon and which setting
    int32_t level;     // debug level 0-3 or timing level 1-5
    int32_t logClass;  // first log-class word
    int32_t options;   // option bits for the daemon
    char *hostName;    // decoded: library buffer, valid until the next decoding
    char logFileName[DEBUGREQ_LOGFILE_LEN + 1];
    char *logClass2;   // second-word class names (version 24 on); decoded:
                       // library text, valid until the next decoding
};

// Decoded texts belong to the library; freeing does nothing.
bool_t xdr_debugReq(XDR *xdrs, debugReq *req, VQDHeader *hdr);

// Releases the library's debug-request buffers.
void xdrPrimCleanup_(void);

// ---- Long texts keyed by type ----

#define VAR_STRING_SET_MAX 30
// Type id of a long name carried for xdr_stringLen2.
#define VARSTR_ID_STRINGLEN2 20

struct VarStringEntry {
    int32_t type;
    char *str;  // owned copy
};

struct VarStringSet {
    int32_t count;  // entries in use, at most VAR_STRING_SET_MAX
    VarStringEntry entries[VAR_STRING_SET_MAX];
};

// Appends a copy of the text (of "" for null) under the type id. 1 when
// added; 0 when the set is full or null, or when the copy failed (the entry
// then stays counted with a null text).
int add_VarStringSet(VarStringSet *set, int type, const char *text);
// The count, then each entry's type and text. Decoding refuses a count
// outside 0..30 and on a failure releases the texts it made, leaving count 0.
bool_t xdr_id_VarStringSet(XDR *xdrs, VarStringSet *set);
// Releases and nulls the texts of the counted entries; count is kept.
void freeId_VarStringSet(VarStringSet *set);

// ---- Key-value lists ----

#define PARAM_VALUE_PRESENT 0x1
#define PARAM_EXTRA_PRESENT 0x2

struct param_entry {
    int32_t flags;  // PARAM_*_PRESENT, set by the encoder from the pointers
    char *key;
    char *value;    // or null
    char *extra;    // or null
};

struct PKVPs {
    int32_t count;
    char *name;           // the producers put a creation time here
    param_entry *params;  // count entries
};

bool_t xdr_param_entry(XDR *xdrs, param_entry *e);
int xdrsize_param_entry(const param_entry *e);
// The count, the name, then each entry as an element. A decoding failure
// releases everything: count 0, no name, no array.
bool_t xdr_PKVPs(XDR *xdrs, PKVPs *list, VQDHeader *hdr);
int xdrsize_PKVPs(const PKVPs *list);
// Releases every entry's texts, the name and the array, nulls them and sets
// count 0; the record itself stays with the caller. Harmless twice.
void free_PKVPs(PKVPs *list);

// ---- Opaque blocks ----

struct lenData {
    int32_t len;  // number of bytes
    char *data;   // the bytes; null when len is 0
};

// `len`, then the bytes as opaque of at most `len`. Decoding allocates;
// a negative length is refused; freeing releases the bytes.
bool_t xdr_lenData(XDR *xdrs, lenData *d);
