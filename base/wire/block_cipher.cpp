// DES and AES blocks and the AES modes, over libcrypto's cores.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include "base/wire/block_cipher.h"

#include <openssl/aes.h>
#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <cstdlib>
#include <cstring>

namespace {

struct DesState {
    DES_key_schedule schedule;
    int encrypt = 1;
};
DesState desState;

static_assert(sizeof(((AES_KEY *)nullptr)->rd_key) <= sizeof(((aes_ctx *)nullptr)->ek));

int setupKey(uint32_t *rk, const unsigned char *key, int keybits, bool encrypt) {
    if (keybits != 128 && keybits != 192 && keybits != 256) return 0;
    AES_KEY k;
    if ((encrypt ? AES_set_encrypt_key(key, keybits, &k) : AES_set_decrypt_key(key, keybits, &k)) != 0)
        return 0;
    memcpy(rk, k.rd_key, sizeof k.rd_key);
    int rounds = k.rounds;
    OPENSSL_cleanse(&k, sizeof k);
    return rounds;
}

void withKey(const uint32_t *rk, int nrounds, const unsigned char *in, unsigned char *out, bool encrypt) {
    AES_KEY k;
    memcpy(k.rd_key, rk, sizeof k.rd_key);
    k.rounds = nrounds;
    if (encrypt)
        AES_encrypt(in, out, &k);
    else
        AES_decrypt(in, out, &k);
    OPENSSL_cleanse(&k, sizeof k);
}

}  // namespace

void my_deskey(const unsigned char key[8], int mode) {
    DES_cblock k;
    memcpy(k, key, 8);
    DES_set_key_unchecked(&k, &desState.schedule);
    desState.encrypt = mode == 1;
    OPENSSL_cleanse(k, sizeof k);
}

void my_descrypt(const unsigned char in[8], unsigned char out[8]) {
    DES_cblock i, o;
    memcpy(i, in, 8);
    DES_ecb_encrypt(&i, &o, &desState.schedule, desState.encrypt ? DES_ENCRYPT : DES_DECRYPT);
    memcpy(out, o, 8);
    OPENSSL_cleanse(i, sizeof i);
    OPENSSL_cleanse(o, sizeof o);
}

void des_clearkey(void) { OPENSSL_cleanse(&desState.schedule, sizeof desState.schedule); }

int rijndaelSetupEncrypt(uint32_t *rk, const unsigned char *key, int keybits) {
    return setupKey(rk, key, keybits, true);
}

int rijndaelSetupDecrypt(uint32_t *rk, const unsigned char *key, int keybits) {
    return setupKey(rk, key, keybits, false);
}

void rijndaelEncrypt(const uint32_t *rk, int nrounds, const unsigned char in[16], unsigned char out[16]) {
    withKey(rk, nrounds, in, out, true);
}

void rijndaelDecrypt(const uint32_t *rk, int nrounds, const unsigned char in[16], unsigned char out[16]) {
    withKey(rk, nrounds, in, out, false);
}

int aes_set_key(aes_ctx *ctx, const unsigned char *key, int keybits) {
    if (keybits != 128) return -1;
    ctx->nrounds = rijndaelSetupEncrypt(ctx->ek, key, keybits);
    rijndaelSetupDecrypt(ctx->dk, key, keybits);
    return 0;
}

void aes_encrypt(aes_ctx *ctx, const unsigned char in[16], unsigned char out[16]) {
    rijndaelEncrypt(ctx->ek, ctx->nrounds, in, out);
}

void aes_decrypt(aes_ctx *ctx, const unsigned char in[16], unsigned char out[16]) {
    rijndaelDecrypt(ctx->dk, ctx->nrounds, in, out);
}

int aes_mode_set_key(aes_ctx *ctx, const unsigned char *key, int keybits, int mode,
                     const unsigned char iv[16]) {
    ctx->mode = static_cast<unsigned char>(mode);
    memcpy(ctx->iv, iv, 16);
    return aes_set_key(ctx, key, keybits);
}

