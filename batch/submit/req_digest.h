// The integrity digest that a submission request carries inside extsched
// when the site turns on VQB_COMM_INTEGRITY_CHECK: an MD5 over the request's
// main texts, the sender's authentication block, the submission time and a
// 16-byte seed that the checking side shares. The seed is a site secret,
// read from the file that VQB_COMM_INTEGRITY_SEED_FILE names in the main
// configuration file: a regular file that only its owner (the running user
// or root) may read, holding the seed as 32 hexadecimal digits or as 16
// bytes.
#pragma once

#include "base/wire/auth_block.h"
#include "base/wire/xdr_prim.h"
#include "batch/jobmsg/msg_submit.h"

// Saves the request's extsched in *saved and points extsched at the
// composite text "<n>|<extsched>|32|<digest>|<n>|<time>" (the caller
// releases it and puts *saved back after encoding). 0, or -1 with vqberrno
// set (55 no memory, 52 no usable seed) and extsched untouched.
int addSubmitReqDigest(submitReq *sreq, const vqdAuth *auth, char **saved);

// The digested texts of the request, back to back. 0, or -1 (vqberrno 55).
int md5SubmitReqData(const submitReq *sreq, lenData *out);

// The digested text of the authentication block. 0, or -1 (vqberrno 55).
int md5sfAuthData(const vqdAuth *auth, lenData *out);

// The 32 lowercase hexadecimal digits (and a NUL) of the digest of the
// request text, the block, the time and the seed. 0, or -1.
int genDigest(const lenData *reqText, const vqdAuth *auth, int submitTime, char digest[33]);

// The composite extsched text (caller frees), or null (vqberrno 55).
char *getNewExtsched(const char *extsched, const char *digest, int submitTime);

// Loads the 16-byte seed from `path`. 0, or -1 with a reason in *why.
int loadDigestSeed_(const char *path, unsigned char seed[16], const char **why);
