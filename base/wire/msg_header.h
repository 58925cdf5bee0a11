// The message header in front of every request and reply of the batch, remote
// execution and information-daemon protocols, and the framing of a message:
// header, then (for authenticated requests) the authentication block, then
// the body coded by the message's own routine.
//
// One record serves both protocols: VQDHeader names the batch form (version
// 27, `xdr_VQDHeader`, `xdr_encodeMsg`), RUKHeader the information form
// (version 26, `xdr_RUKHeader`, `xdr_encodeMsg_RUK`). Every header read with
// readDecodeHdr_ is decoded with the information form's codec.
//
// Wire form: four XDR unsigned words, or six in strict-checking mode:
//   w0  opCode (high 16 bits, two's complement) | refCode (low 16 bits)
//   w1  version << 24 | reserved << 16 | reserved0 (low 16 bits)
//   w2  length       w3  flags
//   w4  pid          w5  checkSum = (w0 ^ w2 ^ w4) | (w1 ^ w3)
// The check word ORs the two XOR terms; peers compute it that way.
//
// Strict-checking mode is on when VQD_STRICT_CHECKING is "y" (any case); when
// VQD_STRICT_CHECKING is unset, VQD_SECURE_COMM decides the same way. The
// header length H (16 or 24) is decided once per process. The batch codec
// re-reads the two parameters whenever the log-class word has changed, but
// only until H has been decided: from then on both forms follow H's decision,
// so that a header always fits the room the framing leaves for it.
//
// Errors: codecs return FALSE and leave vqerrno alone; the framing, writing
// and reading routines set vqerrno 1 (coding failed, result -1 or 0), 2 (short
// transfer, result -2) and 84 (a body length above 0x20000000, result -1).
//
// State is process-wide and unlocked: one thread at a time.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

struct vqdAuth;

struct VQDHeader {
    int16_t opCode;      // request code; on a reply the reply code
    uint16_t refCode;    // sender's reference number, echoed by replies
    uint8_t version;     // protocol version; the encoders stamp their own
    uint8_t reserved;    // carried unchanged
    int16_t reserved0;   // carried unchanged; some requests use it
    uint32_t length;     // bytes after the header (authentication block and body)
    uint32_t flags;      // carried unchanged
    uint32_t pid;        // sender's process id; on the wire in strict mode only
    uint32_t checkSum;   // check word; on the wire in strict mode only
};

typedef VQDHeader RUKHeader;

// A message body codec: encodes, decodes or frees the body by the stream's
// direction; the header is passed so that version-gated fields can be decided.
typedef bool_t (*vqdBodyCodec)(XDR *xdrs, void *body, VQDHeader *hdr);

// A fixed-length transfer routine (b_read_fix, b_write_fix, a channel's read
// routine): moves `len` bytes and returns the count moved, or -1.
typedef int (*vqdIoFn)(int fd, char *buf, int len);

// Protocol versions stamped by the two encoders.
#define VQD_HEADER_VERSION 27
#define RUK_HEADER_VERSION 26

// Header lengths without and with strict checking; buffers that receive a
// header hold VQD_HEADER_MAXLEN bytes.
#define VQD_HEADER_LEN 16
#define VQD_HEADER_MAXLEN 24

// Largest body a header may announce; anything above is a protocol error.
#define VQD_MAX_BODY_LEN 0x20000000u

// ---- The request being answered ----

// The header of the client request a server is answering, when a server
// stores it here; all zero otherwise (no program of this system writes it).
// Two cluster-object codecs consult its version and sub-version.
extern VQDHeader clientReqHdr;

// The sub-version a header carries in the 16-bit field after the version
// byte and its reserved byte (`reserved0`).
inline int vqdHeaderSubVersion(const VQDHeader *hdr) { return hdr->reserved0; }

// ---- Header set-up and length ----

// Batch defaults: refCode 0, version 27, reserved fields 0, length 0, flags 0,
// pid the caller's process id. opCode and checkSum are left alone. Null is
// ignored.
void initVQDHeader_(VQDHeader *hdr);

