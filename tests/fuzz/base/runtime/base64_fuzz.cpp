// Feeds arbitrary text to the base64 decoder (counting and into buffers of
// every size class) and checks that encoding the input decodes back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime/base64.h"

// The text handed to the decoder ends at the input's first NUL, while the encoder later gets all
// size bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);

    int counted = decodeBase64(text.c_str(), nullptr, 0);
    // The first byte sets a capacity of 0 to 63, so 200 gives 8. The extra byte keeps out.data()
    // non-null even when room is 0.
    int room = size > 0 ? data[0] % 64 : 0;
    std::vector<unsigned char> out(static_cast<size_t>(room) + 1);
    int got = decodeBase64(text.c_str(), out.data(), room);
    if (got > room) abort();
    // A negative result is accepted for a small buffer, but any other must equal the counting
    // call's answer.
    if (got >= 0 && counted != got) abort();
    std::vector<unsigned char> big(size + 2);
    int full = decodeBase64(text.c_str(), big.data(), static_cast<int>(big.size()));
    if (full > static_cast<int>(size)) abort();

    // For 4 bytes need is 10: 8 characters, the NUL, and one spare byte. The encoder must return
    // 9, yet refuse a 9-byte buffer with -1.
    int need = static_cast<int>(4 * ((size + 2) / 3) + 2);
    std::vector<char> enc(static_cast<size_t>(need));
    int n = encodeBase64(data, static_cast<int>(size), enc.data(), need);
    if (n != need - 1 && !(size == 0 && n == 1)) abort();
    if (size > 0 && encodeBase64(data, static_cast<int>(size), enc.data(), need - 1) != -1) abort();
    // Encoded afresh, so the decoding below doesn't depend on what the refused call left in enc.
    n = encodeBase64(data, static_cast<int>(size), enc.data(), need);
    std::vector<unsigned char> back(size + 2);
    if (decodeBase64(enc.data(), back.data(), static_cast<int>(back.size())) != static_cast<int>(size)) abort();
    if (size > 0 && std::memcmp(back.data(), data, size) != 0) abort();
    return 0;
}
