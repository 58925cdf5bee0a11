// Password text forms over the DES and AES blocks.
#include "base/wire/pass_cipher.h"

#include <openssl/crypto.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/conf/env_startup.h"
#include "base/conf/env_file.h"
#include "base/runtime/os_shim.h"
#include "base/runtime/twobyte.h"
#include "base/wire/block_cipher.h"

namespace {

// Both text forms fill their last block with this byte, and plainResult cuts the decrypted text at
// the first one it meets. printable refuses codes below 32, so a text that passed it can't contain
// the fill byte itself.
constexpr unsigned char kFill = 28;
constexpr char kDesBase = 33;
constexpr char kAesBase = 49;

struct CipherState {
    // Every encrypt and decrypt path tests this first and answers null while it is false, so the
    // zeroed keys below are never used for a text.
    bool haveSettings = false;
    unsigned char desKey[8] = {};
    unsigned char aesKey[16] = {};
    unsigned char aesIv[16] = {};
    // Starts as a copy of aesKey and is replaced by updateKeyVQD; the new value then stays in
    // force for later calls of the AES128VQD pair, not just for the call that set it.
    unsigned char runKey[16] = {};
    int aesSwitch = 0;
};
CipherState cs;

// A byte buffer wiped when it goes. It has room for one byte more than it
// holds, so that the terminator plainResult adds never moves the bytes: a
// move would free the old buffer unwiped.
struct Secret {
    std::vector<unsigned char> b;
    explicit Secret(size_t n) {
        b.reserve(n + 1);
        b.resize(n);
    }
    // Runs on every return path, early failures included, and covers the terminator plainResult
    // added. OPENSSL_cleanse is used because a plain memset on memory about to be freed may be
    // optimised away. The buffer is empty when aesEncrypt gets an empty text.
    ~Secret() {
        if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
    }
};

bool printable(const char *s) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        if (*p < 32 || *p > 127) return false;
    return true;
}

// Writes two characters per byte, low half first, and returns null when malloc fails. With base 33
// the byte 0x1C gives 33+12 = '-' and then 33+1 = '"'; with base 49 it gives '=' and '2'.
char *toText(const unsigned char *bytes, size_t n, char base) {
    char *out = static_cast<char *>(malloc(2 * n + 1));
    if (out == nullptr) return nullptr;
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<char>(base + (bytes[i] & 15));
        out[2 * i + 1] = static_cast<char>(base + (bytes[i] >> 4));
    }
    out[2 * n] = '\0';
    return out;
}

// Reverses toText for the same base. n counts the bytes produced, so text must hold 2 * n
// characters; the callers make sure of that by checking the length first. With base 49, '=' and
// '2' give 12 | 1 << 4 = 28.
void fromText(const char *text, size_t n, char base, unsigned char *bytes) {
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(((text[2 * i + 1] - base) << 4) | (text[2 * i] - base));
}

// The plain bytes cut at the first fill byte, as a malloc'ed text.
char *plainResult(Secret &plain, bool twoByteAware) {
    // When the plain text filled its last block exactly there is no fill byte to cut at, and this
    // zero is what ends the string.
    plain.b.push_back(0);  // within the room Secret reserved
    char *s = reinterpret_cast<char *>(plain.b.data());
    char *cut = twoByteAware ? twc_strchr(s, kFill) : strchr(s, kFill);
    if (cut) *cut = '\0';
    return strdup(s);
}

char *desEncrypt(const char *plain) {
    if (!cs.haveSettings) return nullptr;
    size_t len = strlen(plain);
    // Always leaves at least one fill byte: 7 characters take one block, 8 take two (32 characters
    // of text), and an empty text takes one block made of fill alone.
    size_t blocks = len / 8 + 1;
    Secret buf(blocks * 8);
    if (len > 0) memcpy(buf.b.data(), plain, len);
    memset(buf.b.data() + len, kFill, blocks * 8 - len);
    // The key is held inside the DES module and not passed to my_descrypt, so set, crypt and clear
    // must stay in this order. The second argument picks the direction: 1 here, 0 in
    // decryptPassVQD.
    my_deskey(cs.desKey, 1);
    for (size_t i = 0; i < blocks; ++i) my_descrypt(buf.b.data() + 8 * i, buf.b.data() + 8 * i);
    des_clearkey();
    return toText(buf.b.data(), buf.b.size(), kDesBase);
}

