// The credential of the security contexts: what the security plug-in issues
// after a successful logon, opaque bytes and their length. The caller that
// fetched it keeps it and gives it back to the context of a later logon, so
// that no password is needed. Its bytes are never printed, logged or
// interpreted; releasing wipes them.
#pragma once

#include <cstdint>

#include "grid/transport/sec_plugin.h"

struct sec_cred {
    void *cred;   // the bytes, allocated by the plug-in; null when empty
    int32_t len;  // their number
};

// Replaces *cred (its old bytes are released) with the context's credential
// (sec_get_cred). The result code of sec_get_cred, or 8 for a null
// argument; on any failure *cred is left empty. A credential of negative
// length is released and answered with 8.
int sec_cred_get(sec_ctx *ctx, sec_cred *cred);

// Gives the credential to a context before its logon starts (sec_set_cred);
// 18 tells that it expired. 8 for a null argument.
int sec_cred_set(sec_ctx *ctx, const sec_cred *cred);

// Wipes and frees the bytes and leaves the record empty. Nothing for null.
void sec_cred_release(sec_cred *cred);
