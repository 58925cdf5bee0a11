// The grid message header and the framing every grid message shares: a
// 28-byte header of seven XDR int32 (big-endian) in front of an XDR body,
// and the length-prefixed opaque block that carries security tokens and
// credentials.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

// Version this client puts in every header it builds.
#define VEM_HEADER_VERSION 6
// Bytes of an encoded header.
#define VEM_HEADER_LEN 28

struct vemHeader {
    int32_t version;
    int32_t opcode;
    int32_t length;  // body bytes that follow the header
    int32_t reserved1;
    int32_t status;   // 0 in requests; result in replies
    int32_t options;  // option bits of nested element codecs; 0 on the wire
    int32_t reserved2;
};

// A length-prefixed byte block; decoding makes `data` (malloc) owned by the record.
struct vem_lendata {
    int32_t len;
    char *data;
};

// A body codec: (stream, body record, header).
typedef bool_t (*vemBodyCodec)(XDR *xdrs, void *body, vemHeader *hdr);

// All seven words 0, then version 6.
void initheader(vemHeader *hdr);

// Codes the seven words in order, in the stream's direction; no value is checked.
bool_t xdr_header(XDR *xdrs, vemHeader *hdr);

// Frames a message into an encode stream: the body (none when null) from
// position 28, then the header (version 6, length = body bytes) at position
// 0; the stream is left at the message end, so its position is the length
// to send. FALSE for a null stream or header or a failed step.
bool_t xdr_encodemsg(XDR *xdrs, void *body, vemHeader *hdr, vemBodyCodec codec);

// Codes a block as int32 length and XDR variable opaque (length again, the
// bytes, padding). Decoding allocates the bytes and fails when the second
// length exceeds the first or the first exceeds what the stream holds,
// leaving data null and len 0. Freeing releases the bytes. FALSE for a null block.
bool_t xdr_vem_lendata(XDR *xdrs, vem_lendata *block, vemHeader *hdr);

// Buffer room to reserve for a block: its length with the two low bits
// cleared, plus 12; 0 for a null block.
int32_t xdrsize_vem_lendata(const vem_lendata *block);

// Runs the codec in free mode over the record, releasing what a decode made.
void xdr_vemfree(vemBodyCodec codec, void *body, vemHeader *hdr);
