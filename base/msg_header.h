// The message header in front of every request and reply of the batch, remote
// execution and information-daemon protocols. One record serves both
// protocols: VQDHeader names the batch form, RUKHeader the information form;
// they differ only in the codec that writes them.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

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
