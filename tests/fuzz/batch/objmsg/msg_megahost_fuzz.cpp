// Decodes arbitrary bytes as the mega-host, broker resource and cluster-link
// replies. The first byte is the peer's header version, the second selects
// the message; the rest is the body. A decoded reply is encoded again and
// released; a failed decode must leave nothing behind.
#include <cstdint>
#include <vector>

#include "batch/objmsg/msg_megahost.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;
using vqfuzz::kFreeAlways;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 3) {
        case 0: {
            meshgateInfoReply r{};
            decodeEncodeFree(body, &hdr, xdr_meshgateInfoReply, &r, kFreeAlways);
            break;
        }
        case 1: {
            meshgateResourceReply r{};
            decodeEncodeFree(body, &hdr, xdr_meshgateResourceReply, &r, kFreeAlways);
            break;
        }
        case 2: {
            flMegaHostInfoReply r{};
            decodeEncodeFree(body, &hdr, xdr_flMegaHostInfoReply, &r, kFreeAlways);
            break;
        }
    }
    return 0;
}
