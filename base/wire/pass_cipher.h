// Password text forms: short secrets turned into printable texts that travel
// in messages, environment variables and files, and back.
//
// DES text: two characters per cipher byte from "!".."0" (low four bits
// first), 16 characters per 8-byte block, always with fill (byte 28). AES
// text: the same with characters of codes 49..64, 32 per 16-byte block, CBC
// from the installation's vector, fill only in a short last block.
//
// The DES key, the AES key and the AES vector are settings of the
// installation shared by every program and daemon; the library holds none of
// its own. Until cipherSetSettings has installed them, every text cipher
// answers null. Plain texts and keys are wiped from the library's buffers
// after use and never logged.
#pragma once

// Installs the installation's cipher settings; the run-time key starts as a
// copy of the AES key.
void cipherSetSettings(const unsigned char desKey[8], const unsigned char aesKey[16],
                       const unsigned char aesIv[16]);
// Wipes the settings and the run-time key (texts then answer null).
void cipherClearSettings(void);

// Results are malloc'ed texts the caller frees; null on failure.
// DES form; null for a character below 32 or above 127.
char *encryptPassVQD(const char *plain);
// DES form of any text (null counts as empty).
char *encryptPassSAS(const char *plain);
// Plain text of a DES form; null for a length 0 or not a multiple of 16.
char *decryptPassVQD(const char *text);
// AES form with the AES key setting; null for a character outside 32..127.
char *encryptPassAES128(const char *plain);
// Plain text; null for a length 0 or not a multiple of 32.
char *decryptPassAES128(const char *text);
// The same two with the run-time key.
char *encryptPassAES128VQD(const char *plain);
char *decryptPassAES128VQD(const char *text);

// Derives the run-time key from a key text (null: no change): a text of
// fewer than 16 characters is repeated to 16 bytes; a longer one gives per
// position j the truncated mean of the characters j, j+16, ... as signed
// bytes. An empty text gives a key of zero bytes.
void updateKeyVQD(const char *key);
// The run-time key (16 bytes), for inspection.
const unsigned char *getKeyVQD(void);

// With the AES switch on, the AES-setting pair; off, updateKeyVQD(key) then
// the run-time-key pair.
char *encryptByKey_(const char *key, const char *plain);
char *decryptByKey_(const char *key, const char *text);

// Reads VQD_ENABLE_RUK and the matching *_EXEC_PASSWORD_CIPHER (environment
// first, then the configuration in directory); "aes128" in any case sets the
// AES switch (never cleared). 0, or -1 when the configuration cannot be read.
int readAesConf(const char *directory);
int isEnableAes(void);
// Clears the AES switch. For tests; the library never calls it.
void resetAesSwitch_(void);
