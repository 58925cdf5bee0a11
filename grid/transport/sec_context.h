// Security contexts and the security operations: creates and ends contexts on
// a loaded plug-in (grid/transport/sec_plugin.h) and forwards each operation
// to the plug-in's slot after checking the arguments (8) and that the slot is
// offered (4). Results are the framework's codes or the plug-in's own, passed
// through unchanged. Nothing here prints or logs: tokens, credentials and
// passwords are never written anywhere.
//
// Buffer ownership: input stays the caller's; every output (tokens, names,
// credentials, signatures, protected data) is the caller's to free with
// sec_free or free. encrypt and decrypt may answer with the very input
// pointer and length, meaning no protection applies; callers then neither
// free nor replace anything.
#pragma once

#include <cstddef>

#include "grid/transport/sec_plugin.h"

// Callback ids the callers put in their tables.
#define SEC_CB_USER 1   // user name, or a channel entry's first principal
#define SEC_CB_USER2 2  // a channel entry's second principal
#define SEC_CB_PASSWORD 3
#define SEC_CB_LIFETIME 4  // credential lifetime text, "480" by default

// Context creation on the default plug-in (2 when none) or on the plug-in
// registered under filename (1 for null, 21 when unknown); 8 for a null out
// argument; 7 out of memory; otherwise the plug-in's initialise result. The
// out argument is written only on success. The seccontext forms call no
// plug-in and need is_user (else 4).
int sec_client_initialize(sec_ctx **ctx, sec_callback *callbacks);
int sec_client_initialize2(sec_ctx **ctx, sec_callback *callbacks, const char *filename);
int sec_server_initialize(sec_ctx **ctx, sec_callback *callbacks);
int sec_server_initialize2(sec_ctx **ctx, sec_callback *callbacks, const char *filename);
int sec_seccontext_initialize(sec_ctx **ctx, sec_callback *callbacks);
int sec_seccontext_initialize2(sec_ctx **ctx, sec_callback *callbacks, const char *filename);

// Ends a context through the plug-in; on 0 frees it and clears *ctx, on any
// other code leaves it alive. 8 for a null address or context.
int sec_client_finalize(sec_ctx **ctx);
int sec_server_finalize(sec_ctx **ctx);

int sec_client_start(sec_ctx *ctx, void **out, int *outlen);
int sec_client_step(sec_ctx *ctx, void *in, int inlen, void **out, int *outlen);
int sec_server_start(sec_ctx *ctx, void *in, int inlen, void **out, int *outlen);
int sec_server_step(sec_ctx *ctx, void *in, int inlen, void **out, int *outlen);
int sec_local_username(sec_ctx *ctx, char **out);
int sec_remote_username(sec_ctx *ctx, char **out);
int sec_encrypt(sec_ctx *ctx, void *data, int len, void **out, int *outlen);
int sec_decrypt(sec_ctx *ctx, void *data, int len, void **out, int *outlen);
int sec_sign(sec_ctx *ctx, void *data, int len, void **sig, int *siglen);
int sec_verify(sec_ctx *ctx, void *data, int len, void *sig, int siglen);
int sec_get_cred(sec_ctx *ctx, void **cred, int *len);
int sec_set_cred(sec_ctx *ctx, void *cred, int len);
int sec_save_cred(sec_ctx *ctx);
int sec_read_cred(sec_ctx *ctx);
int sec_remove_cred(sec_ctx *ctx);
int sec_clear_cred(sec_ctx *ctx);
int sec_failreason(sec_ctx *ctx, int *reason);
int sec_get_users(sec_ctx *ctx, void *a, int n, void *b, void *c);
int sec_is_user(sec_ctx *ctx, void *a);

// 0 when the plug-in offers both encrypt and decrypt (sign and verify), 1
// otherwise, 8 for a null context.
int sec_crypt_isimpl(sec_ctx *ctx);
int sec_sign_isimpl(sec_ctx *ctx);

// Frees *p and clears it when both are set.
void sec_free(void **p);
void *sec_malloc(size_t size);
