// The authentication block that follows the message header of every
// authenticated request: who the caller is and, by kind, a credential.
//
// Wire form (XDR): uid, gid, user name (string of at most 40 bytes), kind;
// kinds 2, 3, 4: the credential length, then the data as opaque bytes bounded
// by that length (so the length travels twice); any other kind: one int as an
// array element (length word, then the int); last the options word, always 2
// when this side encodes, read only from header version 6 on.
//
// The credential is a secret: no routine writes it into a log line, a trace
// or an error text.
#pragma once

#include <cstdint>

#include <rpc/xdr.h>

#include "base/wire/msg_header.h"

// Kinds of credential carried by a block.
#define VQD_AUTH_DEFAULT 0
#define VQD_AUTH_IDENT 1
#define VQD_AUTH_DATA 2
#define VQD_AUTH_IDGATE 3
#define VQD_AUTH_TICKET 4

#define VQD_AUTH_NAMELEN 40

// Options word this side sends; -1 in a block decoded from a peer whose
// header version is below VQD_AUTH_OPTIONS_VERSION.
#define VQD_AUTH_OPTIONS 2
#define VQD_AUTH_OPTIONS_VERSION 6

// Credential of kinds 2, 3 and 4.
struct vqdAuthToken {
    int32_t len;  // bytes of data (a terminating NUL behind them is not counted)
    char *data;   // owned by the block, released by its owner
};

struct vqdAuth {
    int32_t uid;                      // numeric user id; 0 is root
    int32_t gid;
    char userName[VQD_AUTH_NAMELEN];  // terminated; may be "DOMAIN\user"
    int32_t kind;                     // VQD_AUTH_*
    union {
        vqdAuthToken authToken;       // kinds 2, 3, 4
        int32_t filler;               // any other kind
    } k;
    int32_t options;                  // 2 when this system encodes a block
};

// Encodes, decodes or frees the block by the stream's direction; only the
// header's version byte is read. TRUE or FALSE.
// Decoding: a user name of 40 bytes (no room for its terminator) is refused;
// a credential length that is negative, above VQD_MAX_BODY_LEN or beyond what
// the stream still holds is refused before anything is allocated; the data
// is stored with a terminating NUL that `len` does not count. A failed decode
// may leave data in the block: free it with the free direction.
// Freeing releases the credential data and nulls the pointer.
bool_t xdr_vqdAuth(XDR *xdrs, vqdAuth *auth, VQDHeader *hdr);

// Buffer bytes a request builder reserves for the block (never less than its
// encoded size); 0 for a null block.
int xdr_vqdAuthSize(const vqdAuth *auth);