void aes_mode_encrypt(aes_ctx *ctx, const unsigned char in[16], unsigned char out[16]) {
    switch (ctx->mode) {
        case AES_MODE_ECB:
            aes_encrypt(ctx, in, out);
            break;
        case AES_MODE_CBC:
            for (int i = 0; i < 16; ++i) ctx->iv[i] ^= in[i];
            aes_encrypt(ctx, ctx->iv, out);
            memcpy(ctx->iv, out, 16);
            break;
        case AES_MODE_OFB:
            aes_encrypt(ctx, ctx->iv, ctx->iv);
            for (int i = 0; i < 16; ++i) out[i] = in[i] ^ ctx->iv[i];
            break;
        default:
            break;
    }
}

void aes_mode_decrypt(aes_ctx *ctx, const unsigned char in[16], unsigned char out[16]) {
    unsigned char saved[16];
    switch (ctx->mode) {
        case AES_MODE_ECB:
            aes_decrypt(ctx, in, out);
            break;
        case AES_MODE_CBC:
            memcpy(saved, in, 16);
            aes_decrypt(ctx, in, out);
            for (int i = 0; i < 16; ++i) out[i] ^= ctx->iv[i];
            memcpy(ctx->iv, saved, 16);
            break;
        case AES_MODE_OFB:
            aes_mode_encrypt(ctx, in, out);
            break;
        default:
            break;
    }
}

void aes_clear(aes_ctx *ctx) { OPENSSL_cleanse(ctx, sizeof *ctx); }

int randbytes(unsigned char *buf, int n) {
    if (n <= 0) return n < 0 ? 0 : n;
    if (RAND_bytes(buf, n) != 1) {
        // The kernel's generator when libcrypto's cannot be seeded.
        int done = 0;
        while (done < n) {
            ssize_t got = getrandom(buf + done, static_cast<size_t>(n - done), 0);
            if (got <= 0) break;
            done += static_cast<int>(got);
        }
    }
    return n;
}

int aes_cbc_encrypt(const unsigned char *data, int len, unsigned char **out, int *outLen,
                    const unsigned char key[16]) {
    if (len < 0) len = 0;
    int full = len / 16;
    int size = 16 + 16 * (full + 1);
    unsigned char *buf = static_cast<unsigned char *>(malloc(static_cast<size_t>(size)));
    if (buf == nullptr) return -1;
    randbytes(buf, 16);
    aes_ctx ctx;
    aes_mode_set_key(&ctx, key, 128, AES_MODE_CBC, buf);
    for (int b = 0; b < full; ++b) aes_mode_encrypt(&ctx, data + 16 * b, buf + 16 + 16 * b);
    unsigned char last[16];
    int r = len % 16;
    if (r) memcpy(last, data + 16 * full, static_cast<size_t>(r));
    memset(last + r, 16 - r, static_cast<size_t>(16 - r));
    aes_mode_encrypt(&ctx, last, buf + 16 + 16 * full);
    OPENSSL_cleanse(last, sizeof last);
    aes_clear(&ctx);
    *out = buf;
    *outLen = size;
    return 0;
}

int aes_cbc_decrypt(const unsigned char *data, int len, unsigned char **out, int *outLen,
                    const unsigned char key[16]) {
    if (len <= 0 || len % 16 != 0) return -2;
    unsigned char *buf = static_cast<unsigned char *>(malloc(static_cast<size_t>(len - 16 + 1)));
    if (buf == nullptr) return -1;
    aes_ctx ctx;
    aes_mode_set_key(&ctx, key, 128, AES_MODE_CBC, data);
    for (int off = 16; off < len; off += 16) aes_mode_decrypt(&ctx, data + off, buf + off - 16);
    aes_clear(&ctx);
    int plain = 0;
    if (len > 16) {
        int p = buf[len - 17];
        if (p < 1 || p > 16) {
            OPENSSL_cleanse(buf, static_cast<size_t>(len - 16));
            free(buf);
            return -2;
        }
        plain = len - 16 - p;
    }
    *out = buf;
    *outLen = plain;
    return 0;
}
