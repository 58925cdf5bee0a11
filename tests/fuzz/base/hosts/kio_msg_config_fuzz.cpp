// Decodes arbitrary bytes as a configuration-file record of the information
// daemon. The first byte is the peer's header version, the rest the body.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/hosts/kio_msg_config.h"
#include "tests/fuzz/fuzz_xdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    RUKHeader hdr;
    memset(&hdr, 0, sizeof(hdr));
    hdr.version = data[0];
    std::vector<char> body(data + 1, data + size);

    vqdConfFile rec;
    memset(&rec, 0, sizeof(rec));
    vqfuzz::decodeEncodeFree(body, &hdr, xdr_vqdConfFile, &rec);
    return 0;
}