// H: 24 in strict-checking mode, else 16. Decided at the first call (through
// initVqdHeaderLen) and fixed for the life of the process.
int getVqdHeaderLen(void);
// Decides H from isVqdSecureDaemon and returns it.
int initVqdHeaderLen(void);
// The information form's strict decision: 1 or 0, made at the first call and
// kept. Logs "VQD uses strict checking" / "VQD uses normal communication" at
// LOG_DEBUG under LC_COMM when it decides.
int isVqdSecureDaemon(void);

// ---- Codecs ----

// Encode stamps the version (27 / 26) into the record, and in strict mode
// stores the computed check word in it too. Decode fills the record; in strict
// mode a wrong check word fails (the information form logs it at LOG_ERR).
// Free does nothing. TRUE or FALSE.
bool_t xdr_VQDHeader(XDR *xdrs, VQDHeader *hdr);
bool_t xdr_RUKHeader(XDR *xdrs, RUKHeader *hdr);

// Encode the header alone into buf (H bytes). 1, or 0 with vqerrno 1.
int xdr_packVQDHeader(char *buf, VQDHeader *hdr);
int xdr_packRUKHeader(char *buf, RUKHeader *hdr);

// ---- Framing ----

// Builds a message in the encoding memory stream `xdrs` (positioned at its
// start): room for the header, the authentication block when `auth` is given,
// the body when `body` is given (the codec sees the header with the version
// that will be sent), then the header in front. Unless bit 0 of `options` is
// set, `length` becomes the number of bytes after the header; with bit 0 the
// caller's `length` is sent as it is. On success the stream stands at the
// end of the message (its total length). 1, or 0 when anything does not fit
// or a codec fails; vqerrno is not set.
int xdr_encodeMsg(XDR *xdrs, void *body, VQDHeader *hdr, vqdBodyCodec bodyCodec, int options,
                  struct vqdAuth *auth);
int xdr_encodeMsg_RUK(XDR *xdrs, void *body, RUKHeader *hdr, vqdBodyCodec bodyCodec,
                      int options, struct vqdAuth *auth);

// Frames an information-form message (no authentication block) in the
// caller's buffer of bufLen bytes and writes it whole with writeFn.
// 0; -1 with vqerrno 1 (framing failed); -2 with vqerrno 2 (short write).
int writeEncodeMsg_(int fd, char *buf, int bufLen, RUKHeader *hdr, void *body, vqdIoFn writeFn,
                    vqdBodyCodec bodyCodec, int options);

// Sends a header-only message: length set to 0, H bytes written.
// 0; -1 with vqerrno 1; -2 with vqerrno 2.
int writeEncodeHdr_(int fd, VQDHeader *hdr, vqdIoFn writeFn);
int writeEncodeHdr_RUK_(int fd, RUKHeader *hdr, vqdIoFn writeFn);

// ---- Reading ----

// Reads H bytes into buf (at least 24 bytes) with readFn and decodes them with
// xdr_RUKHeader through `xdrs`, a decoding memory stream over buf that the
// caller created. 0; -2 with vqerrno 2 (fewer than H bytes); -1 with
// vqerrno 1 (undecodable, including a wrong check word).
int readDecodeHdr_(int fd, char *buf, vqdIoFn readFn, XDR *xdrs, RUKHeader *hdr);

// Reads the header's `length` bytes into buf with readFn, then decodes from
// the position of `xdrs` (a decoding memory stream over buf) the
// authentication block when `auth` is given, and the body when `body` and
// `bodyCodec` are given; a codec that reads past the `length` bytes fails, and
// `xdrs` is left where decoding stopped. The caller checks `length` against
// its buffer before the call.
// 0; -1 with vqerrno 84 (length above VQD_MAX_BODY_LEN, nothing read);
// -2 with vqerrno 2 (short read); -1 with vqerrno 1 (decoding failed; the
// caller releases what was decoded with the free direction).
int readDecodeMsg_(int fd, char *buf, RUKHeader *hdr, vqdIoFn readFn, XDR *xdrs, void *body,
                   vqdBodyCodec bodyCodec, struct vqdAuth *auth);

// Forgets H and both strict decisions. For tests; the library never calls it.
void resetMsgHeader_(void);
