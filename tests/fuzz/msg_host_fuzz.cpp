// Decodes arbitrary bytes as host replies of the master batch daemon. The
// first byte is the peer's header version; the second says where a second
// reply starts in the rest, so that a decode into reused storage follows a
// good or a failed one. A decoded reply is encoded again; the library's
// storage is released at the end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/xdr_prim.h"
#include "batch/msg_host.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;

namespace {

// Decodes into the library's storage and leaves it there for the next reply.
void decodeOnly(std::vector<char> in, VQDHeader *hdr, hostDataReply *reply) {
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    xdr_hostDataReply(&xdrs, reply, hdr);
    xdr_destroy(&xdrs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    VQDHeader hdr;
    memset(&hdr, 0, sizeof hdr);
    hdr.version = data[0];
    std::vector<char> body(data + 2, data + size);
    size_t split = data[1] == 0 ? body.size() : (static_cast<size_t>(data[1]) * 4) % (body.size() + 1);

    hostDataReply reply;
    memset(&reply, 0, sizeof reply);
    if (split < body.size()) {
        decodeOnly(std::vector<char>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(split)), &hdr, &reply);
        body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(split));
    }
    decodeEncodeFree(body, &hdr, xdr_hostDataReply, &reply);
    // Also when the last decoding failed.
    XDR fr;
    xdrmem_create(&fr, nullptr, 0, XDR_FREE);
    xdr_hostDataReply(&fr, nullptr, nullptr);
    xdr_destroy(&fr);
    return 0;
}
