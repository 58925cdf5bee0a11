// Password text forms, the DES and AES blocks, buffer encryption and the
// host values.
#include "base/wire/pass_cipher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/runtime/sysconf_dir.h"
#include "base/runtime/vq_errno.h"
#include "base/wire/block_cipher.h"
#include "base/wire/host_key_values.h"
#include "tests/support/memory_scan.h"
#include "tests/support/test_support.h"

namespace {

using Text = std::unique_ptr<char, decltype(&free)>;
// Takes ownership of a text the library allocated with malloc. A null result is fine, since
// unique_ptr does not call free for it.
Text T(char *p) { return Text(p, &free); }

// Writes the high half of each byte first, so the result can be compared with ciphers printed as
// hex.
std::string hex(const unsigned char *b, size_t n) {
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) s += {d[b[i] >> 4], d[b[i] & 15]};
    return s;
}

class PassCipher : public ::testing::Test {
protected:
    // Installs fixed keys and forgets the remembered AES switch, so that no test depends on the
    // one before. It also puts the run-time key back to the AES key, which AesTextForms uses by
    // calling it in its loop.
    void SetUp() override {
        const unsigned char des[8] = {1, 35, 69, 103, 137, 171, 205, 239};
        unsigned char aes[16], iv[16];
        for (int i = 0; i < 16; ++i)
            aes[i] = static_cast<unsigned char>(i * 7 + 3), iv[i] = static_cast<unsigned char>(255 - i);
        cipherSetSettings(des, aes, iv);
        resetAesSwitch_();
    }
    void TearDown() override { cipherClearSettings(); }
};

