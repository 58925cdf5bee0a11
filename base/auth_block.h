// The authentication block that follows the message header of every
// authenticated request: who the caller is and, by kind, a credential.
#pragma once

#include <cstdint>

// Kinds of credential carried by a block.
#define VQD_AUTH_DEFAULT 0
#define VQD_AUTH_IDENT 1
#define VQD_AUTH_DATA 2
#define VQD_AUTH_IDGATE 3
#define VQD_AUTH_TICKET 4

#define VQD_AUTH_NAMELEN 40

struct vqdAuth {
    int32_t uid;                     // numeric user id; 0 is root
    int32_t gid;
    char userName[VQD_AUTH_NAMELEN]; // terminated; may be "DOMAIN\user"
    int32_t kind;                    // VQD_AUTH_*
    union {
        struct {
            int32_t len;             // kinds 2, 3, 4: bytes of data
            char *data;              // owned by the block, released by its owner
        } authToken;
        int32_t filler;              // any other kind
    } k;
    int32_t options;                 // 2 when this system encodes a block
};
