// MD5 message digest (RFC 1321), used for the integrity digest of job
// submission and restart requests. The three routines behave exactly as the
// RFC's reference implementation.
#pragma once

#include <cstdint>

struct md5Context {
    uint32_t state[4];         // digest state words A, B, C, D
    uint32_t count[2];         // number of input bits, low word first (modulo 2^64)
    unsigned char buffer[64];  // input not yet processed
};

// Starts a digest: count zero, state at the RFC's initial values.
void MD5Init(md5Context *ctx);
// Adds `len` bytes of `input` to the digest.
void MD5Update(md5Context *ctx, const unsigned char *input, uint32_t len);
// Pads, writes the 16-byte digest and clears the whole context to zero; the
// context must be initialised again before reuse.
void MD5Final(unsigned char digest[16], md5Context *ctx);