char *aesEncrypt(const char *plain, const unsigned char *key) {
    if (!cs.haveSettings) return nullptr;
    size_t len = strlen(plain);
    // Rounds up without adding a block, unlike the DES form: 16 characters give one block with no
    // fill, 17 give two blocks with 15 fill bytes.
    size_t blocks = (len + 15) / 16;
    Secret buf(blocks * 16);
    if (len == 0) return strdup("");
    memcpy(buf.b.data(), plain, len);
    memset(buf.b.data() + len, kFill, blocks * 16 - len);
    aes_ctx ctx;
    if (aes_mode_set_key(&ctx, key, 128, AES_MODE_CBC, cs.aesIv) < 0) return nullptr;
    // In CBC mode each block depends on the one before it, so the blocks must go through the same
    // context in ascending order. The work is done in place.
    for (size_t i = 0; i < blocks; ++i) aes_mode_encrypt(&ctx, buf.b.data() + 16 * i, buf.b.data() + 16 * i);
    aes_clear(&ctx);
    return toText(buf.b.data(), buf.b.size(), kAesBase);
}

char *aesDecrypt(const char *text, const unsigned char *key, bool twoByteAware) {
    if (!cs.haveSettings || text == nullptr) return nullptr;
    size_t len = strlen(text);
    // One 16-byte block is 32 characters of text, so any other length can't have come from
    // aesEncrypt; 64 characters decode to 32 bytes, which is two blocks.
    if (len == 0 || len % 32 != 0) return nullptr;
    Secret buf(len / 2);
    fromText(text, len / 2, kAesBase, buf.b.data());
    aes_ctx ctx;
    if (aes_mode_set_key(&ctx, key, 128, AES_MODE_CBC, cs.aesIv) < 0) return nullptr;
    for (size_t i = 0; i < len / 32; ++i)
        aes_mode_decrypt(&ctx, buf.b.data() + 16 * i, buf.b.data() + 16 * i);
    aes_clear(&ctx);
    return plainResult(buf, twoByteAware);
}

}  // namespace

void cipherSetSettings(const unsigned char desKey[8], const unsigned char aesKey[16],
                       const unsigned char aesIv[16]) {
    memcpy(cs.desKey, desKey, sizeof cs.desKey);
    memcpy(cs.aesKey, aesKey, sizeof cs.aesKey);
    memcpy(cs.aesIv, aesIv, sizeof cs.aesIv);
    memcpy(cs.runKey, aesKey, sizeof cs.runKey);
    cs.haveSettings = true;
}

void cipherClearSettings(void) {
    // The wipe below covers the whole record, so the switch, which readAesConf sets and which
    // isn't a secret, is saved and put back.
    int sw = cs.aesSwitch;
    OPENSSL_cleanse(&cs, sizeof cs);
    cs.haveSettings = false;
    cs.aesSwitch = sw;
}

char *encryptPassVQD(const char *plain) {
    if (plain == nullptr || !printable(plain)) return nullptr;
    return desEncrypt(plain);
}

// Goes straight to desEncrypt without the printable test; a null gives the same 16 characters as
// an empty text.
char *encryptPassSAS(const char *plain) { return desEncrypt(plain ? plain : ""); }

char *decryptPassVQD(const char *text) {
    if (!cs.haveSettings || text == nullptr) return nullptr;
    size_t len = strlen(text);
    if (len == 0 || len % 16 != 0) return nullptr;
    Secret buf(len / 2);
    fromText(text, len / 2, kDesBase, buf.b.data());
    my_deskey(cs.desKey, 0);
    for (size_t i = 0; i < len / 16; ++i) my_descrypt(buf.b.data() + 8 * i, buf.b.data() + 8 * i);
    des_clearkey();
    return plainResult(buf, true);
}

