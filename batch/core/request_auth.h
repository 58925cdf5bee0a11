// Authentication of batch requests: fills the authentication block that
// travels between a request's header and its body.
//
// Information queries carry the caller's identity alone
// (authWithoutIdgate_). Requests that change something carry the full block
// (authTicketTokens_): the server the request is meant for is named to the
// site's external authentication program through VQD_IDGATE_SERVER,
// VQD_IDGATE_CLIENT and VQD_IDGATE_CLUSTERNAME, or, when a trusted caller has
// set one, the internal key is sent instead.
//
// The credential and the internal key are secrets: no routine here writes
// them into a log line or an error text.
#pragma once

#include "base/wire/auth_block.h"
#include "base/wire/xdr_prim.h"

// Server names given to the external authentication program.
#define VQB_IDGATE_NBD_SERVER "noded"
#define VQB_IDGATE_HBD_SERVER "hubd@"  // followed by the local cluster's name

// User id, group id (the real ids), the product user name, kind 0.
// 0, or -1 with vqberrno 53 when the user name cannot be had.
int authWithoutIdgate_(vqdAuth *auth);

// The full block for a request to `host`'s batch daemon (server "noded"),
// or, with host null, to the master batch daemon (server "hubd@<local
// cluster>"). tokens, when given, is cleared (length 0, no data).
// Without an internal key the block is filled by getAuth_ (kind from
// VQD_AUTH; the idgate kind carries the program's output as credential,
// which the caller frees). With an internal key: the user name, kind 4 and a
// copy of the key with its terminating byte; user and group ids stay as the
// caller set them.
// 0, or -1 with vqberrno 53 (no cluster name; getAuth_ failed), as
// getMasterName set it (no master), 52 (internal key: no user name; vqerrno
// 29) or 55 (no memory for the key copy).
int authTicketTokens_(vqdAuth *auth, lenData *tokens, const char *host);

// Replaces the internal key by a copy of `key` (none when the copy cannot be
// made); null changes nothing.
void _setInternalKey(const char *key);

// Forgets the internal key. For tests.
void resetRequestAuth_(void);
