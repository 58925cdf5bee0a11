// The generic requests that many cluster-object queries and control calls
// share: the information request `infoReq` (host, queue, parameter, group,
// compute-unit and reservation-policy queries), the control request
// `controlReq` (queue, host and reconfiguration control, and the host-daemon
// restart and shutdown), the live reconfiguration request `liveConfRequest`
// (request code 136) and the text of its reply, the size of the daemon debug
// request, and the peer version that some job-message encoders consult.
//
// Codec conventions of every cluster-object message: one routine per message
// that encodes, decodes or frees by the stream's direction and returns TRUE or
// FALSE at the first failing step; decoded strings and arrays are allocated
// and released by the same routine in free mode (`xdr_vqdfree`); fields added
// in protocol version N are always written, and read only when the header
// that came with the message says N or more (an older message gets the
// field's default). A caller turns FALSE into batch error 61.
//
// Decoders refuse a count that the rest of the stream cannot carry before
// anything is allocated.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"
#include "base/wire/xdr_prim.h"
#include "batch/objmsg/live_conf_types.h"

// ---- infoReq ----

// Option bits the codec itself reads: each adds one more name after the
// counted ones, in this order.
#define INFOREQ_EXTRA_NAME1 0x80
#define INFOREQ_EXTRA_NAME2 0x100

// Protocol version from which the resource requirement travels.
#define INFOREQ_RESREQ_VERSION 4

struct infoReq {
    int32_t options;   // option bits of the query; see above for the two the codec reads
    int32_t numNames;  // names counted on the wire
    char **names;      // numNames names, then the extra names the option bits select
    char *resReq;      // resource requirement text
};

// Wire: options, numNames, the numNames names, names[numNames] when bit 0x80
// is set, the next slot when bit 0x100 is set, then resReq (from version 4).
// Encoding a null name or resReq fails.
// Decoding allocates `names` with room for numNames + 2 pointers (the
// caller frees the array) and the strings; below version 4 resReq is a new
// empty text. A failed decode releases everything it allocated (names null).
// Freeing releases the names, the extra names and resReq, not the array.
bool_t xdr_infoReq(XDR *xdrs, infoReq *req, VQDHeader *hdr);

// Buffer estimate of an encoded infoReq: 0 for null; else 32, plus for each
// of the numNames names ((length + 1) with the two low bits cleared) + 8 (8
// for a null name), plus the same for resReq.
int xdrsize_infoReq(const infoReq *req);

// ---- controlReq ----

// Longest control name on the wire; the decode buffer holds it and its
// terminator.
#define CONTROLREQ_NAME_MAX 255
// Protocol version from which the administrator's comment travels.
#define CONTROLREQ_MESSAGE_VERSION 13

struct controlReq {
    int32_t opCode;  // the control operation (open, close, ... or the reconfiguration kind)
    char *name;      // queue or host name, at most 255 characters
    char *message;   // the administrator's comment
};

// Wire: opCode, name (string of at most 255 characters), message (from
// version 13).
// Encoding sends the caller's name and message; a null or longer name, or a
// null message, fails.
// Decoding points `name` at the library's one name buffer, which holds the
// name until the next decode of a controlReq; a longer name fails. `message`
// is allocated (an empty text below version 13).
// Freeing releases `message`, never the name buffer.
bool_t xdr_controlReq(XDR *xdrs, controlReq *req, VQDHeader *hdr);

// ---- liveConfRequest ----

// The record is liveConfRequest (batch/objmsg/live_conf_types.h).
// Wire: actions and object_type (XDR enums), identity, key_value and comments
// (strings; a null text is sent as the empty text), seq_number. No field
// depends on the protocol version.
// Decoding allocates the three texts (writing over what the record held); a
// failed decode releases them and leaves them null. Freeing releases and
// nulls the three texts.
bool_t xdr_liveConfRequest(XDR *xdrs, liveConfRequest *req, VQDHeader *hdr);

// Buffer estimate: 0 for null; else 20, plus for each of identity, key_value
// and comments ((length + 1) with the two low bits cleared) + 8 (8 for null).
int xdrsize_liveConfRequest(const liveConfRequest *req);

// ---- Reply texts ----

// One text, as the reply to a live reconfiguration request carries it with
// the statuses 430, 431, 432 and 453. FALSE when the stream, the text address
// or the header is null (the stream is not touched). Encoding sends a null
// text as the empty text. Decoding stores a new text through `text` (what it
// pointed to is not released); the caller frees it: freeing through this
// routine releases nothing.
bool_t xdr_var_string4hdr(XDR *xdrs, char **text, VQDHeader *hdr);

// ---- Daemon debug request ----

// Buffer estimate of an encoded debugReq: 0 for null; else 24, plus the text
// estimate (as above) of the host name, of the text in the log file name
// buffer and of logClass2.
int xdrsize_debugReq(const debugReq *req);

// ---- Peer version ----

// Stores the protocol version of the master batch daemon this process
// encodes for and returns it. Until it is called the setting is -1 (not
// set). The submission request and reservation item encoders read it.
int setHbdClientHdrVersion(int version);

// The setting setHbdClientHdrVersion stored, -1 when none.
int getHbdClientHdrVersion_(void);