TEST(BlockCipher, KnownAnswers) {
    const unsigned char desKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    const unsigned char desIn[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    unsigned char out[16];
    // The DES key schedule is kept between calls, because my_descrypt takes no key: 1 prepares for
    // encryption and 0 for decryption. Whoever changes direction must set the key again first.
    my_deskey(desKey, 1);
    my_descrypt(desIn, out);
    EXPECT_EQ(hex(out, 8), "85e813540f0ab405");
    my_deskey(desKey, 0);
    // Input and output are the same buffer, so the block functions must read the whole block
    // before they write; the AES decryption below is used in the same way.
    my_descrypt(out, out);
    EXPECT_EQ(hex(out, 8), "0123456789abcdef");

    unsigned char key[16], in[16];
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<unsigned char>(i), in[i] = static_cast<unsigned char>(i * 0x11);
    aes_ctx ctx;
    unsigned char zero[16] = {};
    ASSERT_EQ(aes_mode_set_key(&ctx, key, 128, AES_MODE_ECB, zero), 0);
    EXPECT_EQ(ctx.nrounds, 10);
    aes_mode_encrypt(&ctx, in, out);
    EXPECT_EQ(hex(out, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
    aes_mode_decrypt(&ctx, out, out);
    EXPECT_EQ(hex(out, 16), hex(in, 16));
    // Key lengths other than the supported ones are refused with -1; 192 bits is one of them here.
    EXPECT_EQ(aes_set_key(&ctx, key, 192), -1);

    uint32_t rk[64];
    EXPECT_EQ(rijndaelSetupEncrypt(rk, key, 256), 14);
    EXPECT_EQ(rijndaelSetupEncrypt(rk, key, 100), 0);
}

TEST(BlockCipher, ChainingModesInvert) {
    unsigned char key[16] = {9}, iv[16] = {7}, plain[48], enc[48], dec[48];
    for (int i = 0; i < 48; ++i) plain[i] = static_cast<unsigned char>(i);
    for (int mode : {AES_MODE_CBC, AES_MODE_OFB}) {
        // A context carries the chaining state from block to block, so each direction needs its
        // own, started from the same vector, and must process the blocks in order.
        aes_ctx e, d;
        aes_mode_set_key(&e, key, 128, mode, iv);
        aes_mode_set_key(&d, key, 128, mode, iv);
        for (int b = 0; b < 3; ++b) aes_mode_encrypt(&e, plain + 16 * b, enc + 16 * b);
        for (int b = 0; b < 3; ++b) aes_mode_decrypt(&d, enc + 16 * b, dec + 16 * b);
        EXPECT_EQ(memcmp(plain, dec, 48), 0) << mode;
        EXPECT_NE(memcmp(enc, enc + 16, 16), 0) << mode;  // chained, not ECB
    }
}

// The output is a 16-byte random vector plus the data padded to the next full block, and a whole
// block of padding is added when the data already fills one. So 5 bytes give 16 + 16 = 32, while
// 16 bytes give 16 + 32 = 48.
TEST(BlockCipher, BufferMode) {
    unsigned char key[16] = {1, 2, 3};
    unsigned char data[32] = "thirty-one characters of data..";
    struct {
        int len, outLen;
    } cases[] = {{16, 48}, {0, 32}, {5, 32}, {31, 48}};
    for (const auto &c : cases) {
        unsigned char *enc = nullptr, *dec = nullptr;
        int encLen = 0, decLen = -1;
        ASSERT_EQ(aes_cbc_encrypt(data, c.len, &enc, &encLen, key), 0);
        EXPECT_EQ(encLen, c.outLen);
        ASSERT_EQ(aes_cbc_decrypt(enc, encLen, &dec, &decLen, key), 0);
        EXPECT_EQ(decLen, c.len);
        EXPECT_EQ(memcmp(dec, data, static_cast<size_t>(c.len)), 0);
        free(enc);
        free(dec);
    }
    unsigned char buf[48] = {}, *out = nullptr;
    int outLen = 0;
    // An input that is empty or not a multiple of 16 is refused with -2. Sixteen bytes are just
    // the vector with no data behind it, and decrypt to length 0.
    EXPECT_EQ(aes_cbc_decrypt(buf, 0, &out, &outLen, key), -2);
    EXPECT_EQ(aes_cbc_decrypt(buf, 40, &out, &outLen, key), -2);
    ASSERT_EQ(aes_cbc_decrypt(buf, 16, &out, &outLen, key), 0);
    EXPECT_EQ(outLen, 0);
    free(out);
    // Two encryptions of the same data differ in their random vectors.
    unsigned char *a, *b;
    int al, bl;
    aes_cbc_encrypt(data, 16, &a, &al, key);
    // The comparison covers the first 16 bytes, where the vector is stored.
    aes_cbc_encrypt(data, 16, &b, &bl, key);
    EXPECT_NE(memcmp(a, b, 16), 0);
    free(a);
    free(b);
}

// At least one fill byte is added before encrypting in 8-byte blocks, and each byte becomes two
// characters from the 16 between '!' and '0'. Seven characters thus fill one block and give 16,
// while eight need a second block and give 32.
TEST_F(PassCipher, DesTextForm) {
    struct {
        const char *plain;
        size_t len;
    } cases[] = {{"", 16}, {"12345678", 32}, {"pass word", 32}, {"seven77", 16}};
    for (const auto &c : cases) {
        Text enc = T(encryptPassVQD(c.plain));
        ASSERT_NE(enc, nullptr);
        EXPECT_EQ(strlen(enc.get()), c.len) << c.plain;
        for (const char *p = enc.get(); *p; ++p) EXPECT_TRUE(*p >= '!' && *p <= '0');
        Text dec = T(decryptPassVQD(enc.get()));
        ASSERT_NE(dec, nullptr);
        EXPECT_STREQ(dec.get(), c.plain);
    }
    // A text must be a whole number of 16-character blocks and at least one, so 15, 17 and 0
    // characters all give null.
    std::string sixteen(16, '!');
    EXPECT_EQ(decryptPassVQD(sixteen.substr(0, 15).c_str()), nullptr);
    EXPECT_EQ(decryptPassVQD((sixteen + "!").c_str()), nullptr);
    EXPECT_EQ(decryptPassVQD(""), nullptr);
}

// The length is rounded up to 16-byte blocks with two characters per byte: 1 and 16 characters
// give 32, 33 give 96. Unlike the DES form, a full block gets no extra one. Empty text encrypts to
// empty text, but decrypting empty text gives null.
TEST_F(PassCipher, AesTextForms) {
    EXPECT_STREQ(T(encryptPassAES128("")).get(), "");
    EXPECT_EQ(decryptPassAES128(""), nullptr);
    for (const char *plain : {"a", "exactly16chars!!", "a longer secret of 33 characters."}) {
        Text enc = T(encryptPassAES128(plain));
        ASSERT_NE(enc, nullptr);
        EXPECT_EQ(strlen(enc.get()), 32 * ((strlen(plain) + 15) / 16));
        for (const char *p = enc.get(); *p; ++p) EXPECT_TRUE(*p >= 49 && *p <= 64);
        EXPECT_STREQ(T(decryptPassAES128(enc.get())).get(), plain);
        Text run = T(encryptPassAES128VQD(plain));
        EXPECT_STREQ(run.get(), enc.get());  // run-time key starts as the AES key
        // Changes the run-time key only; the text in enc was made with the fixed AES key, so the
        // two forms must differ from here on.
        updateKeyVQD("other");
        EXPECT_STRNE(T(encryptPassAES128VQD(plain)).get(), enc.get());
        EXPECT_STREQ(T(decryptPassAES128VQD(T(encryptPassAES128VQD(plain)).get())).get(), plain);
        // Brings the run-time key back to the AES key; without it the comparison with enc would
        // fail for the next text.
        SetUp();
    }
    EXPECT_EQ(decryptPassAES128(std::string(31, '1').c_str()), nullptr);
}

// A decryption leaves its plain text only in the text it hands out: once the
// caller wiped that, no copy is left anywhere in the process, not even in a
// buffer the library gave back to the allocator. The texts are long enough
// that the handed-out copy does not take the place of a freed buffer.
#define VQ_SCAN_PLAIN \
    "Wq7-plain-text-for-the-memory-scan-Zx41!-0123456789-abcdefghijklmnopqrstuvwxyz-ABCDEFGHIJKLMNOPQRSTU"
TEST_F(PassCipher, DecryptionLeavesNoPlainTextBehind) {
    static const char kPlain[] = VQ_SCAN_PLAIN;
    // The DES form cuts at the first fill byte, so the handed-out text is
    // half the size of the block buffer.
    static const char kCutAtFill[] = VQ_SCAN_PLAIN "\x1c" VQ_SCAN_PLAIN;
    // The part of the text past the bytes an allocator writes into a freed block.
    const char *tail = kPlain + 16;
    // Each row pairs an encryption with the decryption under test. The DES row encrypts with
    // encryptPassSAS because its input contains the control character \x1c, and that function
    // accepts control characters.
    struct Case {
        const char *name;
        char *(*encrypt)(const char *);
        const char *input;
        char *(*decrypt)(const char *);
    } cases[] = {
        {"VQD", encryptPassSAS, kCutAtFill, decryptPassVQD},
        {"AES128", encryptPassAES128, kPlain, decryptPassAES128},
        {"AES128VQD", encryptPassAES128VQD, kPlain, decryptPassAES128VQD},
    };
    for (const Case &c : cases) {
        char *enc = c.encrypt(c.input);
        ASSERT_NE(enc, nullptr) << c.name;
        char *dec = c.decrypt(enc);
        ASSERT_NE(dec, nullptr) << c.name;
        // Compared through strcmp so that a failure message does not contain the text, which would
        // itself be a copy in memory.
        EXPECT_TRUE(strcmp(dec, kPlain) == 0) << c.name;
        // A plain memset right before free may be dropped by the compiler, and the scan would then
        // find the caller's own copy.
        explicit_bzero(dec, strlen(dec));
        free(dec);
        free(enc);
        EXPECT_EQ(vqtest::memoryCopies(tail, strlen(tail)), 0) << c.name;
    }
}
#undef VQ_SCAN_PLAIN

// Tab stands for the characters below the printable range and \x80 for those above ASCII.
// encryptPassSAS lets both through, and decryptPassVQD gives them back unchanged.
TEST_F(PassCipher, ControlCharactersRefused) {
    for (const char *bad : {"tab\there", "hi\x80"}) {
        EXPECT_EQ(encryptPassVQD(bad), nullptr);
        EXPECT_EQ(encryptPassAES128(bad), nullptr);
        EXPECT_EQ(encryptPassAES128VQD(bad), nullptr);
        Text sas = T(encryptPassSAS(bad));
        ASSERT_NE(sas, nullptr);
        EXPECT_STREQ(T(decryptPassVQD(sas.get())).get(), bad);
    }
    // Null is treated like an empty text and gives a single block of fill, 16 characters.
    EXPECT_EQ(strlen(T(encryptPassSAS(nullptr)).get()), 16u);
}

TEST_F(PassCipher, WithoutSettingsNothingIsEncrypted) {
    cipherClearSettings();
    EXPECT_EQ(encryptPassVQD("x"), nullptr);
    EXPECT_EQ(encryptPassAES128("x"), nullptr);
    EXPECT_EQ(decryptPassVQD(std::string(16, '!').c_str()), nullptr);
}

// A short key is repeated until 16 bytes are filled, so "abcde" goes in three times plus one
// letter.
TEST_F(PassCipher, RunTimeKey) {
    updateKeyVQD("abcde");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(getKeyVQD()), 16), "abcdeabcdeabcdea");
    // 32 characters: the truncated mean of positions j and j + 16, signed.
    std::string k = std::string(16, 'a') + std::string(15, 'c') + "\xff";
    // 'a' (97) and 'c' (99) average to 'b' (98). At position 15 the byte 0xff counts as -1, giving
    // (97 - 1) / 2 = 48; read as unsigned it would give 176.
    updateKeyVQD(k.c_str());
    EXPECT_EQ(getKeyVQD()[0], 'b');
    EXPECT_EQ(getKeyVQD()[15], static_cast<unsigned char>(('a' - 1) / 2));
    // Null leaves the current key in place.
    updateKeyVQD(nullptr);
    EXPECT_EQ(getKeyVQD()[0], 'b');
}

// With VQD_ENABLE_RUK off, encryptByKey_ works with the key text it is given. With it on and the
// cipher set to AES128, the key text is ignored and the result equals that of encryptPassAES128.
TEST_F(PassCipher, KeySwitchFromConfiguration) {
    vqtest::TempDir dir;
    const std::string dirs = "VQD_CONFDIR=" + dir.path() + "\nVQD_SERVERDIR=" + dir.path() +
                             "\nRUK_CONFDIR=" + dir.path() + "\nRUK_SERVERDIR=" + dir.path() + "\n";
    dir.write("vqd.conf", dirs);
    dir.write("ruk.conf", dirs);
    vqtest::EnvGuard env;
    env.set("VQD_ENVDIR", dir.path());
    env.set("VQD_ENABLE_RUK", "N");
    env.set("RUK_EXEC_PASSWORD_CIPHER", "AES128");
    env.unset("VQD_EXEC_PASSWORD_CIPHER");
    env.set("RUK_ENVDIR", dir.path());
    vqSysConfDir_ = dir.path().c_str();
    ASSERT_EQ(readAesConf(dir.path().c_str()), 0) << vqerrno;
    EXPECT_EQ(isEnableAes(), 0);

    // Off: the key text decides; the same text decrypts with the same key.
    Text enc = T(encryptByKey_("k1", "secret"));
    EXPECT_STREQ(T(decryptByKey_("k1", enc.get())).get(), "secret");
    EXPECT_STRNE(T(decryptByKey_("k2", enc.get())).get(), "secret");

    env.set("VQD_ENABLE_RUK", "y");
    env.set("RUK_CONFDIR", dir.path());
    env.set("RUK_SERVERDIR", dir.path());
    // The switch is remembered, so the changed environment takes effect only after the
    // configuration has been read again.
    ASSERT_EQ(readAesConf(dir.path().c_str()), 0);
    EXPECT_EQ(isEnableAes(), 1);
    Text on = T(encryptByKey_("ignored", "secret"));
    EXPECT_STREQ(on.get(), T(encryptPassAES128("secret")).get());
}

// Result 0 comes with a value in seconds; for example 3:42 is 3 * 3600 + 42 * 60 = 13320. An hour
// of 25 or a day count that is not a number gives -1.
TEST(HostValues, UptimeForms) {
    struct {
        const char *line;
        int rc, secs;
    } cases[] = {
        {" 10:01:02 up 5 day(s), 3:42, 2 users", 0, 5 * 86400 + 3 * 3600 + 42 * 60},
        {" 10:01:02 up 3:42, 2 users, load", 0, 3 * 3600 + 42 * 60},
        {" 10:01:02 up 42 min(s), 1 user, load", 0, 42 * 60},
        {" 10:01:02 up 2 hr(s), 1 user, load", 0, 2 * 3600},
        {" 10:01:02 up 25:42, 2 users, load", -1, 0},
        {" 10:01:02 up x day(s), 3:42, 2", -1, 0},
        {"10:01:02 up 3:42,", 1, 0},
    };
    for (const auto &c : cases) {
        // A value that no row expects, so a success that forgot to store its result would be
        // noticed. After a failure the value is not looked at.
        int secs = -7;
        EXPECT_EQ(uptimeSeconds_(c.line, &secs), c.rc) << c.line;
        if (c.rc == 0) {
            EXPECT_EQ(secs, c.secs) << c.line;
        }
    }
}

TEST(HostValues, BootTimeRestoresEnvironment) {
    vqtest::EnvGuard env;
    env.set("LC_ALL", "fr_FR");
    env.set("IFS", " x");
    time_t boot = 0;
    // The call may fail on some hosts, so the time is checked only on success, but the environment
    // must be restored either way.
    int rc = getBootTime(&boot);
    EXPECT_STREQ(getenv("LC_ALL"), "fr_FR");
    EXPECT_STREQ(getenv("IFS"), " x");
    if (rc == 0) {
        EXPECT_LE(boot, time(nullptr));
    }
    // A variable that was not set before must be unset again afterwards, not left behind as an
    // empty string.
    env.unset("IFS");
    getBootTime(&boot);
    EXPECT_EQ(getenv("IFS"), nullptr);
}

// The value is the sum of the name's characters modulo 256, here 97 + 98 = 195. It is computed
// once per process, so "zz" changes nothing, and an earlier call under another name would make the
// first check fail.
TEST(HostValues, HostByteFromName) {
    vqtest::EnvGuard env;
    env.set("VIRTUAL_HOSTNAME", "ab");
    EXPECT_EQ(hostValue(), ('a' + 'b') % 256);
    env.set("VIRTUAL_HOSTNAME", "zz");
    EXPECT_EQ(hostValue(), ('a' + 'b') % 256);  // remembered
}

}  // namespace