char *encryptPassAES128(const char *plain) {
    if (plain == nullptr || !printable(plain)) return nullptr;
    return aesEncrypt(plain, cs.aesKey);
}

char *decryptPassAES128(const char *text) { return aesDecrypt(text, cs.aesKey, false); }

char *encryptPassAES128VQD(const char *plain) {
    if (plain == nullptr || !printable(plain)) return nullptr;
    return aesEncrypt(plain, cs.runKey);
}

char *decryptPassAES128VQD(const char *text) { return aesDecrypt(text, cs.runKey, true); }

void updateKeyVQD(const char *key) {
    if (key == nullptr) return;
    size_t len = strlen(key);
    unsigned char k[16] = {};
    // A short key is repeated: "abc" becomes "abcabcabcabcabca". The test for a length above zero
    // also keeps j % len from dividing by zero.
    if (len > 0 && len < 16) {
        for (size_t j = 0; j < 16; ++j) k[j] = static_cast<unsigned char>(key[j % len]);
    } else if (len >= 16) {
        for (size_t j = 0; j < 16; ++j) {
            int sum = 0, count = 0;
            // Since len is at least 16, every position has at least one character and count is
            // never zero. For the 17 characters "abcdefghijklmnopq", position 0 averages 'a' (97)
            // and 'q' (113) to 105, while the other positions keep their single character.
            for (size_t i = j; i < len; i += 16, ++count) sum += static_cast<signed char>(key[i]);
            k[j] = static_cast<unsigned char>(sum / count);
        }
    }
    memcpy(cs.runKey, k, sizeof k);
    OPENSSL_cleanse(k, sizeof k);
}

const unsigned char *getKeyVQD(void) { return cs.runKey; }

char *encryptByKey_(const char *key, const char *plain) {
    if (cs.aesSwitch) return encryptPassAES128(plain);
    // The run-time key is replaced before the text is handled and stays replaced afterwards, so a
    // later encryptPassAES128VQD uses this key too. A null key keeps the previous one.
    updateKeyVQD(key);
    return encryptPassAES128VQD(plain);
}

char *decryptByKey_(const char *key, const char *text) {
    if (cs.aesSwitch) return decryptPassAES128(text);
    updateKeyVQD(key);
    return decryptPassAES128VQD(text);
}

int readAesConf(const char *directory) {
    confParamEnt table[] = {{"VQD_ENABLE_RUK", nullptr},
                            {"VQD_EXEC_PASSWORD_CIPHER", nullptr},
                            {"RUK_EXEC_PASSWORD_CIPHER", nullptr},
                            {nullptr, nullptr}};
    if (initenv_(table, directory) < 0) return -1;
    // The environment takes precedence over the file, except in a
    // privileged run, which takes its settings from the file alone.
    for (confParamEnt *e = table; e->paramName; ++e) {
        const char *env = osInvokerEnv_(e->paramName);
        if (env == nullptr) continue;
        free(e->paramValue);
        // Stored as a heap copy so that the loop at the end can free values from the file and from
        // the environment alike.
        e->paramValue = strdup(env);
    }
    bool ruk = table[0].paramValue && strcasecmp(table[0].paramValue, "y") == 0;
    // Only the cipher setting of the selected form counts: with VQD_ENABLE_RUK at "y",
    // VQD_EXEC_PASSWORD_CIPHER is ignored, and otherwise RUK_EXEC_PASSWORD_CIPHER is.
    const char *cipher = ruk ? table[2].paramValue : table[1].paramValue;
    if (cipher && strcasecmp(cipher, "aes128") == 0) cs.aesSwitch = 1;
    for (confParamEnt *e = table; e->paramName; ++e) free(e->paramValue);
    return 0;
}

int isEnableAes(void) { return cs.aesSwitch; }

void resetAesSwitch_(void) { cs.aesSwitch = 0; }
