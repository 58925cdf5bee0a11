// Base64 encoding and decoding (RFC 4648 standard alphabet, '=' padding)
// into caller buffers.
#pragma once

// The 64-character alphabet and the pad character.
extern const char Base64[];
extern const char Pad64;

// Encodes `length` bytes into `buf` as a terminated text. Every group of four
// characters needs room for six bytes from its position (the characters, the
// terminator and one more), so 4 * ceil(length / 3) + 2 bytes always suffice
// and one byte less fails. Returns the text length plus 1 (1 for an empty
// input); -1 when the buffer is too small or an argument is unusable. What
// was written before a failure stays in the buffer.
int encodeBase64(const void *data, int length, char *buf, int bufSize);

// Decodes a base64 text: white space is skipped anywhere, the first '='
// ends the data and must be followed by a correct pad and nothing but white
// space. With `buf` NULL only the byte count is made. Returns the number of
// bytes decoded (not terminated), or -1 for a character outside the
// alphabet, a bad pad, trailing garbage, stray bits before the pad (checked
// when decoding into a buffer) or a buffer too small. A byte that ends in
// the middle of a group needs one buffer byte beyond it.
int decodeBase64(const char *text, void *buf, int bufSize);
