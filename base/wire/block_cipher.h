// The block ciphers under the password text forms: DES (FIPS 46-3) one 8-byte
// block at a time with a library-held key schedule, and AES (FIPS 197) with
// caller-held contexts in ECB, CBC or OFB mode. The cores are libcrypto's.
#pragma once

#include <cstdint>

// ---- DES ----

// Builds and installs the key schedule: for encryption when mode is 1, for
// decryption for any other mode.
void my_deskey(const unsigned char key[8], int mode);
// Transforms one block with the installed schedule; in and out may be the
// same 8 bytes.
void my_descrypt(const unsigned char in[8], unsigned char out[8]);
// Wipes the installed schedule.
void des_clearkey(void);

// ---- AES ----

#define AES_MODE_ECB 0
#define AES_MODE_CBC 1
#define AES_MODE_OFB 2

struct aes_ctx {
    uint32_t ek[64];       // encryption round keys
    uint32_t dk[64];       // decryption round keys
    int nrounds;           // 10 for a 128-bit key
    unsigned char iv[16];  // chaining block of CBC and OFB
    unsigned char mode;    // AES_MODE_*
};

// Fill the encryption or decryption schedule of a 128, 192 or 256-bit key;
// the number of rounds (10, 12, 14), or 0 for any other size.
int rijndaelSetupEncrypt(uint32_t *rk, const unsigned char *key, int keybits);
int rijndaelSetupDecrypt(uint32_t *rk, const unsigned char *key, int keybits);
// One block with a schedule made above.
void rijndaelEncrypt(const uint32_t *rk, int nrounds, const unsigned char in[16], unsigned char out[16]);
void rijndaelDecrypt(const uint32_t *rk, int nrounds, const unsigned char in[16], unsigned char out[16]);

// Sets both schedules of a 128-bit key; 0, or -1 for any other size.
int aes_set_key(aes_ctx *ctx, const unsigned char *key, int keybits);
void aes_encrypt(aes_ctx *ctx, const unsigned char in[16], unsigned char out[16]);
void aes_decrypt(aes_ctx *ctx, const unsigned char in[16], unsigned char out[16]);
// Stores mode and vector, then aes_set_key's result.
int aes_mode_set_key(aes_ctx *ctx, const unsigned char *key, int keybits, int mode,
                     const unsigned char iv[16]);
// One block in the context's mode (any other mode does nothing).
void aes_mode_encrypt(aes_ctx *ctx, const unsigned char in[16], unsigned char out[16]);
void aes_mode_decrypt(aes_ctx *ctx, const unsigned char in[16], unsigned char out[16]);
// Wipes a context's keys and vector.
void aes_clear(aes_ctx *ctx);

// Buffer encryption in CBC mode with a fresh random vector: *out (malloc'ed,
// caller frees) holds the vector and 16 * (len / 16 + 1) bytes of cipher text
// (the last block filled with its fill count). 0, or -1 when memory runs out.
int aes_cbc_encrypt(const unsigned char *data, int len, unsigned char **out, int *outLen,
                    const unsigned char key[16]);
// The reverse: 0 with *out (malloc'ed, not terminated) and its length; -2 for
// a length that is 0 or not a multiple of 16, or a bad final fill byte; -1
// when memory runs out.
int aes_cbc_decrypt(const unsigned char *data, int len, unsigned char **out, int *outLen,
                    const unsigned char key[16]);

// Fills buf with n bytes from the system's cryptographic generator; returns n.
int randbytes(unsigned char *buf, int n);
